#pragma once
// TPrinterPortConfiguration: lists the 64 printer ports of the print server
// and adds, changes and deletes them ("SPT", offsets "SXY").  The grid
// always shows the server's state after an operation.
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <functional>

#include "client/admin/core/port_rules.h"

namespace cv::client {

class TPrinterPortConfiguration : public QDialog {
    Q_OBJECT
public:
    explicit TPrinterPortConfiguration(QWidget *parent = nullptr);

    // Loads the lists, reads the ports and offsets and resets the editors;
    // runs once per opening (when first shown).
    void FormActivate();
    void btnAddUpdateClick();
    void btnClearClick();
    void btnDeleteClick();
    void btnExitClick();
    // A click into the grid (and the refresh after "Delete").
    void sgPrinterPortsClick();
    void cbPortNumbersChange();

    QTableWidget *sgPrinterPorts;
    QComboBox *cbPortNumbers, *cbPrinterModels, *cbLabelForms;
    QLineEdit *edtPortInterface, *edtPortDescription, *edtXOffset, *edtYOffset;
    QButtonGroup *rgBaudRate, *rgCOMCRC;  // COM CRC: id 0 "Yes", id 1 "No"
    QPushButton *btnAddUpdate, *btnClear, *btnDelete, *btnExit;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void connectHandlers();
    ports::PortEntry entry() const;
    void showEntry(const ports::PortEntry &e);
    void resetEditors(bool clearSelection);
    // The editors from the current grid row (the first when none is current).
    void refreshFromGrid();
    void reloadGrid();
    void selectPortRow(const QString &portText);
    void focusOn(ports::PortField field);

    QWidget *baudBox_;
    ports::PortLists lists_;
    TStringArray2D portList_, offsetList_;
    int defaultBaud_ = -1;
    bool activated_ = false;
};

// Runs after the port window closes, wherever it was opened from; the main
// window puts its printer list refresh here.
void setPortConfigurationClosedHandler(std::function<void()> handler);
void portConfigurationClosed();

}  // namespace cv::client
