#pragma once
// TFindFacility ("Find Facility"): picks a facility for a label dialog and
// hands its world code back in the label's gFoundFacility.  The dialog
// puts the code its field holds there before it opens the finder, which
// marks that facility's row in its list (letter case aside), so that OK
// takes it again; Enter does as OK, at the list as at OK, where the window
// opens; Cancel leaves gFoundFacility as it was.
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
