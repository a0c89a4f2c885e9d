#pragma once
// TEditSelvix ("Selvix Maintenance"): builds and orders the pick list on a
// copy of its own and writes the table only on "Save List".
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "client/admin/core/pick_list.h"
#include "client/admin/product_search_group.h"

namespace cv::client {

class TEditSelvix : public QDialog {
    Q_OBJECT
public:
    explicit TEditSelvix(QWidget *parent = nullptr);

    QLineEdit *edtProductCode;
    QPushButton *btnAdd;
    ProductSearchGroup *group;
    QListWidget *lbSearchedProducts, *lbSelvixList;
    QLabel *lblCounterSelected, *lblCounterSelvixList;
    QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4;
    QPushButton *btnSave, *btnCancel;

    // Once, when the window is shown.
    void FormActivate();
    void btnAddClick();
    void btnSearchClick();
    void SpeedButton1Click();  // into the pick list
    void SpeedButton2Click();  // out of it
    void SpeedButton3Click();  // up
    void SpeedButton4Click();  // down
    void btnSaveClick();
    const PickList &pickList() const { return list_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void readList();
    void showPickList(const std::vector<int> &selected = {});
    void showSearched();
    void updateCounters();
    PickList list_;
    SearchedProducts searched_;
    bool activated_ = false;
};

}  // namespace cv::client
