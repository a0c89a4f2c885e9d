#pragma once
// TProductLookUpEdit ("Product Look Up"): the product editor's search.  It
// only hands the chosen code back in gFoundProductCode.
#include "client/admin/product_finder.h"

namespace cv::client {

class TProductLookUpEdit : public ProductFinder {
    Q_OBJECT
public:
    explicit TProductLookUpEdit(QWidget *parent = nullptr);
    // Once, when the window is shown: the lists, the focus on the category.
    void FormActivate();

protected:
    void showEvent(QShowEvent *e) override;
    // gFoundProductCode := the line's code, when the line is a product.
    void choose(int line) override;

private:
    bool activated_ = false;
};

}  // namespace cv::client
