#pragma once
// TProductLookUp ("Find Product"): the operator's product finder.  "OK"
// makes the chosen product the label's product and asks its statement
// questions; the list can be held to the products licensed for a
// facility; it opens the pick list and the product editor.
#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>

#include "client/model/special_statements.h"
#include "client/admin/product_finder.h"

namespace cv::client {

class TProductLookUp : public ProductFinder {
    Q_OBJECT
public:
    explicit TProductLookUp(QWidget *parent = nullptr);

    QComboBox *cbIntendedUse1;
    QCheckBox *cbLicProdFilter;
    QTableWidget *sgFacility;
    QPushButton *btnSelvix, *btnEdit;

    // Once, when the window is shown: statement tables, lists, the current
    // product fetched, intended use, licences, facilities.
    void FormActivate();
    void btnSelvixClick();
    void btnEditClick();
    void cbLicProdFilterClick();
    void sgFacilityClick();

protected:
    void showEvent(QShowEvent *e) override;
    void search() override;
    // The line's product becomes the label's product; its questions asked.
    void choose(int line) override;

private:
    void takeIntendedUse();
    // Filter ticked, a facility row and a category chosen.
    bool licensedFilterApplies() const;
    // The licensed search; false when it found nothing.
    bool licensedProdSearch();
    StatementTables tables_;
    TStringArray2D licenseRows_;
    bool activated_ = false;
};

}  // namespace cv::client
