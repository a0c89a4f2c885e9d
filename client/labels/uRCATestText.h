#pragma once
// The red-cell-antigen default test text's maintenance windows:
//   TRCATestTextBuilder ("Red Cell Antigen Default Test Message Maintenance")
//       the other name and the four fragment texts of each row
//   TRCATestTextPrintOrderSettings ("Red Cell Antigen Default Test Message
//       Print Order and Settings")  print order, separator, print switch
#include <QButtonGroup>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "client/labels/core/rca_test_text_tables.h"

namespace cv::client {

class TRCATestTextPrintOrderSettings : public QDialog {
    Q_OBJECT
public:
    explicit TRCATestTextPrintOrderSettings(QWidget *parent = nullptr);
    void dragRow(int from, int to);
    void btnSaveClick();
    void btnResetClick();

    QTableWidget *sgTestText;
    QRadioButton *rbPrint, *rbDoNotPrint;
    QLineEdit *edtSeparatorCharacters;
    QPushButton *btnSave, *btnReset, *btnExit;
    PrintOrderModel model;

private:
    void fill();
    void showSettings();
    bool showing_ = false;
};

class TRCATestTextBuilder : public QDialog {
    Q_OBJECT
public:
    explicit TRCATestTextBuilder(QWidget *parent = nullptr);
    void selectRow(int row);
    void btnSearchClick();
    void btnClearClick();
    void btnSaveClick();
    void btnChangeOrderClick();
    void reject() override;  // "Exit" and the frame's close ask first

    QTableWidget *sgTestText;
    QRadioButton *rbAlphabetical, *rbPrintOrder, *rbDS12;
    QLineEdit *edtSearch;
    QPushButton *btnSearch, *Button1;
    QLineEdit *edtName, *edtAlsoKnownAs, *edtPositive, *edtNegative, *edtNT, *edtNI;
    QPushButton *btnChangeOrder, *btnSave, *btnExit;
    TestTextModel model;

private:
    void connectControls();
    void fill();
    void emptyEdits();
    void textTyped(int column, const QString &text);
    bool askLoses(const char *text);
    QLineEdit *editOf(int column) const;
    bool filling_ = false;
    bool stored_ = false;  // rows saved during this opening
};

}  // namespace cv::client
