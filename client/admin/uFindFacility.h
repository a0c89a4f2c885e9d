#pragma once
// TFindFacility ("Find Facility"): picks a facility for a label dialog and
// hands its world code back in the label's gFoundFacility.
#include <QDialog>
#include <QPushButton>
#include <QTableWidget>

namespace cv::client {

class TFindFacility : public QDialog {
    Q_OBJECT
public:
    explicit TFindFacility(QWidget *parent = nullptr);

    QTableWidget *sgFacility;
    QPushButton *btnOK, *btnCancel, *btnFacilityMaintenance;

    // Every time the window is shown and after maintenance closes.
    void FormActivate();
    void btnOKClick();
    void btnFacilityMaintenanceClick();

protected:
    void showEvent(QShowEvent *e) override;
};

}  // namespace cv::client
