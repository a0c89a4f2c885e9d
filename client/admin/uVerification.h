#pragma once
// The verification window ("Verification"): scans of printed labels decoded
// into the scanned record, saved as rows of the shared table
// "Verification", listed, printed as the report "Verification" and removed
// once the operator says the report printed.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "client/model/verification.h"
#include "client/admin/core/verification_table.h"

namespace cv::client {

// "Intended Use": the intended uses of the pending offset.
class TDonationTypePromptVerification : public QDialog {
    Q_OBJECT
public:
    TDonationTypePromptVerification(QWidget *parent, VerificationState &state, const TStringArray2D &donationTypes);
    void btnOKClick();
    QComboBox *cbIntendedUse;
    QPushButton *btnOK;

private:
    VerificationState &state_;
    const TStringArray2D &donationTypes_;
};

class TVerification : public QDialog {
    Q_OBJECT
public:
    explicit TVerification(QWidget *parent);
    ~TVerification() override;

    QLineEdit *edtScan;
    QPushButton *btnEnter, *btnSave, *btnClear, *btnPrint, *btnExit;
    QRadioButton *rbScanMode, *rbViewMode;
    QCheckBox *promptDonationType, *intededUseResolvedonPC;
    QPlainTextEdit *memoFields, *memoData;
    QTableWidget *sgVerificationTable;

    void btnEnterClick();
    void btnSaveClick();
    void btnPrintClick();
    // The saved rows as listed (sorted by Index); empty when none.
    const TStringArray2D &rows() const { return rows_; }
    const ScannedInfo &scanned() const { return state_.info; }

private:
    class Ports;
    // Reads the table; false (after one error box) when the read failed.
    bool loadRows();
    void refreshGrid();
    void refresh();
    void scanMode();
    void viewRow(int gridRow);

    VerificationState state_;
    TStringArray2D rows_, facilities_;
    bool readFailed_ = false;
};

}  // namespace cv::client
