#pragma once
// TProductEdit ("Product Maintenance"): fetches, edits on three pages,
// previews, saves and deletes product records.  The rules live in
// core/product_editor.h; this window shows a ProductForm and reads it back.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <array>

#include "client/admin/core/product_editor.h"
#include "client/admin/product_search_group.h"

namespace cv::client {

class TProductEdit : public QDialog {
    Q_OBJECT
public:
    explicit TProductEdit(QWidget *parent = nullptr);

    QPushButton *btnSearch;
    QLineEdit *edtNewProd;
    QTabWidget *pcProdEdit;
    // Page 1.
    ProductSearchGroup *group;
    // Page 2.
    QLineEdit *edtProdDesc, *edtProdMod, *edtProdName, *edtAddSolution, *edtPeriod;
    QPlainTextEdit *rchEdtAttributes, *memoAddInfo, *memoTestMsg;
    QComboBox *cbIntendedUse2, *cbUnit;
    QButtonGroup *RadioGroup1;
    // Page 3, one per volume group.
    std::array<QWidget *, kVolumeGroups> panels{};
    std::array<QComboBox *, kVolumeGroups> cbUnknownCode{};
    std::array<QLineEdit *, kVolumeGroups> edtRequestPrompt{}, edtLow{}, edtHigh{};
    QPushButton *btnPreview, *btnClearAll, *btnSave, *btnDelete, *btnExit;

    // Once, when the window is shown: lists, the label's product, Load.
    void FormActivate();
    // gFoundProductCode fetched and shown (nothing when it is empty).
    void Load();
    // Leaving the code edit: its text becomes gFoundProductCode, then Load.
    void edtNewProdExit();
    void btnSaveClick();
    void btnDeleteClick();
    void btnClearAllClick();
    void btnSearchClick();
    void btnPreviewClick();
    void btnExitClick();

    // What the controls show, and showing a form on them.
    ProductForm form() const;
    void showForm(const ProductForm &form);
    const EditorLists &lists() const { return lists_; }

protected:
    void showEvent(QShowEvent *e) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildLabelPage();
    QWidget *buildVolumePage();
    QWidget *textWidget(int which) const;
    // A text or range check on leaving a control; false keeps the focus there.
    bool checkLeaving(QObject *watched);
    void showPanels();
    EditorLists lists_;
    bool activated_ = false;
};

}  // namespace cv::client
