#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dialogs/dialog_services.h"
#include "job/job_description.h"
#include "res/grow_layout.h"
#include "res/off_thread.h"
#include "server/status.h"

class QComboBox;
class QTreeWidget;

namespace varnix {

// "Status of Current Server...": the server's state, its jobs narrowed by a
// filter, the details of one job; refreshed every five seconds. From here the
// user aborts jobs, opens the server log and changes the current server.
//
// The status file lives on a share that may answer slowly or not at all, so it
// is read on a thread of its own and the result is put on the controls here.
// One read runs at a time: what is asked for while it runs is served by its
// result. Closing the dialog never waits for a read.
class CStatusDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kTemplate = 132;
    static constexpr int kCloseButton = 2;
    static constexpr int kServerBox = 1043;
    static constexpr int kBrowseButton = 1050;
    static constexpr int kServerLine = 1184;
    static constexpr int kSystemStatus = 1029;
    static constexpr int kDriveSpace = 1057;
    static constexpr int kFindServerButton = 1027;
    static constexpr int kFilter = 1186;
    static constexpr int kJobList = 1060;
    static constexpr int kAbortButton = 1046;
    static constexpr int kDetailsBox = 1033;
    static constexpr int kCurrentStatus = 1040;
    static constexpr int kTimeCreated = 1041;
    static constexpr int kTimeStarted = 1042;
    static constexpr int kTimeCompleted = 1044;
    static constexpr int kJobsAhead = 1034;
    static constexpr int kDiscsAhead = 1035;
    static constexpr int kGoodDiscs = 1036;
    static constexpr int kDiscsRemaining = 1037;
    static constexpr int kBadDiscs = 1038;
    static constexpr int kServerLogButton = 1119;

    static constexpr int kRefreshMs = 5000;
    static constexpr std::size_t kTableCapacity = 99;
    static constexpr int kJobNameMax = 99;

    explicit CStatusDlg(const DialogServices& services = {}, QWidget* parent = nullptr);
    ~CStatusDlg() override;

    // How the status file is read, on the reading thread; empty: ReadStatusSnapshot.
    // Tests and benchmarks make it slow. Set before the dialog opens.
    using StatusReader = std::function<StatusSnapshot(const std::string& statusPath)>;
    void SetStatusReader(StatusReader reader) { reader_ = std::move(reader); }

    // The copy of the wizard's job: filled in before the dialog runs, taken
    // back after it ends (its Server may have changed).
    JobDescription& Job() { return job_; }
    const JobDescription& Job() const { return job_; }
    const std::string& StatusFilePath() const { return statusPath_; }
    // A server was chosen (and stored as the current one) while the dialog ran.
    bool ServerWasChosen() const { return serverChosen_; }

    // Builds the controls and opens the dialog, once; running or showing it
    // does this first by itself.
    bool Create();

    // The events of the dialog.
    void OnTimer();
    void OnFilterChanged();
    void OnListClick();
    void OnAbort();
    void OnServerLog();
    void OnFindServer();
    void OnBrowse();

    // The filter box's entry as a JobListFilter value; -1 when its text is no entry.
    int SelectedFilter() const;
    // The row at the selection mark, -1 when none.
    int SelectionMark() const;
    // The identifiers of the last job list refresh.
    const std::vector<std::string>& JobNames() const { return jobNames_; }
    // Whether a read of the status file is under way.
    bool ReadPending() const;
    // How many reads of the status file have been started.
    int ReadsStarted() const { return readsStarted_; }
    bool TimerRunning() const { return timerId_ != 0; }

    QTreeWidget* List() const { return list_; }
    QComboBox* Filter() const { return filter_; }

    int exec() override;
    void open() override;
    void setVisible(bool visible) override;
    void done(int result) override;

  protected:
    virtual bool OnInitDialog();
    void timerEvent(QTimerEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    // What a finished read is put on.
    enum Part : unsigned { kServerPart = 1, kListPart = 2, kDetailsPart = 4 };
    void Request(unsigned parts);
    void StartRead();
    void OnReadDone(int generation, const StatusSnapshot& status);
    void ServerChanged(const std::string& server);

    void RefreshServerBox(const StatusSnapshot& status, bool tooBig);
    void RefreshJobList(const StatusSnapshot& status);
    void PutRows(const StatusSnapshot& status, int filter);
    void ShowDetails(const StatusSnapshot& status, int row);
    void SelectRow(int row);
    void SetLabel(int id, const QString& text);
    void Relayout();

    DialogServices services_;
    JobDescription job_ = ZeroJob();
    std::string statusPath_;
    std::vector<std::string> jobNames_;
    StatusSnapshot rowsStatus_;       // what the rows were last put from
    int rowsFilter_ = -2;             // and under which filter; none yet
    res::ColumnShares columnShares_;  // the list's columns, as its growth makes them
    struct ShownLabel {
        QWidget* widget = nullptr;
        QString measured;  // the text and room its tip was decided for
        QSize room;
    };
    std::unordered_map<int, ShownLabel> labels_;
    QTreeWidget* list_ = nullptr;
    QComboBox* filter_ = nullptr;
    bool created_ = false;
    bool updatingList_ = false;  // selection changes made by a refresh are no clicks
    int timerId_ = 0;

    StatusReader reader_;
    res::OffThread reads_;      // after services_: made with its thread starter
    int generation_ = 0;        // counts server changes; older reads are dropped
    bool reading_ = false;      // a read of the current server is under way
    bool tooBigShown_ = false;  // the box saying so, once per server and episode
    bool serverChosen_ = false;
    unsigned wanted_ = 0;  // what the running read is to refresh
    int readsStarted_ = 0;
};

}  // namespace varnix
