#pragma once
// The special-testing structure builders opened from the expiration dialog:
//   TSpecialTestDS12 ("Special Testing: Red Blood Cell Antigens (012)")
//   TSpecialTestDS14 ("Special Testing: Platelet HLA and Platelet-Specific Antigens (14)")
// Each reads the label when it opens and writes it only on "OK".
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <vector>

#include "client/labels/core/special_testing_builders.h"

namespace cv::client {

class TSpecialTestDS12 : public QDialog {
    Q_OBJECT
public:
    explicit TSpecialTestDS12(QWidget *parent = nullptr);
    // The structure the controls build now.
    std::u16string code() const;
    void btnOKClick();
    void btnUseDefaultClick();
    void cellClicked(int row, int column);

    std::vector<QComboBox *> lists;  // cbRh ... cbeCMV in position order
    QTableWidget *sgPos17_18;
    QPlainTextEdit *memoTestMessage;
    QLabel *lblCharCount;
    QCheckBox *cbBarCode;
    QPushButton *btnUseDefault, *btnRCABuilder, *btnOK, *btnCancel;

private:
    DS12Choice choice() const;
    void listChanged(int list);
    void defaultTextOnChange();
    void showChoice(const DS12Choice &c);
    TStringArray2D pos1718_;
    bool filling_ = false;
};

class TSpecialTestDS14 : public QDialog {
    Q_OBJECT
public:
    explicit TSpecialTestDS14(QWidget *parent = nullptr);
    std::u16string code() const;
    void btnOKClick();

    QComboBox *cbHLAA1, *cbHLAA2, *cbHLAB1, *cbHLAB2;
    std::vector<QComboBox *> results;  // cb1a1b ... cb7a7b, cbIgaCMV
    QPlainTextEdit *memoTestMessage;
    QLabel *lblCharCount;
    QCheckBox *cbBarCode;
    QPushButton *btnOK, *btnCancel;

private:
    TStringArray2D hlaA_, hlaB_;
};

}  // namespace cv::client
