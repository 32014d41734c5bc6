#pragma once

#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "dialogs/dialog_services.h"
#include "job/handed_files.h"
#include "job/job_description.h"
#include "res/grow_layout.h"
#include "wizard/files_page.h"
#include "wizard/print_page.h"
#include "wizard/submit_page.h"
#include "wizard/wizard_host_dlg.h"

class QCloseEvent;
class QKeyEvent;
class QResizeEvent;

namespace varnix {

class CHoverButton;

struct WizardServices : DialogServices {
    // The computer's name; empty: the system's.
    std::function<std::optional<std::string>()> computerName;
};

// The program's main window: the job-type screen and the three pages of a job,
// with the job itself, its files and the current server.
class CWizardDlg : public CWizardHostDlg {
    Q_OBJECT
  public:
    static constexpr int kTemplate = 102;
    static constexpr int kPlaceholder = 1120;

    // Controls of the wizard's template.
    static constexpr int kServerFrame = 1147;
    static constexpr int kServerName = 1028;
    static constexpr int kGetStatus = 1031;
    static constexpr int kJobTypeFrame = 1191;
    static constexpr int kDataButton = 1103;
    static constexpr int kAudioButton = 1105;
    static constexpr int kImageButton = 1104;
    static constexpr int kPrintOnlyButton = 1106;
    static constexpr int kLoadJobButton = 1117;
    static constexpr int kLogo = 1190;
    static constexpr int kNavigationFrame = 1122;
    static constexpr int kBackButton = 1101;
    static constexpr int kOptionsButton = 1021;
    static constexpr int kStartOverButton = 1123;
    static constexpr int kNextButton = 1107;

    static constexpr int kAboutCommand = 16;
    static constexpr int kMaxJobPath = 259;
    static constexpr int kCloseDelayMs = 1000;
    static constexpr int kStartDelayMs = 700;
    static constexpr int kSplashMs = 2500;
    static constexpr int kSplashBitmap = 219;

    explicit CWizardDlg(const WizardServices& services = {}, QWidget* parent = nullptr);
    ~CWizardDlg() override;

    // The job file named on the command line, loaded at the end of the start
    // instead of the splash.
    void SetStartJob(const std::string& path);
    bool OpenAtStart() const { return openAtStart_; }
    // Files handed on the command line: the wizard starts on their job.
    void SetStartFiles(HandedFiles handed) { startFiles_ = std::move(handed); }
    const std::string& StartJobPath() const { return startJobPath_; }

    CWizardPage* GetPageById(int pageId) override;
    void OnPageChanged(int pageId, bool shown) override;

    void ShowJobTypeScreen(bool show);
    void ShowNavigationBar(bool show);

    // The commands of the buttons, the logo and the system menu.
    void OnJobType(std::int32_t type);  // Data, Audio, Image
    void OnPrintOnly();
    void OnLoadJob();
    void OnNext();
    void OnBack();
    void OnStartOver();
    void OnAbout();
    void OnSysCommand(int command);
    // The advanced job options and the status dialog, each on a copy of the
    // job of the page shown (the wizard's own job before any page was shown).
    void OnAdvancedOptions();
    void OnGetStatus();

    // Reads a job file into the wizard's job and brings the wizard to the job's
    // first page. False, with everything as it was, when the file cannot be
    // read (the user was told).
    bool LoadJob(const std::string& path);

    // Files handed over (command line, a second start, a file manager): they
    // join the job in hand when it is on its files page and of their type;
    // otherwise they start a new job, after the question that guards the job
    // in hand. What they could not take is named once.
    void TakeHandedFiles(const HandedFiles& handed);
    // A job file handed over: opened once the job in hand may go.
    void OpenHandedJob(const std::string& path);

    // A server chosen elsewhere (status or options dialog) becomes current.
    void TakeServer(const std::string& server);
    // The stored current server, which every new job starts with; a loaded job
    // keeps its own, shown while that job is in hand.
    const std::string& CurrentServer() const { return currentServer_; }

    // The status dialog on a copy of job, after a submission when the user asks
    // for it. A server chosen there becomes current, also for the submit page.
    virtual void ShowStatus(const JobDescription& job);

    int CurrentPageId() const { return currentPageId_; }
    JobDescription& Job() { return job_; }
    Files& FileList() { return files_; }
    const std::string& StatusFilePath() const { return statusFilePath_; }
    const std::string& SettingsFile() const { return settingsPath_; }
    CFilesPage& FilesPage() { return filesPage_; }
    CPrintPage& PrintPage() { return printPage_; }
    CSubmitPage& SubmitPage() { return submitPage_; }
    CHoverButton* Button(int id) const;

    // The wizard's tip for a control: its string, except for the job-type buttons.
    static std::optional<QString> ToolTipFor(int id);
    // The colour behind the text of the wizard's own controls, for a palette:
    // the template's beige in an ordinary light theme, else the palette's window.
    static QColor TextBackground(const QPalette& palette);

    // The cancel operation: ends the wizard a second later, never on Escape.
    void reject() override;

  protected:
    bool OnInitDialog() override;
    // The server search when the settings name no server: the server chosen, or nothing.
    virtual std::optional<std::string> RunServerSearch();
    virtual void RunAboutBox();

    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    void ConnectCommands();
    // Lays the controls out for the window's size: the page and its list take
    // what the window has grown by, the navigation bar moves with the bottom.
    void Relayout();
    JobDescription& JobOfCurrentPage();
    void SetTitle(int stringNumber);
    void ShowServer();
    // After a dialog that may have changed the server of job.
    void AfterServerDialog(const JobDescription& job, bool chosen);

    // The steps between the screens.
    void EnterFilesPage();
    void EnterPrintPageForward();
    void EnterPrintPageForPrintOnly();
    void ShowPrintScreen();
    void EnterPrintPageBackward();
    void EnterSubmitPage();
    void ReturnToJobTypeScreen();

    // Whether the page shown holds anything of the job (files, an image, a
    // label) that starting over would drop.
    bool JobHoldsSomething() const;
    // Asks about saving on the submit page; false when the user cancelled.
    bool AskToSave(const char* question);
    // Whether the job in hand may go: asked when it holds anything.
    bool MayDropJobInHand();
    bool ChoosingJobType() const;

    WizardServices services_;
    bool openAtStart_ = false;
    std::string startJobPath_;
    std::optional<HandedFiles> startFiles_;
    std::string statusFilePath_;
    std::string settingsPath_;
    CFilesPage filesPage_;
    CPrintPage printPage_;
    CSubmitPage submitPage_;
    int currentPageId_ = 0;
    Files files_;
    JobDescription job_ = ZeroJob();
    std::string currentServer_;
    std::string clientId_;
    bool escapePressed_ = false;
    res::ColumnShares fileColumns_;
};

}  // namespace varnix
