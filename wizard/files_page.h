#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "job/job_description.h"
#include "job/tree_measurer.h"
#include "wizard/wizard_page.h"

class QMenu;
class QMimeData;
class QTreeWidgetItem;

namespace varnix {

namespace platform {
class UserInterface;
}

class CDropListCtrl;

// Page 139: the files and folders of a data job, the tracks of an audio job
// or the disc image of an image job, with their total size against the
// capacity of the disc. Sizes are measured off the window's thread: a row
// shows at once, its size and the total follow. Many items (a paste, a drop,
// the file dialog) are added in slices, one a turn of the event loop, so the
// window keeps being drawn: the rows come in batches and the counters follow.
class CFilesPage : public CWizardPage {
    Q_OBJECT
  public:
    static constexpr int kPageId = 139;
    static constexpr int kImageField = 1109;

    // Commands of menu 136 and accelerator table 137.
    static constexpr int kAddFiles = 32777;
    static constexpr int kAddFolder = 32782;
    static constexpr int kPaste = 32780;
    static constexpr int kRemove = 32781;
    static constexpr int kRemoveAll = 32776;

    // Bytes a disc takes before the warning.
    static constexpr std::uint64_t kCdLimit = 734003200;    // 700 MB
    static constexpr std::uint64_t kDvdLimit = 4294967296;  // 4 GiB

    static constexpr int kIconDocument = 0;
    static constexpr int kIconFolder = 1;
    static constexpr int kIconSound = 2;

    explicit CFilesPage(QWidget* parent = nullptr);
    ~CFilesPage() override;

    // The page's working copy of the job.
    JobDescription& Job() { return job_; }
    const JobDescription& Job() const { return job_; }

    // The wizard's file list, which the page shows; not owned.
    void SetFileList(Files* files) { files_ = files; }
    // The wizard's Next button, enabled while the job has something to burn;
    // not owned.
    void SetNextButton(QWidget* next) { next_ = next; }
    // Where messages and file dialogs go; not owned.
    void SetUserInterface(platform::UserInterface* ui);
    // The dialog that picks several files at once (title, filter; empty when
    // cancelled). Without one, Add Files asks the interface for one file.
    using FileChooser = std::function<std::vector<std::string>(const std::string& title,
                                                               const std::string& filter)>;
    void SetFileChooser(FileChooser chooser) { chooseFiles_ = std::move(chooser); }

    // Leaving the page: the job takes the item count, the total size (every
    // addition and measure finished first) and for an image job the image
    // path; files gets the items, in the order on the screen. False, the user
    // told why, when the typed image path is one the job cannot hold.
    bool SaveToJob(Files& files);

    // Local paths added as a paste adds them (a sound file only to an audio
    // job); what is left out, with those refused before, is named in one
    // warning under the heading.
    void AddPaths(const QStringList& paths, const QStringList& refusedBefore, const char* heading);
    // A disc image for an image job, as if chosen with Browse.
    void TakeImage(const std::string& path);

    // The wizard is closing: the list's icons go.
    void ReleaseImageList();

    // The paths of the rows, top to bottom.
    Files Items() const;
    // The icon of a row (kIconDocument, kIconFolder, kIconSound); -1 for none.
    int RowIcon(int row) const;
    std::uint64_t TotalSize() const { return total_; }
    int RowCounter() const { return rowCounter_; }
    bool WarningArmed() const { return warningArmed_; }
    // How long adding may hold a turn of the event loop (20 ms); one item
    // goes each turn however short it is.
    void SetSlice(std::chrono::milliseconds slice) { slice_ = slice; }
    // Items still waiting to be added; FinishAdds() adds them all now.
    bool AddsPending() const;
    void FinishAdds();
    // Sizes still being measured; WaitForSizes() finishes the additions and
    // takes every size in.
    bool SizesPending() const;
    void WaitForSizes();

    CDropListCtrl* List() const;

    bool OnInitDialog() override;
    void OnPageShown() override;

    // The commands of the menu, the keys and the buttons.
    void OnCommand(int command);
    void OnAddFiles();
    void OnAddFolder();
    void OnPaste();
    void OnRemove();
    void OnRemoveAll();
    void OnBrowseImage();
    void OnMoveTrackUp();
    void OnMoveTrackDown();
    void OnListClick();
    void OnListRightClick(const QPoint& globalPos);
    // The right-click menu ("Edit" of menu 136) with its items enabled for now.
    QMenu* BuildEditMenu(QWidget* parent);

    // The drop list's callback: one row for an accepted item.
    void AddDroppedFile(const std::string& path, int kind);

    // The local files of a clipboard's file list (text/uri-list, or what file
    // managers put there on Copy); addresses of anything else come back as
    // they are. Empty when the clipboard holds no file list.
    static QStringList ClipboardFiles(const QMimeData* data);

  private:
    int IconFor(const std::string& path, bool folder) const;
    std::uint64_t Limit() const;
    std::string LimitWarning() const;
    void ShowWarning(const std::string& text);
    // Adds the row of a local path unless the server's code page cannot hold it.
    void AddLocal(const std::string& local, int icon);
    // Adds a row (path as the job holds it) and starts its measure; sorted by
    // name unless inOrder.
    void AddRow(const std::string& path, int icon, const std::string& name, bool inOrder = false);
    // The steps of an addition wait in a queue, taken in slices of a turn of
    // the event loop (whole: all at once); rows made wait in a batch, placed
    // together.
    void Enqueue(std::function<void()> step);
    // One step for each of count items, queued at once however many.
    void EnqueueEach(std::size_t count, std::function<void(std::size_t)> item);
    void RunAdds(bool whole);
    void InsertBatch();
    void CancelAdds();
    bool InTurnBudget();
    void OnTurn();
    void PasteOne(const QString& pasted, QStringList& refused);
    void DeleteRow(int index);
    void DeleteAllRows();
    void OnListItemInserted();
    // rows: the list's rows, the one being deleted included.
    void OnListItemDeleted(int rows);
    void UpdateTrackButtons();
    void SwapRows(int a, int b);
    void TakeSizes(bool whole = false);
    void EnableNext(bool enable);
    void SetText(int id, const QString& text);

    JobDescription job_ = ZeroJob();
    Files* files_ = nullptr;
    QPointer<QWidget> next_;
    mutable QPointer<CDropListCtrl> list_;
    platform::UserInterface* ui_ = nullptr;
    std::unique_ptr<platform::UserInterface> ownUi_;
    FileChooser chooseFiles_;

    std::uint64_t total_ = 0;
    int rowCounter_ = 0;
    bool warningArmed_ = true;
    bool takingSizes_ = false;
    bool adding_ = false;
    std::deque<std::function<bool()>> steps_;  // true when done
    std::uint64_t cancels_ = 0;
    std::vector<QTreeWidgetItem*> batch_;  // made, not yet in the list
    bool batchInOrder_ = false;
    QTimer turnTimer_;    // the next turn of the event loop
    QElapsedTimer turn_;  // since this turn's slice began
    std::chrono::milliseconds slice_{20};
    QList<QIcon> icons_;
    std::unique_ptr<TreeMeasurer> measurer_;
    std::unordered_map<std::uint64_t, QTreeWidgetItem*> measuring_;  // ticket -> row
    std::deque<TreeMeasurer::Result> sizes_;                         // taken, not yet shown
};

}  // namespace varnix
