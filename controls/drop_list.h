#pragma once

#include <QStringList>
#include <QTreeWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace varnix {

namespace platform {
class UserInterface;
}

class CDropListCtrl;

// What a drop list takes, as flags.
inline constexpr std::uint32_t DROP_FILES = 0x01;             // existing regular files
inline constexpr std::uint32_t DROP_FOLDERS = 0x02;           // existing folders
inline constexpr std::uint32_t DROP_ALLOW_DUPLICATES = 0x04;  // AddDroppedItem adds a path twice
inline constexpr std::uint32_t DROP_CHECK_EXTENSION = 0x10;   // files only with a listed extension
inline constexpr std::uint32_t DROP_USE_CALLBACK = 0x20;      // accepted items go to the callback

// The kind of an accepted item, as handed to the callback.
inline constexpr int DROP_KIND_FOLDER = 64;
inline constexpr int DROP_KIND_FILE = 128;

// Receives each accepted item: the list, the path and its kind.
using DropCallback = std::function<void(CDropListCtrl* list, const std::string& path, int kind)>;

struct DropSettings {
    std::uint32_t flags = DROP_FILES | DROP_FOLDERS;
    std::array<std::string, 5> extensions;  // each with its period: ".wav"
    int extensionCount = 0;                 // how many of them are in use
    DropCallback callback;
};

// A report list that takes files and folders dropped on it from a file manager
// (file:// addresses), by the rules of its settings. Desktop shortcuts are
// replaced by their targets; items refused by the rules are reported together,
// in one message after the drop.
class CDropListCtrl : public QTreeWidget {
    Q_OBJECT
  public:
    static constexpr const char* kRefusedText =
        "The drag/drop operation contained some invalid files, these files were not added";

    explicit CDropListCtrl(QWidget* parent = nullptr);
    ~CDropListCtrl() override;

    // False, with the settings unchanged, when they ask for a callback they
    // do not have.
    bool SetDropSettings(const DropSettings& settings);
    const DropSettings& GetDropSettings() const { return settings_; }

    // Where the message about refused items goes; without one, a message box.
    void SetUserInterface(platform::UserInterface* ui) { ui_ = ui; }

    // Rows are placed by their first column, ignoring case, as they are
    // inserted (later changes to a row do not move it).
    void SetSortOnInsert(bool sort) { sortOnInsert_ = sort; }
    bool SortsOnInsert() const { return sortOnInsert_; }
    // Inserts the row at index, or at its place by name when the list sorts;
    // returns the index it got.
    int InsertRow(QTreeWidgetItem* row, int index);

    // Adds a row with the path as its text; the index of the new row, or -1
    // when a row with that text (ignoring case) exists and duplicates are off.
    virtual int AddDroppedItem(const std::string& path);

    // Whether the rules take the path; kind becomes DROP_KIND_FOLDER or
    // DROP_KIND_FILE for an accepted one.
    bool IsAcceptable(const std::string& path, int& kind) const;

    // The target of a desktop shortcut, or empty when the path is none.
    static std::string ResolveShortcut(const std::string& path);

    // Handles dropped paths as a drop from the desktop does: each is resolved,
    // tested and added; then one message if any was refused. Addresses that
    // are not local files count as refused.
    void DropPaths(const QStringList& paths);
    // The local paths of a drop's addresses; those that are not local files
    // are kept as they are (and refused).
    static QStringList DroppedPaths(const QMimeData* data);

  protected:
    // Shift+F10 and the Menu key open the list's menu at the current row.
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    DropSettings settings_;
    platform::UserInterface* ui_ = nullptr;
    bool sortOnInsert_ = false;
};

}  // namespace varnix
