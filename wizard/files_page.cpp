#include "wizard/files_page.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "res/dialog_builder.h"
#include "res/strings.h"
#include "res/tooltips.h"
#include "wizard/page_setup.h"

namespace varnix {

namespace {
constexpr int kInstruction = 1111;
constexpr int kList = 1062;
constexpr int kImagePath = 1109;
constexpr int kBrowseImage = 1110;
constexpr int kTrackUp = 1174;
constexpr int kTrackDown = 1175;
constexpr int kCounterLabel = 1189;
constexpr int kCounter = 1190;
constexpr int kSizeLabel = 1064;
constexpr int kSize = 1061;

void Show(QWidget* page, std::initializer_list<int> ids, bool show) {
    for (int id : ids) {
        if (QWidget* control = res::Control(page, id)) control->setVisible(show);
    }
}

// Both separators: a job may come from another system.
std::string NamePart(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

CFilesPage::CFilesPage(QWidget* parent) : CWizardPage(kPageId, parent) {}

CFilesPage::~CFilesPage() = default;

bool CFilesPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    SetTemplateTexts(this);
    res::EnableToolTips(this);
    if (auto* list = res::ControlAs<QTreeWidget>(this, kList)) {
        const int width = list->contentsRect().width();
        const int narrow = static_cast<int>(width * 0.2);
        list->setColumnCount(3);
        list->setHeaderLabels(
            {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Complete Path")});
        list->setColumnWidth(0, narrow);
        list->setColumnWidth(1, narrow);
        list->setColumnWidth(2, width - 2 * narrow);
    }
    return true;
}

void CFilesPage::OnPageShown() {
    items_.clear();
    auto* list = res::ControlAs<QTreeWidget>(this, kList);
    if (list) list->clear();

    if (job_.JobType == Image) {
        Show(this, {kSize, kSizeLabel, kBrowseImage, kImagePath}, true);
        Show(this, {kList, kTrackUp, kTrackDown}, false);
        res::SetWindowText(res::Control(this, kImagePath),
                           QString::fromStdString(GetField(job_.ImageFile)));
        res::SetTextFromStringTable(1136, res::Control(this, kInstruction));
        EnableNext(job_.ImageFile[0] != '\0');
    } else if (job_.JobType == Audio) {
        Show(this, {kTrackUp, kTrackDown, kList}, true);
        Show(this, {kBrowseImage, kImagePath, kSize, kSizeLabel}, false);
        for (int id : {kTrackUp, kTrackDown}) {
            if (QWidget* button = res::Control(this, id)) button->setEnabled(false);
        }
        res::SetTextFromStringTable(1138, res::Control(this, kInstruction));
    } else {
        Show(this, {kTrackUp, kTrackDown, kBrowseImage, kImagePath}, false);
        Show(this, {kList, kSizeLabel, kSize}, true);
        res::SetTextFromStringTable(1137, res::Control(this, kInstruction));
    }
    res::SetTextFromStringTable(job_.JobType == Audio ? 107 : 106,
                                res::Control(this, kCounterLabel));

    if (job_.JobType != Image) {
        if (job_.FileCount != 0 && files_) {
            for (const std::string& path : *files_) AddRow(path);
        }
        EnableNext(!items_.empty());
    }
    res::SetWindowText(res::Control(this, kCounter), QString::number(items_.size()));
}

void CFilesPage::AddRow(const std::string& path) {
    items_.push_back(path);
    if (auto* list = res::ControlAs<QTreeWidget>(this, kList)) {
        auto* row = new QTreeWidgetItem(list);
        row->setText(0, QString::fromStdString(NamePart(path)));
        row->setText(2, QString::fromStdString(path));
    }
}

void CFilesPage::SaveToJob(Files& files) {
    job_.FileCount = static_cast<std::int32_t>(items_.size());
    if (job_.JobType == Image) {
        SetField(job_.ImageFile, res::WindowText(res::Control(this, kImagePath)).toStdString());
        return;
    }
    files.insert(files.end(), items_.begin(), items_.end());
}

void CFilesPage::ReleaseImageList() {}

void CFilesPage::EnableNext(bool enable) {
    if (next_) next_->setEnabled(enable);
}

}  // namespace varnix
