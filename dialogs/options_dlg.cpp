/*
 * Shows a job's options in a dialog and writes them back into the job when Set is pressed. Create
 * builds the controls once and OnInitDialog fills them from job_, so the job has to be in place
 * before the first exec, open or show. The job type decides which controls are enabled, and OnSet
 * relies on that state again: OptionsNotOffered turns disabled controls into the keys whose stored
 * defaults must stay. A server choice takes another path, through ServerChosen, and is stored at
 * once without waiting for Set.
 */
#include "dialogs/options_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>
#include <utility>

#include "dialogs/search_dlg.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "res/dialog_builder.h"
#include "res/strings.h"
#include "res/system_text.h"
#include "res/tooltips.h"
#include "server/settings.h"

namespace varnix {

namespace {

// The position in the list is the stored BurnSpeed: 0 is "Max", 3 is "40x". Reordering or
// inserting in the middle would change the meaning of values already saved.
const QStringList kBurnSpeeds = {"Max", "52x", "48x", "40x", "32x", "24x",
                                 "16x", "12x", "8x",  "4x",  "2x",  "1x"};
const QStringList kFileSystems = {"Joliet",      "ISO Level 1", "ISO Level 2",
                                  "ISO Level 3", "UDF",         "UDF 201"};

// The check boxes and the options they stand for, in the order Set stores them.
struct CheckOption {
    int id;
    std::int32_t JobOptions::*field;
    const char* key;  // in the settings file
};
// OnSet and OptionsNotOffered both walk this table, but OnInitDialog loads the boxes one by one,
// so a new box needs an entry here and a check call there.
constexpr CheckOption kChecks[] = {
    {COptionsDlg::kDvd, &JobOptions::DVD, "DVD"},
    {COptionsDlg::kCloseDisc, &JobOptions::CloseDisc, "CloseDisc"},
    {COptionsDlg::kDeleteFolder, &JobOptions::DeleteFolder, "DeleteFolder"},
    {COptionsDlg::kRejectNotBlank, &JobOptions::RejectNotBlank, "RejectNotBlank"},
    {COptionsDlg::kVerifyDisc, &JobOptions::VerifyDisc, "VerifyDisc"},
    {COptionsDlg::kSetNow, &JobOptions::SetNow, "SetNow"},
    {COptionsDlg::kMode2, &JobOptions::Mode2, "Mode2"},
    {COptionsDlg::kSessionAtOnce, &JobOptions::SessionAtOnce, "SessionAtOnce"},
    {COptionsDlg::kClientNotify, &JobOptions::ClientNotify, "ClientNotify"},
    {COptionsDlg::kUseMergeFile, &JobOptions::UseMergeFile, "UseMergeFile"},
};

// The typed text in the server's code page, at most `bytes` long.
std::string CutToBytes(const QString& text, int bytes) {
    // Converted before it is cut, because the limit counts bytes, not characters: ten characters
    // of two bytes each fill 20 bytes, so a limit of 16 keeps eight of them.
    std::string cut = platform::ToCodePageReplacing(res::ToLocal(text));
    if (cut.size() > static_cast<std::size_t>(bytes)) cut.resize(static_cast<std::size_t>(bytes));
    return cut;
}

}  // namespace

COptionsDlg::COptionsDlg(const DialogServices& services, QWidget* parent)
    : QDialog(parent), services_(services) {}

COptionsDlg::~COptionsDlg() = default;

QCheckBox* COptionsDlg::Check(int id) const { return res::ControlAs<QCheckBox>(this, id); }
QComboBox* COptionsDlg::List(int id) const { return res::ControlAs<QComboBox>(this, id); }

bool COptionsDlg::Create() {
    if (created_) return true;
    // Set first, so that a setVisible during building does not come back in here.
    created_ = true;
    if (!res::BuildDialog(kTemplate, this)) return false;
    auto onClick = [this](int id, void (COptionsDlg::*handler)()) {
        if (auto* button = res::ControlAs<QPushButton>(this, id))
            connect(button, &QPushButton::clicked, this, handler);
    };
    onClick(kSetButton, &COptionsDlg::OnSet);
    onClick(kCancelButton, &COptionsDlg::reject);
    onClick(kFindServerButton, &COptionsDlg::OnFindServer);
    onClick(kBrowseButton, &COptionsDlg::OnBrowse);
    return OnInitDialog();
}

bool COptionsDlg::OnInitDialog() {
    if (const res::DialogTemplate* dialog = res::TemplateOf(this)) {
        for (const res::ControlDef& control : dialog->controls) {
            if (control.textString)
                res::SetTextFromStringTable(control.textString, res::Control(this, control.id));
        }
        res::SetTextFromStringTable(dialog->captionString, this);
    }
    res::EnableToolTips(this);
    // Screen readers name the fields by the captions beside them.
    constexpr std::pair<int, int> kCaptions[] = {{kVolumeLabel, kVolumeName},
                                                 {kBurnSpeedLabel, kBurnSpeed},
                                                 {kFileSystemLabel, kFileSystem}};
    for (auto [caption, field] : kCaptions) {
        if (auto* label = res::ControlAs<QLabel>(this, caption))
            label->setBuddy(res::Control(this, field));
    }
    ShowServer();

    const JobOptions& options = job_.Options;
    // Any value but 0 shows as checked, and OnSet writes it back as 1: a stored 2 becomes 1.
    auto check = [this](int id, std::int32_t value) {
        if (QCheckBox* box = Check(id)) box->setChecked(value != 0);
    };
    // Disabling is more than looks: OptionsNotOffered reads the enabled state to decide which
    // defaults are left alone.
    auto disable = [this](std::initializer_list<int> ids) {
        for (int id : ids) {
            if (QWidget* control = res::Control(this, id)) control->setEnabled(false);
        }
    };
    auto fill = [this](int id, const QStringList& entries, std::int32_t selected) {
        QComboBox* list = List(id);
        if (!list) return;
        list->clear();
        // Filling an empty list selects its first entry by itself, so the index is set explicitly
        // afterwards. With the 12 speeds, 11 selects "1x", while 12 or -1 selects nothing.
        for (int i = 0; i < entries.size(); ++i) list->insertItem(i, entries[i]);
        // A stored value outside the list leaves it without a selection.
        list->setCurrentIndex(selected >= 0 && selected < entries.size() ? selected : -1);
    };

    // These three apply to every job type, so they are loaded before the branches, and no branch
    // disables them.
    check(kDeleteFolder, options.DeleteFolder);
    check(kClientNotify, options.ClientNotify);
    check(kUseMergeFile, options.UseMergeFile);

    // A job that only prints keeps just the three options above; the early return skips loading
    // the disc settings.
    if (job_.JobType == static_cast<std::int32_t>(JobType::PrintOnly)) {
        disable({kCloseDisc, kVerifyDisc, kVolumeName, kVolumeLabel, kDataImageBox,
                 kFileSystemLabel, kDvd, kSetNow, kMode2, kSessionAtOnce, kBurnSpeed, kFileSystem,
                 kBurnSpeedLabel, kRejectNotBlank});
        return true;
    }
    fill(kBurnSpeed, kBurnSpeeds, options.BurnSpeed);
    check(kRejectNotBlank, options.RejectNotBlank);
    if (job_.JobType == static_cast<std::int32_t>(JobType::Data)) {
        check(kDvd, options.DVD);
        check(kCloseDisc, options.CloseDisc);
        if (auto* volume = res::ControlAs<QLineEdit>(this, kVolumeName))
            volume->setText(res::FromSystem(GetField(options.VolumeName)));
        check(kVerifyDisc, options.VerifyDisc);
        check(kSetNow, options.SetNow);
        check(kMode2, options.Mode2);
        check(kSessionAtOnce, options.SessionAtOnce);
        fill(kFileSystem, kFileSystems, options.FileSystem);
    } else if (job_.JobType == static_cast<std::int32_t>(JobType::Image)) {
        check(kDvd, options.DVD);
        disable({kCloseDisc, kVolumeName, kVolumeLabel, kDataImageBox, kFileSystemLabel, kSetNow,
                 kMode2, kSessionAtOnce, kFileSystem});
    } else {
        // Every remaining job type lands here and keeps the disc closing, burn speed and not-blank
        // choices besides the common ones.
        check(kCloseDisc, options.CloseDisc);
        disable({kVerifyDisc, kDvd, kVolumeName, kVolumeLabel, kDataImageBox, kFileSystemLabel,
                 kSetNow, kMode2, kSessionAtOnce, kFileSystem});
    }
    // The keyboard starts on the first control, not on the default button.
    res::FocusFirstControl(this);
    return true;
}

void COptionsDlg::OnSet() {
    JobOptions& options = job_.Options;
    const auto* volume = res::ControlAs<QLineEdit>(this, kVolumeName);
    SetField(options.VolumeName, CutToBytes(volume ? volume->text() : QString(), kVolumeNameMax));
    for (const CheckOption& check : kChecks) {
        const QCheckBox* box = Check(check.id);
        // The record is packed: its fields may sit unaligned.
        const std::int32_t value = box && box->isChecked() ? 1 : 0;
        std::memcpy(&(options.*check.field), &value, sizeof value);
    }
    // Text typed into a list's edit field that is no entry chooses nothing.
    auto chosen = [this](int id) {
        const QComboBox* list = List(id);
        if (!list) return -1;
        // In an editable list the index can stay on the last entry while the text is changed: with
        // "40x" at index 3 edited to "40", the texts differ and the result is -1.
        const int index = list->currentIndex();
        return index >= 0 && list->currentText() == list->itemText(index) ? index : -1;
    };
    options.FileSystem = chosen(kFileSystem);
    options.BurnSpeed = chosen(kBurnSpeed);
    // An option this job type does not offer says nothing about later jobs of
    // the types that do: their stored default stays.
    if (!SaveOptionDefaults(options, services_.GetSettingsPath(), OptionsNotOffered())) {
        // A failed save only warns: the job already holds the options, so the dialog still closes
        // as accepted.
        services_.GetUi().Message("The options are used for this job, but the settings file " +
                                      platform::ProfileLocalPath(services_.GetSettingsPath()) +
                                      " cannot be written, so new jobs will not start with them.",
                                  "Warning", platform::Buttons::Ok);
    }
    accept();
}

// A control that is absent or disabled counts as not offered. An image job adds CloseDisc, SetNow,
// Mode2, SessionAtOnce and FileSystem, so saving its options leaves those defaults from earlier
// data jobs in place.
std::vector<std::string> COptionsDlg::OptionsNotOffered() const {
    const auto offered = [this](int id) {
        const QWidget* control = res::Control(this, id);
        return control && control->isEnabled();
    };
    std::vector<std::string> keys;
    for (const CheckOption& check : kChecks) {
        if (!offered(check.id)) keys.emplace_back(check.key);
    }
    if (!offered(kFileSystem)) keys.emplace_back("FileSystem");
    if (!offered(kBurnSpeed)) keys.emplace_back("BurnSpeed");
    return keys;
}

void COptionsDlg::OnFindServer() {
    if (const std::optional<std::string> server = RunServerSearch(this, services_))
        ServerChosen(*server);
    ShowServer();
}

void COptionsDlg::OnBrowse() {
    if (const std::optional<std::string> server = PickServerByHand(this, services_))
        ServerChosen(*server);
}

void COptionsDlg::ServerChosen(const std::string& server) {
    SetField(job_.Server, server);
    // The name is read back from the job's field, so the settings get what the job holds rather
    // than the raw argument.
    SaveServerChoice(GetField(job_.Server), services_);
    serverChosen_ = true;
    ShowServer();
}

void COptionsDlg::ShowServer() {
    res::SetWindowText(res::Control(this, kServerName),
                       QString::fromStdString(GetField(job_.Server)));
}

int COptionsDlg::exec() {
    Create();
    return QDialog::exec();
}

void COptionsDlg::open() {
    Create();
    QDialog::open();
}

void COptionsDlg::setVisible(bool visible) {
    // Catches a plain show as well; hiding a dialog that was never shown builds nothing.
    if (visible) Create();
    QDialog::setVisible(visible);
}

}  // namespace varnix
