#pragma once

#include <QDialog>
#include <cstddef>
#include <string>

#include "dialogs/dialog_services.h"
#include "server/discovery.h"

class QLabel;
class QTreeWidget;

namespace varnix {

// Lists machines and returns the one the user selects: in the server search
// only machines that offer the job share, with their status and drive space;
// in the plain list every machine of the network.
class CServerListDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kTemplate = 130;
    static constexpr int kSelectButton = 1026;
    static constexpr int kCancelButton = 2;
    static constexpr int kLabel = 1148;
    static constexpr int kList = 1063;
    static constexpr std::size_t kTableCapacity = 32;

    explicit CServerListDlg(const DialogServices& services, QWidget* parent = nullptr);
    ~CServerListDlg() override;

    // 1: server search, 0: plain list. Set before the dialog runs.
    int ProbeServers = 1;

    // Builds the controls and fills the list, once; running or showing the
    // dialog does it first by itself. The search blocks until it has finished.
    bool Create();

    // "\\NAME", or "Unknown" when nothing was chosen. Meaningful after an OK end.
    const std::string& Result() const { return result_; }
    // The servers the search found, in list order.
    const ServerSearch& ServerTable() const { return table_; }
    QTreeWidget* List() const { return list_; }
    // Over an empty list: where machines and servers were looked for; nullptr
    // while the list has rows.
    QLabel* EmptyNote() const { return emptyNote_; }

    // "Select": ends with OK.
    void OnSelect();

    int exec() override;
    void open() override;
    void setVisible(bool visible) override;
    // "Cancel", Escape and the close box.
    void reject() override;

  protected:
    virtual bool OnInitDialog();

  private:
    void FillWithServers();
    void FillWithMachines();
    // A first row chosen, or a note on an empty list; "Select" only with a row.
    void AfterFill();
    void UpdateSelect();

    DialogServices services_;
    QTreeWidget* list_ = nullptr;
    QLabel* emptyNote_ = nullptr;
    std::string result_;
    ServerSearch table_;
    bool created_ = false;
};

}  // namespace varnix
