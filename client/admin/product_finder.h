#pragma once
// What the two product finders share: the search group, the product list
// and the rows behind it, the fetch by code when the code edit is left, the
// plain search and "Clear".
#include <QDialog>
#include <QListWidget>
#include <QPushButton>

#include "client/admin/product_search_group.h"
#include "client/link/containers.h"

namespace cv::client {

class ProductFinder : public QDialog {
    Q_OBJECT
public:
    explicit ProductFinder(QWidget *parent);

    ProductSearchGroup *group;
    QListWidget *lbProducts;
    QPushButton *btnOK, *btnCancel;

    // The rows behind the list: product records, or the error row of the
    // last failed request (shown as the list's only line).
    const TStringArray2D &resultRows() const { return rows_; }

    // Leaving the code edit: the code's record, shown as the only line and
    // on the search group.  An empty code is fetched (and its error shown)
    // only with showEmptyError.
    void fetchByCode(bool showEmptyError, bool focusBackOnError);
    void btnSearchClick();
    void btnClearClick();
    // "OK": the chosen line; a double click: the selected line.
    void btnOKClick();
    void lbProductsDblClick();
    // The chosen line: the selected one, or the only line (then selected).
    int chosenLine();

protected:
    // What each finder does with the line chosen (-1: none).
    virtual void choose(int line) = 0;
    // "Search": the plain search; the product finder adds the licensed one.
    virtual void search() { plainSearch(); }
    void plainSearch();
    void showRows(TStringArray2D rows);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TStringArray2D rows_;
};

}  // namespace cv::client
