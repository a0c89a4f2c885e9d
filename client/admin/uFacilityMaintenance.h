#pragma once
// TFacilityMaintenance ("Facility Maintenance"): lists, adds, changes and
// deletes the rows of the "Facility" table.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <array>

#include "client/admin/core/facilities.h"

namespace cv::client {

class TFacilityMaintenance : public QDialog {
    Q_OBJECT
public:
    explicit TFacilityMaintenance(QWidget *parent = nullptr);

    QTableWidget *sgFacility;
    // In column order: world code, name, city, holder, holder city,
    // registration number, licence number.
    std::array<QLineEdit *, kFacilityColumnCount> edits;
    QPushButton *btnAddUpdate, *btnDelete, *btnClear, *btnExit;

    void FormActivate();
    void sgFacilityClick(int row);
    void btnAddUpdateClick();
    void btnDeleteClick();
    void btnClearClick();
    FacilityFields fields() const;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Reads the facilities again and shows them; the error box on failure.
    void reread();
    bool activated_ = false;
};

}  // namespace cv::client
