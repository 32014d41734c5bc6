/*
 * Holds a whole share in one map from absolute path to node, so that code using the share
 * interface can run with no file system under it. A folder keeps no list of its children; they are
 * found by comparing the parent part of every key. Whole nodes enter through Add, which wants a
 * free name and an existing parent folder, while a file written piecewise gathers in its Writer
 * and is stored at Finish. One mutex guards the map: the methods that touch it take the mutex, and
 * the private helpers expect it to be held.
 */
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "share/share.h"

namespace varnix::test {

// A share held in memory, to show that what every share keeps is the
// interface's and not one file system's. Paths are "/"-separated; "/" exists.
class MemoryShare : public share::Share {
  public:
    share::Result Stat(const std::string& path, struct stat& st) override {
        std::lock_guard lock(mutex_);
        const auto found = nodes_.find(path);
        // The error tells where the path breaks off: with only "/" held, "/a" gives ENOENT, but
        // "/a/b" gives ENOTDIR because "/a" is no folder.
        if (found == nodes_.end()) return ParentOf(path) ? ENOENT : ENOTDIR;
        st = {};
        st.st_mode = found->second.folder ? S_IFDIR | 0755 : S_IFREG | found->second.mode;
        st.st_size = static_cast<off_t>(found->second.content.size());
        st.st_mtim = found->second.mtime;
        st.st_mtime = found->second.mtime.tv_sec;
        return 0;
    }
    share::Result List(const std::string& path, std::vector<share::Entry>& entries) override {
        std::lock_guard lock(mutex_);
        // Emptied before the checks, so a failed call leaves no entries of an earlier one behind.
        entries.clear();
        const auto folder = nodes_.find(path);
        if (folder == nodes_.end()) return ENOENT;
        if (!folder->second.folder) return ENOTDIR;
        // For "/a" the key "/a/b" is listed as "b", while "/a/b/c" is left out, its parent being
        // "/a/b". The root is its own parent, so the test against path keeps "/" from listing
        // itself.
        for (const auto& [name, node] : nodes_)
            if (name != path && ParentName(name) == path)
                entries.push_back({name.substr(name.rfind('/') + 1), node.folder});
        return 0;
    }
    share::Result MakeFolder(const std::string& path) override {
        std::lock_guard lock(mutex_);
        return Add(path, Node{true, {}, 0755, Now()});
    }
    share::Result RemoveFile(const std::string& path) override {
        std::lock_guard lock(mutex_);
        const auto found = nodes_.find(path);
        if (found == nodes_.end()) return ENOENT;
        if (found->second.folder) return EISDIR;
        nodes_.erase(found);
        return 0;
    }
    share::Result RemoveFolder(const std::string& path) override {
        std::lock_guard lock(mutex_);
        const auto found = nodes_.find(path);
        if (found == nodes_.end()) return ENOENT;
        if (!found->second.folder) return ENOTDIR;
        for (const auto& entry : nodes_)
            if (ParentName(entry.first) == path && entry.first != path) return ENOTEMPTY;
        nodes_.erase(found);
        return 0;
    }
    share::Result RemoveTree(const std::string& path) override {
        std::lock_guard lock(mutex_);
        if (!nodes_.count(path)) return ENOENT;
        // The slash added to the prefix spares siblings: removing "/a" takes "/a/b" but not "/ab".
        // erase() returns the next iterator, which keeps the walk valid.
        for (auto it = nodes_.begin(); it != nodes_.end();)
            it = it->first == path || it->first.rfind(path + "/", 0) == 0 ? nodes_.erase(it)
                                                                          : std::next(it);
        return 0;
    }
    share::Result OpenReader(const std::string& path, std::unique_ptr<share::Reader>& reader,
                             struct stat& st) override {
        // Stat locks the mutex itself and std::mutex is not recursive, so the lock here has to
        // come after this call.
        if (share::Result found = Stat(path, st); !found.ok()) return found;
        if (S_ISDIR(st.st_mode)) return EISDIR;
        std::lock_guard lock(mutex_);
        // The reader gets a copy of the content, so later writes to the file do not change what it
        // reads.
        reader = std::make_unique<Reader>(nodes_[path].content);
        return 0;
    }
    share::Result CreateExclusive(const std::string& path, std::string_view content) override {
        std::lock_guard lock(mutex_);
        return Add(path, Node{false, std::string(content), 0644, Now()});
    }
    share::Result WriteAtomic(const std::string& path, std::string_view content, bool) override {
        std::lock_guard lock(mutex_);
        const auto found = nodes_.find(path);
        if (found == nodes_.end()) return Add(path, Node{false, std::string(content), 0644, Now()});
        if (found->second.folder) return EISDIR;
        // One write bit is enough: 0444 is refused, 0644 passes. A replaced file keeps its mode
        // and gets a new time.
        if ((found->second.mode & 0222) == 0) return EACCES;
        found->second.content = content;
        found->second.mtime = Now();
        return 0;
    }
    share::Result RenameNoReplace(const std::string& from, const std::string& to) override {
        std::lock_guard lock(mutex_);
        const auto found = nodes_.find(from);
        if (found == nodes_.end()) return ENOENT;
        if (nodes_.count(to)) return EEXIST;
        // Copied before the erase, which makes found invalid; content, mode and time move along.
        Node node = found->second;
        nodes_.erase(found);
        return Add(to, std::move(node));
    }
    share::Result NewFile(const std::string& path, mode_t mode, share::Placing placing,
                          std::unique_ptr<share::Writer>& writer) override {
        std::lock_guard lock(mutex_);
        if (!ParentOf(path)) return ENOENT;
        if (placing == share::Placing::Exclusive || placing == share::Placing::NotReplacing)
            if (nodes_.count(path)) return EEXIST;
        // An exclusive file takes its name at once with an empty node, so a second one meets
        // EEXIST. The other placings leave the map alone until Finish.
        if (placing == share::Placing::Exclusive) nodes_[path] = Node{false, {}, mode, Now()};
        writer = std::make_unique<Writer>(*this, path, mode, placing);
        return 0;
    }
    int FilesAtOnce() override { return 1; }
    std::string UnfitName(std::string_view name) override {
        // An empty answer means that the name fits.
        return name.find('/') == std::string_view::npos ? std::string() : "it holds a /";
    }

  private:
    struct Node {
        bool folder = false;
        std::string content;
        mode_t mode = 0644;
        timespec mtime{};
    };
    class Reader : public share::Reader {
      public:
        explicit Reader(std::string content) : content_(std::move(content)) {}
        share::Result Read(char* buffer, std::size_t size, std::size_t& count) override {
            // Ten bytes read through a buffer of four give counts of 4, 4, 2 and then 0, which
            // Pour takes as the end.
            count = std::min(size, content_.size() - at_);
            std::memcpy(buffer, content_.data() + at_, count);
            at_ += count;
            return 0;
        }

      private:
        std::string content_;
        std::size_t at_ = 0;
    };
    class Writer : public share::Writer {
      public:
        Writer(MemoryShare& share, std::string path, mode_t mode, share::Placing placing)
            : share_(share), path_(std::move(path)), mode_(mode), placing_(placing) {}
        ~Writer() override {
            // Only an exclusive writer has put a node in the map before Finish, so only it has one
            // to take back when it is dropped unfinished.
            if (finished_ || placing_ != share::Placing::Exclusive) return;
            std::lock_guard lock(share_.mutex_);
            share_.nodes_.erase(path_);
        }
        share::Result Write(std::string_view data) override {
            content_ += data;
            return 0;
        }
        share::Result Pour(share::Reader& in, std::uint64_t,
                           const std::function<bool(std::uint64_t)>& onChunk) override {
            char buffer[4096];
            for (;;) {
                std::size_t n = 0;
                if (share::Result read = in.Read(buffer, sizeof buffer, n); !read.ok()) return read;
                if (n == 0) return 0;
                content_.append(buffer, n);
                // A refusal stops after the chunk was gathered, but nothing shows in the share, as
                // only Finish stores the content.
                if (onChunk && !onChunk(n)) return ECANCELED;
            }
        }
        share::Result Finish(const timespec* mtime) override {
            std::lock_guard lock(share_.mutex_);
            // Checked again because the name may have been taken since NewFile looked.
            if (placing_ == share::Placing::NotReplacing && share_.nodes_.count(path_))
                return EEXIST;
            share_.nodes_[path_] = Node{false, content_, mode_, mtime ? *mtime : Now()};
            finished_ = true;
            return 0;
        }

      private:
        // The destructor may lock the share and erase from it, so the share must outlive its
        // writers.
        MemoryShare& share_;
        std::string path_;
        mode_t mode_;
        share::Placing placing_;
        std::string content_;
        bool finished_ = false;
    };

    static timespec Now() {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return now;
    }
    static std::string ParentName(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        // "/a/b" gives "/a", "/a" gives "/", and "/" gives itself.
        return slash == 0 ? "/" : path.substr(0, slash);
    }
    // Whether the folder path would be in exists.
    bool ParentOf(const std::string& path) const {
        const auto parent = nodes_.find(ParentName(path));
        return parent != nodes_.end() && parent->second.folder;
    }
    // Expects the mutex to be held. A taken name is told before a missing parent.
    share::Result Add(const std::string& path, Node node) {
        if (nodes_.count(path)) return EEXIST;
        if (!ParentOf(path)) return ENOENT;
        nodes_[path] = std::move(node);
        return 0;
    }

    std::mutex mutex_;
    // The root is there from the start, since Add could not make it without a parent.
    std::map<std::string, Node> nodes_{{"/", Node{true, {}, 0755, {}}}};
};

}  // namespace varnix::test
