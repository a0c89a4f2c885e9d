#pragma once
// TlicensedProducts ("Licensed Products by Facility"): the products each
// facility is licensed to label, added by code or from a search and removed.
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "client/admin/product_search_group.h"
#include "client/link/containers.h"

namespace cv::client {

class TlicensedProducts : public QDialog {
    Q_OBJECT
public:
    explicit TlicensedProducts(QWidget *parent = nullptr);

    QTableWidget *sgFacility;
    QLineEdit *edtWorldCode, *edtProductCode;
    ProductSearchGroup *group;
    QListWidget *lbMatched, *lbLicensed;
    QPushButton *btnAddCode, *btnAddMatched, *btnDelete, *btnExit;

    void FormActivate();
    void chooseFacility(int row);
    void btnSearchClick();
    void btnAddCodeClick();
    void btnAddMatchedClick();
    void btnDeleteClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The licences of the chosen facility shown again, the search run again.
    void showFacility();
    void runSearch();
    void reread();
    TStringArray2D licences_;
    std::u16string key_;
    bool activated_ = false;
};

}  // namespace cv::client
