#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "dialogs/dialog_services.h"
#include "job/job_description.h"

class QCheckBox;
class QComboBox;

namespace varnix {

// "Advanced Job Options...": the job's options, only those that make sense for
// its type. "Set" puts them into the job and stores them as the defaults of
// later jobs; a change of the server is stored at once, whatever ends the dialog.
class COptionsDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kTemplate = 129;
    static constexpr int kSetButton = 1020;
    static constexpr int kCancelButton = 2;
    static constexpr int kServerBox = 1147;
    static constexpr int kBrowseButton = 1188;
    static constexpr int kServerName = 1030;
    static constexpr int kFindServerButton = 1027;
    static constexpr int kUseMergeFile = 1176;
    static constexpr int kClientNotify = 1175;
    static constexpr int kDvd = 1022;
    static constexpr int kCloseDisc = 1016;
    static constexpr int kDeleteFolder = 1011;
    static constexpr int kRejectNotBlank = 1019;
    static constexpr int kVerifyDisc = 1018;
    static constexpr int kVolumeLabel = 1065;
    static constexpr int kVolumeName = 1023;
    static constexpr int kBurnSpeedLabel = 1068;
    static constexpr int kBurnSpeed = 1017;
    static constexpr int kDataImageBox = 1066;
    static constexpr int kFileSystemLabel = 1067;
    static constexpr int kFileSystem = 1012;
    static constexpr int kSetNow = 1013;
    static constexpr int kMode2 = 1014;
    static constexpr int kSessionAtOnce = 1015;

    static constexpr int kVolumeNameMax = 31;

    explicit COptionsDlg(const DialogServices& services = {}, QWidget* parent = nullptr);
    ~COptionsDlg() override;

    // The copy of the page's job: filled in before the dialog runs, taken back
    // after it ends, however it ended.
    JobDescription& Job() { return job_; }
    const JobDescription& Job() const { return job_; }

    // Builds the controls and fills them from the job, once; running or showing
    // the dialog does this first by itself.
    bool Create();

    void OnSet();
    void OnFindServer();
    void OnBrowse();

    QCheckBox* Check(int id) const;
    QComboBox* List(int id) const;
    // A server was chosen (and stored as the current one) while the dialog ran.
    bool ServerWasChosen() const { return serverChosen_; }

    int exec() override;
    void open() override;
    void setVisible(bool visible) override;

  protected:
    virtual bool OnInitDialog();

  private:
    void ServerChosen(const std::string& server);
    void ShowServer();
    // The settings keys of the options the job's type does not offer.
    std::vector<std::string> OptionsNotOffered() const;

    DialogServices services_;
    JobDescription job_ = ZeroJob();
    bool created_ = false;
    bool serverChosen_ = false;
};

}  // namespace varnix
