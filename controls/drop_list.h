#pragma once

#include <QElapsedTimer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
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
// in one message after the drop. A large drop is handled in slices, one a turn
// of the event loop, so the window keeps being drawn meanwhile. A screen
// reader meets it as a table.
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
    void SetSortOnInsert(bool sort) {
        sortOnInsert_ = sort;
        stepsKnown_ = false;
    }
    bool SortsOnInsert() const { return sortOnInsert_; }
    // Inserts the row at index, or at its place by name when the list sorts;
    // returns the index it got.
    int InsertRow(QTreeWidgetItem* row, int index);
    // Inserts the rows where InsertRow of each in turn (at index, index + 1,
    // ...) would put them, at a cost that grows with the rows' number, not its
    // square.
    void InsertRows(const QList<QTreeWidgetItem*>& rows, int index);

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
    // are not local files count as refused. What a slice of the event loop's
    // turn cannot take follows in the next turns, after earlier drops.
    void DropPaths(const QStringList& paths);
    // Dropped paths still waiting for their turn.
    bool DropsPending() const { return !drops_.empty(); }
    // Handles every waiting path now (their messages included).
    void FinishDrops();
    // Forgets the waiting paths.
    void CancelDrops() { drops_.clear(); }
    // True while dropped items are being handed to the callback.
    bool HandingOverDrop() const { return handingOver_; }
    // How long a drop may hold a turn of the event loop (20 ms); one item
    // goes each turn however short it is.
    void SetSlice(std::chrono::milliseconds slice) { slice_ = slice; }
    // The local paths of a drop's addresses; those that are not local files
    // are kept as they are (and refused).
    static QStringList DroppedPaths(const QMimeData* data);

  signals:
    // A slice of a drop has been handed to the callback (also before the
    // message about refused items): the owner can show what it took.
    void dropSliceDone();

  protected:
    // Shift+F10 and the Menu key open the list's menu at the current row.
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    struct Drop {
        QStringList paths;
        qsizetype next = 0;
        bool refused = false;
    };
    void RunDrops(bool whole);
    bool InTurnBudget();
    void DropOne(const QString& dropped, bool& refused);
    void ShowRefused();
    void ForgetRows();

    DropSettings settings_;
    platform::UserInterface* ui_ = nullptr;
    bool sortOnInsert_ = false;

    std::deque<Drop> drops_;
    bool handingOver_ = false;
    QTimer dropTimer_;    // the next turn of the event loop
    QElapsedTimer turn_;  // since this turn's slice began
    std::chrono::milliseconds slice_{20};
    // The first column's texts, case folded, for the duplicate test; read
    // anew after any change but the list's own adding.
    QSet<QString> names_;
    bool namesKnown_ = false;
    bool addingItem_ = false;
    // The rows greater than every row above them (index and name), where
    // sorted insertion looks; read anew after any change but its own.
    std::vector<int> steps_;
    std::vector<QString> stepNames_;
    bool stepsKnown_ = false;
    bool inserting_ = false;
};

}  // namespace varnix
