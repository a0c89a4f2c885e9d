#pragma once
// "ABO-Rh": the blood group of the label, its intended use and the optional
// phenotype results.  The lists come from the client's lookup files (read
// again at each opening, which also renews the session's copies); OK writes
// the blood-group values of the label, Cancel nothing.
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>

namespace cv::client {

class TAboRh : public QDialog {
    Q_OBJECT
public:
    explicit TAboRh(QWidget *parent = nullptr);
    // Fills and preselects the lists; runs once per opening.
    void FormActivate();
    void btnOKClick();

    QComboBox *cbABORhGroups, *cbIntendedUse;
    // The result lists offer their items only: a typed text would have no
    // index to send.
    QComboBox *cbK, *cbC, *cbE, *cbMilt;
    QGroupBox *grpPhenotype;
    QPushButton *btnOK, *btnCancel;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // A result list changed by the operator: Kell, C/c and E/e exclude
    // Miltenberger and the other way round.
    void resultChanged(QComboBox *changed);
    bool activated_ = false;
};

}  // namespace cv::client
