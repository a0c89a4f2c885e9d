#pragma once
// TSelvix ("Selvix"): the operator picks the label's product from the pick
// list.  "Select" makes it the label's product, asks its statement
// questions and hands its code back in gSelvixProductCode.
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>

#include "client/admin/core/pick_list.h"

namespace cv::client {

class TSelvix : public QDialog {
    Q_OBJECT
public:
    explicit TSelvix(QWidget *parent = nullptr);

    QComboBox *cbIntendedUse1;
    QListWidget *lbSelvixList;
    QPushButton *btnEditList, *btnSelect, *btnCancel;

    // Once, when the window is shown.
    void FormActivate();
    void btnEditListClick();
    void btnSelectClick();
    void lbSelvixListDblClick();
    const PickList &pickList() const { return list_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void readList();
    void select(int line);
    PickList list_;
    bool activated_ = false;
};

}  // namespace cv::client
