#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "dialogs/dialog_services.h"

namespace varnix {

// "Searching for Varnix Servers": shown, not modal, while a server search and
// the choice after it run. No buttons, no commands.
class CSearchDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kTemplate = 131;
    static constexpr int kSearchingText = 1149;
    static constexpr int kPatienceText = 1150;

    explicit CSearchDlg(QWidget* parent = nullptr);
    ~CSearchDlg() override;

    // Builds the controls and puts on the texts, once.
    bool Create();
    // Shows the window and paints it at once.
    void ShowNow();

    void setVisible(bool visible) override;
    // Escape and the close box: nothing; the search closes the window.
    void reject() override {}

  private:
    bool created_ = false;
};

// The server search: the search window, then the list of the machines that
// offer the job share. The server chosen ("Unknown" when Select was pressed
// without a row), or nothing when the list was cancelled. Storing it is the
// caller's business.
std::optional<std::string> RunServerSearch(QWidget* parent, const DialogServices& services);

// The pick by hand: every machine of the network; the one chosen counts only
// when it has a status file, otherwise the user is told so and nothing is chosen.
std::optional<std::string> PickServerByHand(QWidget* parent, const DialogServices& services);

// Makes server the current one of the settings file. When the file cannot be
// written the user is told that the choice holds only until the program ends.
void SaveServerChoice(const std::string& server, const DialogServices& services);

}  // namespace varnix
