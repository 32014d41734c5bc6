/*
 * Turns requests for messages and file choices into modal Qt dialogs and brings the answers back
 * as enum values and strings in the local encoding. Both message calls end in Show, which picks
 * the icon, sets up the buttons, runs the box and translates the button pressed. The file calls
 * translate the filter with ToQtFilter and report a cancelled dialog as no value or an empty list.
 * The parent is looked up anew for each dialog, because the topmost window may have changed since
 * the last one. An "Error" message can be followed by the password dialog when an SMB share
 * refused access.
 */
#include "dialogs/qt_user_interface.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "dialogs/smb_password_dlg.h"
#include "res/strings.h"
#include "res/system_text.h"
#include "share/smb/smb.h"

namespace varnix {

namespace {

using platform::Answer;
using platform::Buttons;

using res::FromSystem;
using res::ToLocal;

// The order of the tests counts: the caption wins over the buttons, so an "Error" with Yes/No
// still gets the stop sign. Captions are compared exactly, case included; a reworded caption falls
// through to the later tests.
QMessageBox::Icon IconFor(const QString& caption, Buttons buttons) {
    if (caption == QLatin1String("Error")) return QMessageBox::Critical;
    // A message under the program's own title is a warning (a link that would not open).
    if (caption == QLatin1String("Warning") || caption == QLatin1String("Not a Varnix Server") ||
        caption == res::ApplicationTitle()) {
        return QMessageBox::Warning;
    }
    // OkCancel does not count as a question here: unless the caption decides otherwise, such a box
    // gets the information icon.
    if (caption == QLatin1String("Alert") || buttons == Buttons::YesNo ||
        buttons == Buttons::YesNoCancel) {
        return QMessageBox::Question;
    }
    return QMessageBox::Information;
}

}  // namespace

// The owner is only watched, not owned: the caller or its Qt parent deletes it.
QtUserInterface::QtUserInterface(QWidget* owner) : owner_(owner) {}

void QtUserInterface::SetOwner(QWidget* owner) { owner_ = owner; }

QWidget* QtUserInterface::Parent() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    // owner_ is a QPointer and turns null when its widget is destroyed, so an owner already gone
    // falls through to the searches below. window() climbs from a page or control to the top-level
    // window around it.
    if (owner_) return owner_->window();
    // Without an owner, the window the user works in; on Wayland nothing may be
    // active (the compositor tells the focus late), so any shown main window.
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Splash screens, tooltips and popups are passed over because they soon go away, and a box
        // hanging on one of them would go with it.
        if (top->isVisible() && !top->parentWidget() && top->windowType() != Qt::SplashScreen &&
            top->windowType() != Qt::ToolTip && top->windowType() != Qt::Popup) {
            return top;
        }
    }
    return nullptr;
}

Answer QtUserInterface::Message(const std::string& text, const std::string& caption,
                                Buttons buttons) {
    return Show(text, caption, buttons, false);
}

Answer QtUserInterface::AskDefaultNo(const std::string& text, const std::string& caption) {
    return Show(text, caption, Buttons::YesNo, true);
}

Answer QtUserInterface::Show(const std::string& text, const std::string& caption, Buttons buttons,
                             bool defaultNo) {
    // An empty caption becomes the program's title before IconFor sees it, so a message without a
    // caption shows the warning icon, even with Yes/No buttons.
    const QString title = caption.empty() ? res::ApplicationTitle() : FromSystem(caption);
    // A share reached over SMB that refused access says why, and the user may
    // give a user name and password for the next try.
    const std::string problem = caption == "Error" ? platform::SmbAccessProblem() : std::string();
    QMessageBox box(
        IconFor(title, buttons), title,
        FromSystem(text) + (problem.empty() ? QString() : "\n" + QString::fromStdString(problem)),
        QMessageBox::NoButton, Parent());
    // Messages carry paths and server texts; as plain text, a "<" or "&" in them is shown and not
    // taken for markup.
    box.setTextFormat(Qt::PlainText);
    // Kept in a variable as well as in the box, since it also serves as the answer when no button
    // was clicked.
    QMessageBox::StandardButton escape = QMessageBox::NoButton;
    switch (buttons) {
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            box.setDefaultButton(QMessageBox::Ok);
            escape = QMessageBox::Ok;
            break;
        case Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            escape = QMessageBox::Cancel;
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            // Enter takes the default button. For AskDefaultNo that is No, so a hasty Enter does
            // not agree to the question.
            box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
            escape = QMessageBox::No;
            break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Yes);
            escape = QMessageBox::Cancel;
            break;
    }
    box.setEscapeButton(escape);
    box.exec();
    // A question for the share cancelled before is not asked again in this run.
    if (!problem.empty() && platform::SmbAccessProblemAsksPassword() &&
        !platform::SmbPasswordDeclined(platform::SmbAccessProblemShare()))
        SmbPasswordDialog::AskAndKeep(QString::fromStdString(problem), Parent());
    // The box still exists after its exec, so its button can be read once the password dialog is
    // done. The outcome of that dialog does not change the answer; what was typed there can only
    // help a later try.
    QAbstractButton* clicked = box.clickedButton();
    QMessageBox::StandardButton answer = clicked ? box.standardButton(clicked) : escape;
    switch (answer) {
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            break;
    }
    // Reached only when the button is none of the four above, as when standardButton gives
    // NoButton; the escape choice then answers.
    switch (escape) {
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

// Worked example: "Logs (*.log)|*.log|All|*.*||" splits into six parts, the two empty ones at the
// end are dropped, and the result is "Logs (*.log);;All (*)".
QString QtUserInterface::ToQtFilter(const std::string& filter) {
    QStringList parts = FromSystem(filter).split(QLatin1Char('|'));
    while (!parts.isEmpty() && parts.back().isEmpty()) parts.removeLast();
    QStringList filters;
    // Parts are taken in pairs. A last description without a pattern matches everything: "Logs"
    // alone becomes "Logs (*)".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString pattern = i + 1 < parts.size() ? parts[i + 1].trimmed() : QStringLiteral("*");
        QStringList patterns = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            // To Qt "*.*" would demand a dot in the name, so files without an extension would be
            // missing. The change also means that "All (*.*)|*.*" no longer ends with its own
            // brackets and comes out as "All (*.*) (*)".
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        }
        const QString joined = patterns.join(QLatin1Char(' '));
        const QString bracketed = QLatin1Char('(') + joined + QLatin1Char(')');
        // Qt takes the patterns from the last brackets, so a description such as
        // "Image Files (.gi or .iso)" still needs the real ones after it.
        if (description.endsWith(bracketed)) {
            filters << description;
        } else if (description.isEmpty()) {
            filters << bracketed;
        } else {
            filters << description + QLatin1Char(' ') + bracketed;
        }
    }
    return filters.join(QStringLiteral(";;"));
}

std::optional<std::string> QtUserInterface::OpenFileName(const std::string& title,
                                                         const std::string& filter) {
    const QString path =
        QFileDialog::getOpenFileName(Parent(), FromSystem(title), QString(), ToQtFilter(filter));
    if (path.isEmpty()) return std::nullopt;
    return ToLocal(path);
}

std::optional<std::string> QtUserInterface::OpenFileNameAt(const std::string& title,
                                                           const std::string& filter,
                                                           const std::string& initialPath) {
    // initialPath may name a folder or a file; for a file, Qt opens its folder and selects it.
    const QString path = QFileDialog::getOpenFileName(Parent(), FromSystem(title),
                                                      FromSystem(initialPath), ToQtFilter(filter));
    if (path.isEmpty()) return std::nullopt;
    return ToLocal(path);
}

std::vector<std::string> QtUserInterface::OpenFileNames(const std::string& title,
                                                        const std::string& filter) {
    std::vector<std::string> result;
    const QStringList paths =
        QFileDialog::getOpenFileNames(Parent(), FromSystem(title), QString(), ToQtFilter(filter));
    for (const QString& path : paths) result.push_back(ToLocal(path));
    return result;
}

std::optional<std::string> QtUserInterface::SaveFileName(const std::string& initialName,
                                                         const std::string& filter) {
    // The filter the user picked is not read back (the nullptr), so the caller can tell the wanted
    // file type only from the name returned.
    const QString path = QFileDialog::getSaveFileName(Parent(), QStringLiteral("Save As"),
                                                      FromSystem(initialName), ToQtFilter(filter),
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) return std::nullopt;
    return ToLocal(path);
}

std::optional<std::string> QtUserInterface::ChooseFolder(const std::string& title) {
    const QString path = QFileDialog::getExistingDirectory(Parent(), FromSystem(title));
    if (path.isEmpty()) return std::nullopt;
    return ToLocal(path);
}

}  // namespace varnix
