#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// File services with the results the program expects of the Windows calls.
// Every path here is a system text (UNC or local); it is mapped with LocalPath().
namespace varnix::platform {

constexpr int kErrorAlreadyExists = 183;  // what a folder creation reports for an existing one

// Tests stand in for a share whose connection fails with one: Before is asked
// ahead of the services that change the share or read a file from it (non-zero
// fails the service with that error, nothing done), After is given the result
// of one that ran and gives what its caller sees (the share did the work, but
// its answer was lost). The service's name and its path (a copy's target) are given.
class FileFault {
  public:
    virtual ~FileFault() = default;
    virtual int Before(std::string_view service, const std::string& path) = 0;
    virtual int After(std::string_view service, const std::string& path, int result) = 0;
};
// nullptr: none. Set while no file service runs.
void SetFileFault(FileFault* fault);

// 0 on success, kErrorAlreadyExists when the entry exists, else the system's error number.
[[nodiscard]] int CreateFolder(const std::string& path);
// Removes an empty folder; 0 or the error number.
[[nodiscard]] int RemoveFolder(const std::string& path);
// Deletes a folder and everything below it; 0 or the error number.
[[nodiscard]] int DeleteTree(const std::string& path);

// Whether an entry of that name exists (a link that leads nowhere too).
bool EntryExists(const std::string& path);

// The user's temporary folder: $TMPDIR, else /tmp (without a final "/").
std::string TempFolder();

// A new, empty, uniquely named file in TempFolder() whose name starts with
// prefix. nullopt when it cannot be made (or prefix holds a "/").
std::optional<std::string> CreateTempFile(const std::string& prefix);

// A CreateTempFile() file that RemoveStaleTemporaries() leaves alone while
// this object lives (it holds a lock on it), removed when the object goes.
class HeldTempFile {
  public:
    explicit HeldTempFile(const std::string& prefix);
    ~HeldTempFile();
    HeldTempFile(const HeldTempFile&) = delete;
    HeldTempFile& operator=(const HeldTempFile&) = delete;
    const std::string& path() const { return path_; }  // empty when none could be made

  private:
    std::string path_;
    int fd_ = -1;
};

// Makes a new file holding content, never over an existing entry (created
// exclusively, on a share too). 0, EEXIST when the name is taken, or the error
// number; a file that could not be written whole is removed again.
[[nodiscard]] int CreateFileExclusive(const std::string& path, const std::string& content);

// Removes a file (not a folder). 0 or the error number.
[[nodiscard]] int RemoveFile(const std::string& path);

struct FolderEntry {
    std::string name;
    bool folder = false;
};
// The entries of a folder, without "." and "..". 0 or the error number.
[[nodiscard]] int ListFolder(const std::string& path, std::vector<FolderEntry>& entries);

// When the entry was last changed, in seconds since the epoch. 0 or the error number.
[[nodiscard]] int ModificationTime(const std::string& path, std::time_t& mtime);

// Copies a file, never over an existing target (the target is created exclusively).
// 0 or the error number.
[[nodiscard]] int CopyFileNoReplace(const std::string& from, const std::string& to);

// Reads a whole regular file (anything else, e.g. a folder or a pipe, is refused
// with EISDIR or EINVAL instead of blocking). 0 or the error number; EFBIG,
// with nothing kept, for a file longer than limit bytes. size, when given,
// receives the file's length as found, also when it was too long.
[[nodiscard]] int ReadWholeFile(const std::string& path, std::string& content,
                                std::size_t limit = static_cast<std::size_t>(-1),
                                std::uint64_t* size = nullptr);
// Reads at most count bytes from the start of a regular file, with the same
// refusals. 0 or the error number; content holds what was read.
[[nodiscard]] int ReadFileStart(const std::string& path, std::size_t count, std::string& content);

// One version of a file: two equal stamps of the same path mean it was not
// replaced or rewritten in between (same file, length and modification time).
struct FileStamp {
    std::uint64_t inode = 0, size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// nullopt when the entry cannot be looked at.
std::optional<FileStamp> StampOf(const std::string& path);

// Writes the whole file: a temporary file beside it, then a rename over it, so a
// reader sees the old or the new content, never half of one. 0 or the error number.
// Where no file can be made beside it (a folder this user may not write, holding
// a file they may), the existing file is written in place instead.
// An existing file keeps its permissions; a symbolic link is written through to
// its target; a file without any write permission is refused (EACCES), as a
// read-only file is. flush waits until the content is on the disk before the
// rename (about 10 ms), so that not even a power cut leaves an empty file.
[[nodiscard]] int WriteFileAtomic(const std::string& path, const std::string& content,
                                  bool flush = true);

// Places a finished file under a new name without ever replacing an existing
// one: a rename that refuses to replace, else a link and then removal of the
// old name, else (a file system with neither, e.g. some shares) a look for the
// name and then a rename. 0 or the error number (EEXIST when the name is taken).
[[nodiscard]] int RenameNoReplace(const std::string& from, const std::string& to);

// Puts a copy of from at to for a reader that takes to as soon as it appears:
// the copy is made under a hidden name of its own beside to, then renamed to
// to, never over an existing file. The new file has the ordinary mode of a new
// file (0666 less the umask). Whatever fails, no temporary file is left.
// 0, EEXIST when to exists, or the error number.
[[nodiscard]] int PlaceFileNoReplace(const std::string& from, const std::string& to);

struct CopyProgress {
    std::uint64_t bytesDone = 0, bytesTotal = 0;
    std::uint64_t filesDone = 0, filesTotal = 0;
    std::string currentFile;  // local path of the file being copied (or last copied)
};

class CopyObserver {
  public:
    virtual ~CopyObserver() = default;
    // Return false to cancel the copy.
    virtual bool Progress(const CopyProgress& progress) = 0;
    // Asked before an existing target file is replaced; false keeps it and
    // cancels the copy.
    virtual bool ConfirmReplace(const std::string& target) = 0;
};

// Below a chosen folder, CopyTree and MeasureTree take in the same entries:
// files and folders, and symbolic links whose real target lies inside the
// chosen folder's real path, except a linked folder that leads back into the
// walk (a loop). A link leading out of the chosen folder is never followed: it
// counts and copies as nothing. The chosen item itself may be a link.
// What stops a copy: a link that leads nowhere, an entry that cannot be read,
// one that is neither a file nor a folder (pipe, socket, device), a name
// holding a control character, and into a share reached over SMB, a name
// ShareUnfitName refuses.

// Why a copy stopped, for a message that names the entry.
struct CopyFailure {
    std::string entry;   // local path of the entry; empty when no one entry is to blame
    std::string reason;  // the system's text, or what is wrong with the entry
};

inline constexpr const char* kNotFileOrFolder = "it is neither a file nor a folder";
inline constexpr const char* kLinkLeadsNowhere = "its link leads nowhere";
inline constexpr const char* kControlInName = "its name holds a control character";
inline constexpr const char* kEmptyEntry = "the entry is empty";
inline constexpr const char* kNoNameOfItsOwn = "it has no name of its own to be copied under";
inline constexpr const char* kHoldsTarget = "it holds the folder it would be copied into";

// True when text holds a C0 control character or DEL: such a name is legal
// here but cannot be written into a request or a Windows file name.
bool HoldsControlCharacter(std::string_view text);

// Why a Windows share cannot carry name: bytes that are not UTF-8 text, a
// character Windows reserves (\ : * ? " < > |) or a final dot or blank. Empty
// when it can. A mounted
// share is left to refuse such names itself: what it carries depends on the
// mount (a local folder, or a cifs mount mapping them to other characters).
std::string ShareUnfitName(std::string_view name);

// Copies each source (file or folder with everything below it) into the folder
// target, as the shell does. 0 on success; any failure or cancel is non-zero
// (the error number; ECANCELED for a cancel; for an entry that stops the copy,
// ENOENT for a link leading nowhere, EINVAL for an entry neither file nor
// folder, EILSEQ for a name with a control character or one a share over SMB
// cannot carry). Every source is walked before anything is copied, so such an
// entry leaves the target as it was; existing folders are merged. A missing target folder is
// created. ConfirmReplace is given the local path of the target file. observer may be null (no
// progress, existing targets are not replaced: a failure). failure, when given, receives the entry
// and reason of any failure but a cancel.
[[nodiscard]] int CopyTree(const std::vector<std::string>& sources, const std::string& targetFolder,
                           CopyObserver* observer, CopyFailure* failure = nullptr);

// Bytes of the files CopyTree would copy from source. The walk goes on past
// entries that would stop a copy: they count as nothing, but for an unreadable
// file, which counts its size.
std::uint64_t MeasureTree(const std::string& source);

}  // namespace varnix::platform
