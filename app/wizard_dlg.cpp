/*
 * Drives a disc-job wizard window: a job-type screen, then a files, a print and a submit page. The
 * job travels by copying: a step takes it from the page being left into job_ and hands it to the
 * page being entered, while files_ is passed to the files and submit pages by address. The number
 * of the page last shown decides what Next and Back do and whether leaving needs a question.
 * OnInitDialog has to run before the steps, since it creates the pages, settles the server and
 * connects the buttons. Status and options dialogs work on a copy of the shown page's job, and a
 * server picked there becomes the current one.
 */
#include "app/wizard_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QResizeEvent>

#include "controls/drop_list.h"
#include "controls/hover_button.h"
#include "controls/splash_wnd.h"
#include "dialogs/about_dlg.h"
#include "dialogs/options_dlg.h"
#include "dialogs/qt_user_interface.h"
#include "dialogs/search_dlg.h"
#include "dialogs/status_dlg.h"
#include "job/job_file.h"
#include "platform/system.h"
#include "res/basic_controls.h"
#include "res/bitmaps.h"
#include "res/contrast.h"
#include "res/dialog_builder.h"
#include "res/grow_layout.h"
#include "res/menus.h"
#include "res/strings.h"
#include "res/system_text.h"
#include "res/tooltips.h"
#include "server/settings.h"
#include "server/status.h"

namespace varnix {

namespace {

using platform::Answer;
using platform::Buttons;

constexpr const char* kStartOverQuestion =
    "Do you want to save your job before starting over?\nClick \"Yes\" to save your job and "
    "start over.\nClick \"No\" to start over without saving your job.\nClick \"Cancel\" to "
    "continue with your present job";
constexpr const char* kQuitQuestion = "\nDo you want to save your job before quitting?\n";
constexpr const char* kHandedRefused = "These files were not added to the job";

// Asked on the files and print pages, where no saving is offered; the submit page asks
// kStartOverQuestion instead.
constexpr const char* kDropJobQuestion =
    "Start a new job?\nThe files, label and settings of this job will be dropped.";

// The job-type buttons with their description texts and the strings of those.
struct JobTypeChoice {
    int button;
    int description;
    // Equal to the button's own number in every entry, so a tip looked up by control number would
    // repeat the description; ToolTipFor leaves these buttons out.
    int text;
};
// In the order the descriptions are put on.
constexpr JobTypeChoice kChoices[] = {
    {CWizardDlg::kAudioButton, 1113, 1105},     {CWizardDlg::kDataButton, 1194, 1103},
    {CWizardDlg::kPrintOnlyButton, 1193, 1106}, {CWizardDlg::kImageButton, 1159, 1104},
    {CWizardDlg::kLoadJobButton, 1192, 1117},
};

// A picture resource number, compared with a control's resource and not with its id.
constexpr int kServerPicture = 216;

// The words under the job-type buttons.
constexpr int kJobTypePictures[] = {1153, 1195, 1196, 1198, 1197};
// In the order they are given their pictures.
constexpr int kPictureButtons[] = {
    CWizardDlg::kOptionsButton, CWizardDlg::kBackButton,      CWizardDlg::kNextButton,
    CWizardDlg::kGetStatus,     CWizardDlg::kStartOverButton, CWizardDlg::kDataButton,
    CWizardDlg::kAudioButton,   CWizardDlg::kImageButton,     CWizardDlg::kPrintOnlyButton,
    CWizardDlg::kLoadJobButton,
};

// How the wizard's controls follow its growth: the page area takes it all,
// the job-type choices stay centred in it, the navigation bar keeps to the bottom.
const std::vector<res::Anchor>& WizardAnchors() {
    // Built once, on first use. The four numbers are the shares of the growth that the left, top,
    // right and bottom edges move by. With the window 300 wider and 90 taller, Back moves 0 to the
    // right, Options 100, Start Over 200 and Next 300, all of them 90 down and unchanged in size.
    static const std::vector<res::Anchor> anchors = [] {
        std::vector<res::Anchor> a = {
            {CWizardDlg::kPlaceholder, 0, 0, 1, 1},
            {CWizardDlg::kJobTypeFrame, 0, 0, 1, 1},
            {CWizardDlg::kGetStatus, 1, 0, 1, 0},
            {CWizardDlg::kNavigationFrame, 0, 1, 1, 1},
            {CWizardDlg::kBackButton, 0, 1, 0, 1},
            {CWizardDlg::kOptionsButton, 1.0 / 3, 1, 1.0 / 3, 1},
            {CWizardDlg::kStartOverButton, 2.0 / 3, 1, 2.0 / 3, 1},
            {CWizardDlg::kNextButton, 1, 1, 1, 1},
            {CWizardDlg::kLogo, 1, 1, 1, 1},
        };
        // Equal shares on opposite edges move a control without stretching it: 300 of extra width
        // shifts a button and its description 150 to the right together.
        for (const JobTypeChoice& choice : kChoices) {
            a.push_back({choice.button, 0.5, 0.5, 0.5, 0.5});
            a.push_back({choice.description, 0.5, 0.5, 0.5, 0.5});
        }
        for (int id : kJobTypePictures) a.push_back({id, 0.5, 0.5, 0.5, 0.5});
        return a;
    }();
    return anchors;
}

// A page's controls: the file list takes the growth, the rows around it keep
// to its edges; the print and submit pages stay centred.
std::vector<res::Anchor> PageAnchors(const QWidget* page, int pageId) {
    // Only 1062 stretches both ways. 1111 and 1109 get wider, and the others just move with the
    // right or bottom edge.
    if (pageId == CFilesPage::kPageId) {
        return {{1111, 0, 0, 1, 0}, {1062, 0, 0, 1, 1}, {1109, 0, 0, 1, 0}, {1110, 1, 0, 1, 0},
                {1174, 0, 1, 0, 1}, {1175, 0, 1, 0, 1}, {1189, 1, 1, 1, 1}, {1190, 1, 1, 1, 1},
                {1064, 1, 1, 1, 1}, {1061, 1, 1, 1, 1}};
    }
    std::vector<res::Anchor> centred;
    for (QWidget* control : res::ControlsInCreationOrder(page)) {
        const int id = res::ControlId(control);
        // An anchor finds its control by id, so controls without one cannot be listed here.
        if (id != res::kNoId) centred.push_back({id, 0.5, 0.5, 0.5, 0.5});
    }
    return centred;
}

// Takes null, so callers can pass the result of a control lookup without testing it.
void SetShown(QWidget* control, bool show) {
    if (control) control->setVisible(show);
}

}  // namespace

CWizardDlg::CWizardDlg(const WizardServices& services, QWidget* parent)
    : CWizardHostDlg(kTemplate, kPlaceholder, parent),
      services_(services),
      filesPage_(this),
      printPage_(this),
      submitPage_(this) {
    setWindowIcon(res::LoadIcon(128));
}

// Member objects are destroyed right after this body and before the base class, so leaving the
// windows to the base destructor would be too late.
CWizardDlg::~CWizardDlg() {
    // The pages' windows go before the pages do.
    DestroyAllPages();
}

// Must be called before OnInitDialog, which is where the path is used. The flag is separate from
// the path, so even an empty path counts as a job to open, and it takes precedence over
// SetStartFiles.
void CWizardDlg::SetStartJob(const std::string& path) {
    openAtStart_ = true;
    startJobPath_ = path;
}

// The pages are members of the wizard, so callers must not delete what they get. Any other number,
// 0 included, gives null.
CWizardPage* CWizardDlg::GetPageById(int pageId) {
    switch (pageId) {
        case CFilesPage::kPageId:
            return &filesPage_;
        case CPrintPage::kPageId:
            return &printPage_;
        case CSubmitPage::kPageId:
            return &submitPage_;
        default:
            return nullptr;
    }
}

void CWizardDlg::OnPageChanged(int pageId, bool shown) {
    // A page being hidden leaves the number as it is, so it names the page last shown.
    // ChoosingJobType therefore looks at a button's visibility instead of this number.
    if (shown) currentPageId_ = pageId;
}

CHoverButton* CWizardDlg::Button(int id) const { return res::ControlAs<CHoverButton>(this, id); }

std::optional<QString> CWizardDlg::ToolTipFor(int id) {
    switch (id) {
        // Their descriptions show while the pointer is over them.
        case kDataButton:
        case kAudioButton:
        case kImageButton:
        case kPrintOnlyButton:
        case kLoadJobButton:
        // The frame's number is also the text "Discs Ahead:", which says
        // nothing about the server it frames.
        case kServerFrame:
            return std::nullopt;
        default:
            break;
    }
    // A control's number doubles as the number of its tip: Next, 1107, asks for string 1107.
    return res::StringTableTip(id);
}

QColor CWizardDlg::TextBackground(const QPalette& palette) {
    return res::WizardBackground(palette);
}

void CWizardDlg::Relayout() {
    const QSize growth = res::Growth(this);
    res::PlaceGrown(this, growth, WizardAnchors());
    // The list's own width: a hidden page's viewport follows only when shown.
    QTreeView* list = filesPage_.List();
    // Must be read before the loop, which resizes the list. If the list goes from 400 to 600 wide,
    // a column with a quarter of it goes from about 100 to 150.
    const int before = list ? list->width() : 0;
    for (const WizardPageEntry& entry : Pages()) {
        // Pages without a window yet have nothing to place.
        if (!entry.created || !entry.page) continue;
        // The page itself is stretched first, with an anchor that needs no id, then the controls
        // inside it.
        res::PlaceGrown(entry.page, growth, res::Anchor{res::kNoId, 0, 0, 1, 1});
        res::PlaceGrown(entry.page, growth, PageAnchors(entry.page, entry.pageId));
    }
    // The columns keep their shares, so long paths show as the window grows.
    if (list) fileColumns_.Scale(list, before, list->width());
}

void CWizardDlg::resizeEvent(QResizeEvent* e) {
    CWizardHostDlg::resizeEvent(e);
    // Qt can send a resize before the template's controls exist.
    if (IsCreated()) Relayout();
}

bool CWizardDlg::OnInitDialog() {
    CWizardHostDlg::OnInitDialog();
    setWindowIcon(res::LoadIcon(128));
    res::SetTextFromStringTable(1171, res::Control(this, kServerFrame));

    // The order of adding is the order ActivateNextPage relies on: files, print, submit.
    AddPage(CFilesPage::kPageId);
    AddPage(CPrintPage::kPageId);
    AddPage(CSubmitPage::kPageId);
    HideActivePage();
    // No page counts as shown yet, so JobOfCurrentPage gives job_, and Next and Back do nothing.
    currentPageId_ = 0;
    Relayout();

    bool aboutLoaded = false;
    const QString aboutText = res::LoadString(101, &aboutLoaded);
    // Without the text there is no menu item, and no separator left dangling either.
    if (aboutLoaded && !aboutText.isEmpty()) {
        res::AppendSystemMenuSeparator(this);
        res::AppendSystemMenuItem(this, kAboutCommand, aboutText,
                                  [this](int command) { OnSysCommand(command); });
    }
    setWindowIcon(res::LoadIcon(128));

    // A supplied source replaces the system's entirely: if it returns nothing, the name becomes
    // kUnknown and the system is not asked. The result is kept in clientId_ because a loaded job
    // overwrites the one in job_.
    const std::optional<std::string> computer =
        services_.computerName ? services_.computerName() : platform::ComputerName();
    clientId_ = computer ? *computer : std::string(kUnknown);
    SetField(job_.ClientID, clientId_);

    res::EnableToolTips(this, &CWizardDlg::ToolTipFor);
    // The wizard's own controls, and the pages inside it, stand on the text's
    // colour, derived from the desktop's palette as that changes.
    res::FollowReadablePalette(this, [](QPalette& palette) {
        palette.setColor(QPalette::Window, TextBackground(palette));
    });
    res::LetGrow(this);
    // The word Server is a picture laid on the frame's caption, which it hides.
    for (QWidget* control : res::ControlsInCreationOrder(this)) {
        const res::ControlDef* def = res::ControlDefOf(control);
        if (def && def->kind == res::ControlKind::Picture && def->resource == kServerPicture) {
            // Qt then paints the background before the picture, so the caption behind cannot show
            // through.
            control->setAutoFillBackground(true);
        }
    }

    settingsPath_ = services_.GetSettingsPath();
    ResetJob(job_, files_, settingsPath_);
    SetField(job_.Server, ReadCurrentServer(settingsPath_));
    SetField(job_.ShareFolder, kShareFolder);
    const std::string server = GetField(job_.Server);
    std::optional<std::string> chosen;
    // The user is asked only when the settings give no usable server. If the search is left
    // without a choice, the job keeps the value that was read, and that is what gets written back
    // below.
    if (server == kUnknown || server.empty()) chosen = RunServerSearch();
    if (chosen) {
        SetField(job_.Server, *chosen);
        SaveServerChoice(GetField(job_.Server), services_);
    } else {
        // Writes missing keys back; a settings file that cannot be written is no news here.
        SaveCurrentServer(GetField(job_.Server), settingsPath_);
    }
    // Fixed only after the search, so that new jobs start with the server just chosen.
    currentServer_ = GetField(job_.Server);
    ShowServer();
    // The server the jobs go to is read by keyboard too, as "Server \\SRV".
    res::NameByLabel(res::Control(this, kServerFrame), res::Control(this, kServerName));
    res::MakeFocusableField(res::Control(this, kServerName));
    res::OrderTabsByPlace(this);

    for (int id : kPictureButtons) {
        // A button without an entry in the bitmap table keeps its plain look.
        const res::ButtonBitmaps* bitmaps = res::FindButtonBitmaps(kTemplate, id);
        CHoverButton* button = Button(id);
        if (bitmaps && button)
            button->SetBitmaps(bitmaps->normal, bitmaps->disabled, bitmaps->hover);
    }
    for (const JobTypeChoice& choice : kChoices) {
        QWidget* description = res::Control(this, choice.description);
        res::SetTextFromStringTable(choice.text, description);
        if (CHoverButton* button = Button(choice.button)) button->SetCompanionWindow(description);
    }
    ConnectCommands();

    ShowJobTypeScreen(true);
    ShowNavigationBar(false);
    ResetJob(job_, files_, settingsPath_);
    SetTitle(1172);

    filesPage_.SetNextButton(Button(kNextButton));
    filesPage_.SetUserInterface(&services_.GetUi());
    // Several files at once, where the program's own dialogs answer.
    if (auto* qt = dynamic_cast<QtUserInterface*>(&services_.GetUi())) {
        filesPage_.SetFileChooser([qt](const std::string& title, const std::string& filter) {
            return qt->OpenFileNames(title, filter);
        });
    }
    submitPage_.SetWizardButtons(Button(kNextButton), Button(kStartOverButton), Button(kBackButton),
                                 Button(kOptionsButton));
    submitPage_.SetUserInterface(&services_.GetUi());
    submitPage_.SetClock(&services_.GetClock());
    if (services_.computerName) submitPage_.SetComputerName(services_.computerName);
    // Goes through the virtual ShowStatus, so an override is reached. Capturing this is sound
    // because the page is a member and cannot outlive the wizard.
    submitPage_.SetShowStatus([this](const JobDescription& job) { ShowStatus(job); });
    printPage_.SetUserInterface(&services_.GetUi());

    // One start only: a job file first, then handed files, and the splash when there is neither.
    // If the job file cannot be loaded, the wizard stays on the job-type screen without a splash.
    if (openAtStart_) {
        LoadJob(startJobPath_);
    } else if (startFiles_) {
        TakeHandedFiles(*startFiles_);
    } else {
        ShowSplash(kSplashMs, kSplashBitmap, this);
    }
    services_.GetClock().SleepMs(kStartDelayMs);
    return true;
}

// To be called once: a second call would connect every button again, and each click would run its
// command twice.
void CWizardDlg::ConnectCommands() {
    const struct {
        int id;
        void (CWizardDlg::*command)();
    } commands[] = {
        {kPrintOnlyButton, &CWizardDlg::OnPrintOnly},
        {kLoadJobButton, &CWizardDlg::OnLoadJob},
        {kNextButton, &CWizardDlg::OnNext},
        {kBackButton, &CWizardDlg::OnBack},
        {kStartOverButton, &CWizardDlg::OnStartOver},
        {kOptionsButton, &CWizardDlg::OnAdvancedOptions},
        {kGetStatus, &CWizardDlg::OnGetStatus},
    };
    for (const auto& c : commands) {
        if (CHoverButton* button = Button(c.id))
            connect(button, &QPushButton::clicked, this, c.command);
    }
    const struct {
        int id;
        std::int32_t type;
    } types[] = {{kDataButton, Data}, {kAudioButton, Audio}, {kImageButton, Image}};
    for (const auto& t : types) {
        if (CHoverButton* button = Button(t.id)) {
            // The type is captured by value, as the table is local and gone by the time of a
            // click.
            connect(button, &QPushButton::clicked, this,
                    [this, type = t.type] { OnJobType(type); });
        }
    }
    if (auto* logo = res::ControlAs<res::StaticControl>(this, kLogo)) {
        connect(logo, &res::StaticControl::clicked, this, &CWizardDlg::OnAbout);
    }
}

// Deals with the type screen's own controls only; hiding the page is left to HideActivePage.
void CWizardDlg::ShowJobTypeScreen(bool show) {
    for (int id : {kLoadJobButton, kDataButton, kAudioButton, kImageButton, kPrintOnlyButton}) {
        SetShown(res::Control(this, id), show);
    }
    for (int id : kJobTypePictures) SetShown(res::Control(this, id), show);
    // A description shows only while the pointer is over its button (the
    // button shows and hides it as it draws itself).
    for (const JobTypeChoice& choice : kChoices) {
        const CHoverButton* button = Button(choice.button);
        SetShown(res::Control(this, choice.description), show && button && button->IsHovering());
    }
    SetShown(res::Control(this, kLogo), show);
    SetShown(res::Control(this, kJobTypeFrame), show);
    // The screen's first choice has the keyboard, not Get Status above it.
    if (show) {
        if (CHoverButton* data = Button(kDataButton)) data->setFocus(Qt::OtherFocusReason);
    }
}

void CWizardDlg::ShowNavigationBar(bool show) {
    for (int id : {kNavigationFrame, kStartOverButton, kNextButton, kBackButton, kOptionsButton}) {
        SetShown(res::Control(this, id), show);
    }
}

void CWizardDlg::SetTitle(int stringNumber) { res::SetTextFromStringTable(stringNumber, this); }

void CWizardDlg::ShowServer() {
    // Qualified because the member function of the same name would hide the free one. The path
    // follows job_.Server, so ShowServer has to be called after every change of that field.
    statusFilePath_ = varnix::StatusFilePath(GetField(job_.Server));
    res::SetWindowText(res::Control(this, kServerName),
                       QString::fromStdString(GetField(job_.Server)));
}

// Changes the current server, the wizard's job and the display, but not a page's copy of the job;
// callers see to that themselves.
void CWizardDlg::TakeServer(const std::string& server) {
    currentServer_ = server;
    SetField(job_.Server, server);
    ShowServer();
}

void CWizardDlg::AfterServerDialog(const JobDescription& job, bool chosen) {
    if (chosen) {
        TakeServer(GetField(job.Server));
        return;
    }
    // Nothing chosen: the job in hand keeps its server, loaded or current.
    SetField(job_.Server, GetField(job.Server));
    ShowServer();
}

// ---- Steps ----

void CWizardDlg::EnterFilesPage() {
    // The page edits its own copy; the changes reach job_ only when a later step fetches them.
    filesPage_.Job() = job_;
    ShowJobTypeScreen(false);
    ShowNavigationBar(true);
    SetTitle(1173);
    filesPage_.SetFileList(&files_);
    ActivatePage(CFilesPage::kPageId);
}

void CWizardDlg::EnterPrintPageForward() {
    // Emptied first because SaveToJob fills it anew from the page's list.
    files_.clear();
    // An image path the job cannot hold keeps the user on the page to mend it.
    if (!filesPage_.SaveToJob(files_)) return;
    // Reached only after a successful save, so a refused image path leaves job_ and the page shown
    // as they were.
    job_ = filesPage_.Job();
    printPage_.Job() = job_;
    ShowPrintScreen();
    ActivateNextPage();
}

// The print page's surroundings: the navigation bar with Next on, and its title.
void CWizardDlg::ShowPrintScreen() {
    ShowJobTypeScreen(false);
    ShowNavigationBar(true);
    // The files page was given this button and may have switched it off, while a print-only job
    // arrives here without passing that page.
    if (QWidget* next = Button(kNextButton)) next->setEnabled(true);
    SetTitle(1174);
}

void CWizardDlg::EnterPrintPageForPrintOnly() {
    // Set before the copy, since the page's job is what Back and the submit page's title later go
    // by.
    job_.JobType = PrintOnly;
    printPage_.Job() = job_;
    ShowPrintScreen();
    // Chosen by number, because the files page was skipped and "next" would not mean the print
    // page.
    ActivatePage(CPrintPage::kPageId);
}

void CWizardDlg::EnterPrintPageBackward() {
    SetShown(Button(kNextButton), true);
    // Brings back what was changed on the submit page, so that the print page does not start from
    // older values.
    job_ = submitPage_.Job();
    printPage_.Job() = job_;
    ShowPrintScreen();
    ActivatePage(CPrintPage::kPageId);
}

void CWizardDlg::EnterSubmitPage() {
    job_ = printPage_.Job();
    submitPage_.Job() = job_;
    submitPage_.SetFileList(&files_);
    ShowJobTypeScreen(false);
    ShowNavigationBar(true);
    // Has to follow ShowNavigationBar, which shows Next along with the rest of the bar.
    SetShown(Button(kNextButton), false);
    SetTitle(job_.JobType == PrintOnly ? 1176 : 1175);
    ActivateNextPage();
}

// Drops the job without asking. A caller that needs the user's consent gets it first, as
// OnStartOver does through MayDropJobInHand.
void CWizardDlg::ReturnToJobTypeScreen() {
    ShowJobTypeScreen(true);
    ShowNavigationBar(false);
    // Comes before the fields below, which give the emptied job its server, share folder and
    // client.
    ResetJob(job_, files_, settingsPath_);
    // A loaded job brought its own server and client; a new job is this
    // computer's, for the current server.
    SetField(job_.Server, currentServer_);
    SetField(job_.ShareFolder, kShareFolder);
    SetField(job_.ClientID, clientId_);
    ShowServer();
    SetTitle(1172);
    HideActivePage();
}

// ---- Commands ----

void CWizardDlg::OnJobType(std::int32_t type) {
    job_.JobType = type;
    EnterFilesPage();
}

void CWizardDlg::OnPrintOnly() { EnterPrintPageForPrintOnly(); }

// Does nothing on the submit page, the last one, or before any page was shown.
void CWizardDlg::OnNext() {
    switch (currentPageId_) {
        case CFilesPage::kPageId:
            EnterPrintPageForward();
            break;
        case CPrintPage::kPageId:
            EnterSubmitPage();
            break;
        default:
            break;
    }
}

void CWizardDlg::OnBack() {
    switch (currentPageId_) {
        case CSubmitPage::kPageId:
            EnterPrintPageBackward();
            break;
        case CPrintPage::kPageId:
            // Fetched first, so that a label typed here is still in the job when the user comes
            // forward again.
            job_ = printPage_.Job();
            // A print-only job never had a files page, so the step back leads straight to the job
            // types.
            if (job_.JobType == PrintOnly) {
                ReturnToJobTypeScreen();
            } else {
                EnterFilesPage();
            }
            break;
        case CFilesPage::kPageId:
            files_.clear();
            filesPage_.SaveToJob(files_);
            job_ = filesPage_.Job();
            ReturnToJobTypeScreen();
            break;
        default:
            break;
    }
}

bool CWizardDlg::AskToSave(const char* question) {
    // Only the submit page offers saving; anywhere else the answer is yes without a question.
    if (currentPageId_ != CSubmitPage::kPageId) return true;
    switch (services_.GetUi().Message(question, "Alert", Buttons::YesNoCancel)) {
        case Answer::Yes:
            // A count the job cannot have keeps the user here to mend it (the
            // field has the focus); otherwise, saved or not, the user goes on.
            if (!submitPage_.TakeEdits()) return false;
            submitPage_.SaveJobFile();
            return true;
        case Answer::No:
            return true;
        // Cancel, and any answer other than Yes or No, keeps the user where they are.
        default:
            return false;
    }
}

bool CWizardDlg::JobHoldsSomething() const {
    const auto typed = [](const QWidget* page, int id) {
        // Blanks alone do not count as typed text.
        return !res::WindowText(res::Control(page, id)).trimmed().isEmpty();
    };
    switch (currentPageId_) {
        case CFilesPage::kPageId:
            // Files still being added count too, even while the list has no row yet.
            return filesPage_.RowCounter() > 0 || filesPage_.AddsPending() ||
                   typed(&filesPage_, CFilesPage::kImageField);
        case CPrintPage::kPageId:
            // files_ and job_ were filled on the way here, but the label and the file name are
            // read from their controls, since they reach job_ only when the page is left.
            return !files_.empty() || !GetField(job_.ImageFile).empty() ||
                   typed(&printPage_, CPrintPage::kLabelText) ||
                   typed(&printPage_, CPrintPage::kFileField);
        // The submit page ends up here as well; MayDropJobInHand deals with it before asking this.
        default:
            return false;
    }
}

bool CWizardDlg::MayDropJobInHand() {
    if (currentPageId_ == CSubmitPage::kPageId) return AskToSave(kStartOverQuestion);
    // An empty files page is dropped without a question. Otherwise only a clear Yes lets the job
    // go, and the default answer is No.
    return !JobHoldsSomething() ||
           services_.GetUi().AskDefaultNo(kDropJobQuestion, "Alert") == Answer::Yes;
}

void CWizardDlg::OnStartOver() {
    if (MayDropJobInHand()) ReturnToJobTypeScreen();
}

bool CWizardDlg::ChoosingJobType() const {
    const QWidget* typeScreen = Button(kDataButton);
    // isVisibleTo ignores whether the wizard itself is on screen, so this works during
    // OnInitDialog too, before the window is shown.
    return typeScreen && typeScreen->isVisibleTo(this);
}

void CWizardDlg::OpenHandedJob(const std::string& path) {
    // On the job-type screen there is nothing to lose, so no question is asked.
    if (ChoosingJobType() || MayDropJobInHand()) LoadJob(path);
}

void CWizardDlg::TakeHandedFiles(const HandedFiles& handed) {
    const bool choosingType = ChoosingJobType();
    // Data files handed over on the files page of a data job are added to it silently; audio files
    // there start a new job after the question. An image never joins, even an image job.
    const bool joins = !choosingType && currentPageId_ == CFilesPage::kPageId &&
                       job_.JobType == handed.type && handed.type != Image;
    if (!joins) {
        if (!choosingType && !MayDropJobInHand()) return;
        ReturnToJobTypeScreen();
        // Set after the return to the type screen, which resets the job.
        job_.JobType = handed.type;
        EnterFilesPage();
    }
    QStringList taken, refused;
    for (const std::string& path : handed.taken) taken << res::FromSystem(path);
    for (const std::string& path : handed.refused) refused << res::FromSystem(path);
    if (handed.type == Image && !taken.isEmpty()) {
        // An image goes into the page's image field and not into the list. With taken emptied,
        // AddPaths has only the refused files left to report.
        filesPage_.TakeImage(handed.taken.front());
        taken.clear();
    }
    filesPage_.AddPaths(taken, refused, kHandedRefused);
}

void CWizardDlg::OnLoadJob() {
    const std::optional<std::string> path =
        services_.GetUi().OpenFileName("Open", "Varnix Job (*.qjb)|*.qjb");
    // The user cancelled the file dialog.
    if (!path) return;
    LoadJob(*path);
}

bool CWizardDlg::LoadJob(const std::string& path) {
    // Measured in bytes: a path of 259 still passes, one of 260 is refused before any reading.
    if (path.size() > static_cast<std::size_t>(kMaxJobPath)) {
        // Longer than a job path can be: refused as the reader refuses what it cannot open.
        services_.GetUi().Message("Job file " + path + " is unreadable or has an invalid format",
                                  "Error", Buttons::Ok);
        return false;
    }
    if (!LoadJobFile(path, job_, files_, services_.GetUi())) return false;
    // The job goes where it was saved for: the window shows and checks that server.
    ShowServer();
    // A print-only job has no files to show, so it opens on the print page.
    if (job_.JobType == PrintOnly) {
        EnterPrintPageForPrintOnly();
    } else {
        EnterFilesPage();
    }
    ShowJobTypeScreen(false);
    ShowNavigationBar(true);
    return true;
}

void CWizardDlg::OnAbout() { RunAboutBox(); }

// Gives a reference to the job itself, so what callers write lands in the page shown and is
// fetched into job_ at the next step.
JobDescription& CWizardDlg::JobOfCurrentPage() {
    if (CWizardPage* page = GetPageById(currentPageId_)) {
        if (page == &filesPage_) return filesPage_.Job();
        if (page == &printPage_) return printPage_.Job();
        return submitPage_.Job();
    }
    return job_;
}

void CWizardDlg::OnAdvancedOptions() {
    JobDescription& job = JobOfCurrentPage();
    // Kept as a copy, because job is overwritten below. Comparing the two catches a server that
    // changed without being reported as chosen.
    const std::string before = GetField(job.Server);
    COptionsDlg dialog(services_, this);
    dialog.Job() = job;
    dialog.exec();
    // Taken over however the dialog was closed, as the result of exec is not consulted.
    job = dialog.Job();
    AfterServerDialog(job, dialog.ServerWasChosen() || GetField(job.Server) != before);
}

void CWizardDlg::ShowStatus(const JobDescription& job) {
    CStatusDlg dialog(services_, this);
    dialog.Job() = job;
    dialog.exec();
    const std::string server = GetField(dialog.Job().Server);
    // Picking the job's own server on purpose still counts: for a loaded job on \\A with \\B
    // current, choosing \\A makes it the current server.
    if (!dialog.ServerWasChosen() && server == GetField(job.Server)) return;
    // The submit page holds its own copy of the job, which TakeServer does not reach.
    SetField(submitPage_.Job().Server, server);
    TakeServer(server);
}

void CWizardDlg::OnGetStatus() {
    JobDescription& job = JobOfCurrentPage();
    const std::string before = GetField(job.Server);
    CStatusDlg dialog(services_, this);
    dialog.Job() = job;
    dialog.exec();
    job = dialog.Job();
    AfterServerDialog(job, dialog.ServerWasChosen() || GetField(job.Server) != before);
}

void CWizardDlg::OnSysCommand(int command) {
    // The low four bits of a system command are ignored, as Windows may use them itself: 16 to 31
    // all open the About box, 32 does not.
    if ((command & ~0xF) == kAboutCommand) RunAboutBox();
}

std::optional<std::string> CWizardDlg::RunServerSearch() {
    // Qualified, as the plain name would call this method again without end.
    return varnix::RunServerSearch(this, services_);
}

void CWizardDlg::RunAboutBox() {
    CAboutDlg about(this);
    about.SetUserInterface(&services_.GetUi());
    about.exec();
}

// ---- Closing ----

void CWizardDlg::closeEvent(QCloseEvent* e) {
    if (!AskToSave(kQuitQuestion)) {
        e->ignore();
        return;
    }
    // Only once the closing is certain; a cancelled one leaves the page's images in place.
    filesPage_.ReleaseImageList();
    CWizardHostDlg::closeEvent(e);
}

void CWizardDlg::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        // The base class turns Escape into a call of reject within this same key event. The flag
        // is up just for that time, so reject can tell Escape from other ways of cancelling.
        escapePressed_ = true;
        CWizardHostDlg::keyPressEvent(e);
        escapePressed_ = false;
        return;
    }
    CWizardHostDlg::keyPressEvent(e);
}

void CWizardDlg::reject() {
    // Escape ends here, before the delay, and the wizard stays open.
    if (escapePressed_) return;
    services_.GetClock().SleepMs(kCloseDelayMs);
    CWizardHostDlg::reject();
}

}  // namespace varnix
