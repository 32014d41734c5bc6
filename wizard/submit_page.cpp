/*
 * Takes the name, copies and priority from the page's fields and either saves the job to a file or
 * sends it through the submit flow. Both ways read the fields with ReadEdits, which refuses the
 * whole set at the first bad one. Saving writes the edits into job_ first; submitting hands them,
 * with a copy of the job, to RunSubmitFlow inside a BackgroundWork and takes the copy back
 * afterwards. work_ is set for the length of that run. The user interface has to be set
 * beforehand, since without it nothing is saved or sent.
 */
#include "wizard/submit_page.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>

#include "job/job_file.h"
#include "job/names.h"
#include "job/text_numbers.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "res/basic_controls.h"
#include "res/dialog_builder.h"
#include "res/off_thread.h"
#include "res/strings.h"
#include "res/system_text.h"
#include "res/tooltips.h"
#include "server/pending_jobs.h"
#include "server/status.h"
#include "submit/submit.h"
#include "wizard/background_work.h"
#include "wizard/page_setup.h"

namespace varnix {

namespace {

// These bounds serve both the spins' ranges and the check of what was typed, so the two agree.
constexpr int kCopiesMin = 1;
constexpr int kCopiesMax = 10000;
constexpr int kPriorityMin = 0;
constexpr int kPriorityMax = 9;

std::string TextOf(const QWidget* page, int id) {
    return res::ToLocal(res::WindowText(res::Control(page, id)));
}

// A count as its spin allows it: digits only (blanks around them aside), within range.
bool InRange(const QString& text, int lower, int upper) {
    const QString digits = text.trimmed();
    // Nine digits at most keep toInt() from overflowing: 999999999 fits an int, ten digits may
    // not. Leading zeros count too, so 0000000005 is refused.
    if (digits.isEmpty() || digits.size() > 9) return false;
    for (QChar c : digits) {
        // Comparing with the plain digits also refuses signs, decimal points and the digits of
        // other scripts.
        if (c < u'0' || c > u'9') return false;
    }
    const int value = digits.toInt();
    return value >= lower && value <= upper;
}

}  // namespace

CSubmitPage::CSubmitPage(QWidget* parent) : CWizardPage(kPageId, parent) {}

CSubmitPage::~CSubmitPage() = default;

void CSubmitPage::SetWizardButtons(QWidget* next, QWidget* startOver, QWidget* back,
                                   QWidget* options) {
    next_ = next;
    startOver_ = startOver;
    back_ = back;
    options_ = options;
}

bool CSubmitPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    SetTemplateTexts(this);
    res::EnableToolTips(this);
    SetTemplateButtonBitmaps(this);
    if (auto* name = res::ControlAs<QLineEdit>(this, kJobName)) {
        name->setMaxLength(kMaxJobName);
        // A key that does nothing says why.
        connect(name, &QLineEdit::inputRejected, this, [name] {
            QToolTip::showText(
                name->mapToGlobal(QPoint(0, name->height())),
                QStringLiteral("A job name has at most %1 characters.").arg(kMaxJobName), name);
        });
    }
    if (auto* save = res::ControlAs<QPushButton>(this, kSaveButton))
        connect(save, &QPushButton::clicked, this, [this] { SaveJobFile(); });
    if (auto* go = res::ControlAs<QPushButton>(this, kGoButton))
        connect(go, &QPushButton::clicked, this, [this] { OnGo(); });
    if (auto* print = res::ControlAs<QPushButton>(this, kPrintButton))
        connect(print, &QPushButton::clicked, this, [this] { OnPrint(); });
    // The answer is remembered from one submission to the next; only setting up the page clears
    // it.
    offlineAsked_ = false;
    return true;
}

void CSubmitPage::OnPageShown() {
    // A print-only job gets the print button in place of Go, and a hint to match.
    const bool printOnly = job_.JobType == PrintOnly;
    if (QWidget* go = res::Control(this, kGoButton)) go->setVisible(!printOnly);
    if (QWidget* print = res::Control(this, kPrintButton)) print->setVisible(printOnly);
    res::SetTextFromStringTable(printOnly ? 1127 : 1128, res::Control(this, kHint));
    if (auto* spin = res::ControlAs<res::UpDownControl>(this, kCopiesSpin))
        spin->SetRange(kCopiesMin, kCopiesMax);
    if (auto* spin = res::ControlAs<res::UpDownControl>(this, kPrioritySpin))
        spin->SetRange(kPriorityMin, kPriorityMax);
    res::SetWindowText(res::Control(this, kCopies), QString::number(job_.Copies));
    res::SetWindowText(res::Control(this, kPriority), QString::number(job_.Importance));
    std::string name = GetField(job_.JobID);
    // This name is only offered in the field, not written to job_ here. With the counter at 2 it
    // reads Job2.
    if (name.empty()) name = "Job" + std::to_string(jobNameCounter_);
    res::SetWindowText(res::Control(this, kJobName), res::FromSystem(name));
    // Typing replaces the name offered rather than adding to it.
    if (auto* edit = res::ControlAs<QLineEdit>(this, kJobName)) edit->selectAll();
}

std::string CSubmitPage::StatusFilePath() const {
    // The qualifier is needed: a plain StatusFilePath would find this method, which takes no
    // argument.
    return varnix::StatusFilePath(GetField(job_.Server));
}

std::optional<SubmitEdits> CSubmitPage::ReadEdits() {
    if (!ui_) return std::nullopt;
    static constexpr struct {
        int edit, lower, upper;
    } kCounts[] = {{kPriority, kPriorityMin, kPriorityMax}, {kCopies, kCopiesMin, kCopiesMax}};
    // Priority comes before copies and the first refusal ends the loop, so two bad counts give one
    // message, about the priority. Copies of 0 are answered with the range 1 to 10000.
    for (const auto& count : kCounts) {
        auto* edit = res::ControlAs<QLineEdit>(this, count.edit);
        if (!edit || InRange(edit->text(), count.lower, count.upper)) continue;
        // What a spin's buddy says of a number it cannot take; the server would
        // fail the job later, so nothing goes out.
        ui_->Message("Please enter an integer between " + std::to_string(count.lower) + " and " +
                         std::to_string(count.upper) + ".",
                     "Error", platform::Buttons::Ok);
        edit->setFocus();
        edit->selectAll();
        return std::nullopt;
    }
    const std::optional<std::string> jobName = res::ToRecordText(TextOf(this, kJobName), *ui_);
    if (!jobName) return std::nullopt;
    // The counts stay text: TakeEdits turns them into numbers, while Submit passes them on as they
    // are.
    return SubmitEdits{TextOf(this, kCopies), TextOf(this, kPriority), *jobName};
}

bool CSubmitPage::TakeEdits() {
    const std::optional<SubmitEdits> edits = ReadEdits();
    if (!edits) return false;
    job_.Copies = static_cast<std::int32_t>(ReadUnsignedDecimal(edits->copies));
    job_.Importance = static_cast<std::int32_t>(ReadUnsignedDecimal(edits->priority));
    SetField(job_.JobID, edits->jobName);
    return true;
}

bool CSubmitPage::SaveJobFile() {
    if (!ui_ || !TakeEdits()) return false;
    Files none;
    // A page without a file list saves the job with an empty one.
    return varnix::SaveJobFile(job_, files_ ? *files_ : none, *ui_);
}

bool CSubmitPage::OnGo() { return Submit(true); }

bool CSubmitPage::OnPrint() { return Submit(false); }

void CSubmitPage::EnableButtons(bool enable) {
    // The wizard's buttons are held by QPointer, so one destroyed in the meantime reads as null
    // and is skipped, as is a control the page does not have.
    for (QWidget* button : {next_.data(), startOver_.data(), back_.data(), options_.data(),
                            res::Control(this, kSaveButton), res::Control(this, kPrintButton),
                            res::Control(this, kGoButton)}) {
        if (button) button->setEnabled(enable);
    }
}

bool CSubmitPage::Submit(bool disableButtons) {
    // Events are still handled while the work runs, so a second click can arrive here before the
    // first submission has ended. OnPrint does not ask for the buttons to be disabled, which
    // leaves work_ to turn that click away.
    if (!ui_ || work_) return false;
    const std::optional<SubmitEdits> read = ReadEdits();
    if (!read) return false;
    const SubmitEdits& edits = *read;
    // A job without a server is told so, not asked about that server being offline.
    if (const auto noServer = UnsafeShareRootMessage(
            GetField(job_.Server), GetField(job_.ShareFolder), kChooseServerInWindow)) {
        ui_->Message(*noServer, "Error", platform::Buttons::Ok);
        return false;
    }
    const std::optional<std::string> computer =
        computerName_ ? computerName_() : platform::ComputerName();
    platform::Clock& clock = clock_ ? *clock_ : platform::SystemClock();

    // The work has copies of its own: the window goes on repainting meanwhile.
    JobDescription job = job_;
    const Files files = files_ ? *files_ : Files{};
    // Like the job and the files, the flag is a local for the work to use; the member is updated
    // only after Run has returned.
    bool offlineAsked = offlineAsked_;
    bool disabled = false;

    BackgroundWork work(window(), *ui_);
    // Points to a local object, so it has to be cleared again before this method returns.
    work_ = &work;
    // The flow runs off the window's thread, so it gets the interface of the work rather than ui_.
    SubmitContext ctx{work.Ui(), StatusFilePath(), computer, &work.Observer()};
    ctx.pendingJobsPath = PendingJobsPath();
    if (disableButtons) {
        // The flow calls this from its own thread, and widgets may be touched only on the
        // window's, hence the hop. The disabled flag records that it happened: a flow that ends
        // earlier must not enable buttons it never turned off.
        ctx.beforeSubmit = [&] {
            res::OnWindowThread([&] {
                EnableButtons(false);
                disabled = true;
            });
        };
    }
    SubmitOutcome outcome = SubmitOutcome::NotSubmitted;
    work.Run([&] { outcome = RunSubmitFlow(job, files, edits, ctx, offlineAsked, clock); });
    work_ = nullptr;

    // Taken back whatever the outcome, so changes the flow made to its copy stay even when nothing
    // was submitted.
    job_ = job;
    offlineAsked_ = offlineAsked;
    // Only a placed job uses up a number; after a failed or cancelled try the same name is offered
    // again.
    if (outcome != SubmitOutcome::NotSubmitted) ++jobNameCounter_;
    // Called before the buttons come back, so buttons turned off for the submission stay off until
    // showStatus_ returns.
    if (outcome == SubmitOutcome::SubmittedViewStatus && showStatus_) showStatus_(job_);
    if (disabled) EnableButtons(true);
    return outcome != SubmitOutcome::NotSubmitted;
}

}  // namespace varnix
