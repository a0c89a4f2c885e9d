#pragma once
// Special testing with N-codes and free test messages:
//   TSpecialTestNCodes ("N Code Selvix")  picks an N-code and its label text
//   TNCodeEdit ("NCode Edit")             keeps each N-code's label text
//   TSpecialTestGen ("Special Test Message (No Bar Code)")  a free message
//   TTestMessage ("TestMessage")          the message of a scanned test
// Each reads the label when it opens and writes it only when confirmed.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "client/link/containers.h"

namespace cv::client {

class TNCodeEdit : public QDialog {
    Q_OBJECT
public:
    explicit TNCodeEdit(QWidget *parent);
    void btnUpdateClick();
    void btnClearClick();
    // Shows a grid row in the edits.
    void showRow(int row);

    QTableWidget *sgNCodes;
    QLineEdit *edtNCode;
    QLineEdit *edtDescription;
    QLineEdit *memoLongText;
    QLineEdit *memoShortText;  // hidden, disabled
    QPushButton *btnUpdate, *btnClear, *btnExit;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void activate();
    void fill(const TStringArray2D &spcTst, std::u16string_view select);
    TStringArray2D nCodes_;  // the list read when the editor opened
    bool activated_ = false;
};

class TSpecialTestNCodes : public QDialog {
    Q_OBJECT
public:
    explicit TSpecialTestNCodes(QWidget *parent);
    void btnEditClick();
    void btnOKClick();

    QTableWidget *sgNCodes;
    QCheckBox *chkBxBarCode;
    QPushButton *btnEdit, *btnOK, *btnCancel;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void activate();
    // Reads both tables; false (after the error box) when the code list
    // failed, and the rows shown stay.
    bool read();
    void fill();
    void selectScannedCode();
    TStringArray2D nCodes_, spcTst_, rows_;
    bool activated_ = false;
};

class TSpecialTestGen : public QDialog {
    Q_OBJECT
public:
    explicit TSpecialTestGen(QWidget *parent);
    void btnOKClick();

    QPlainTextEdit *memoTestMessage;
    QLabel *lblCharCount;
    QPushButton *btnOK, *btnCancel;
};

class TTestMessage : public QDialog {
    Q_OBJECT
public:
    explicit TTestMessage(QWidget *parent);
    void btnOKClick();
    void btnCancelClick();

    QLineEdit *edtTestMessage;
    QLabel *lblCharCount;
    QPushButton *btnOK, *btnCancel;

private:
    QString shown_;  // the text before the last keystroke
};

}  // namespace cv::client
