/*
 * Shows the facility finder, which lets the operator choose a facility from the grid and returns
 * it through the label's gFoundFacility. Each show, and each return from Facility Maintenance,
 * calls FormActivate. It reads the table again, shows the maintenance button only when the right
 * is allowed, and marks the row matching the held code. OK and a double click store the marked
 * row's code and accept; with no row marked, they accept and leave the code unchanged.
 */
#include "client/admin/uFindFacility.h"

#include <QBoxLayout>

#include "client/admin/facility_grid.h"
#include "client/admin/form_widgets.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/opener.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "client/model/rights.h"

namespace cv::client {
namespace {
constexpr int kFinderRows = 14;
// The right looked up in gMenuSet to decide whether the maintenance button is shown.
constexpr int kFacilityMaintenanceRight = 9;
}  // namespace

TFindFacility::TFindFacility(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FindFacility"));
    setWindowTitle(QStringLiteral("Find Facility"));
    resize(900, 480);
    sgFacility = facilityGrid(this, "sgFacility");
    btnOK = namedButton(this, "btnOK", QStringLiteral("OK"));
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("Cancel"));
    btnFacilityMaintenance = namedButton(this, "btnFacilityMaintenance", QStringLiteral("Facility Maintenance"));
    // Enter takes the marked row, from the list or from OK, where the
    // window opens; at another button it presses that button.
    btnOK->setDefault(true);
    for (QPushButton *b : {btnOK, btnCancel, btnFacilityMaintenance}) b->setAutoDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnFacilityMaintenance);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *page = new QVBoxLayout(this);
    page->addWidget(sgFacility, 1);
    page->addLayout(buttons);
    connect(sgFacility, &QTableWidget::cellClicked, this, [] { restartIdleTimer(); });
    connect(sgFacility, &QTableWidget::cellDoubleClicked, this, &TFindFacility::btnOKClick);
    connect(btnOK, &QPushButton::clicked, this, &TFindFacility::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        reject();
    });
    connect(btnFacilityMaintenance, &QPushButton::clicked, this, &TFindFacility::btnFacilityMaintenanceClick);
}

void TFindFacility::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    FormActivate();
}

// There is no first-show flag here, so rows changed in maintenance appear as soon as the finder is
// shown again.
void TFindFacility::FormActivate() {
    // A failed read leaves the grid empty; the finder has nothing to offer.
    fillFacilityGrid(sgFacility, readFacilities(), kFinderRows);
    btnFacilityMaintenance->setVisible(rightAllowed(gMenuSet, kFacilityMaintenanceRight));
    // Selection and current item are cleared first, so when no row matches the held code, OK
    // accepts without changing it.
    sgFacility->clearSelection();
    sgFacility->setCurrentItem(nullptr);
    const QString typed = qs(clientContext().label.gFoundFacility);
    for (int row = 0; !typed.isEmpty() && row < sgFacility->rowCount(); ++row)
        if (facilityCell(sgFacility, row, 0).compare(typed, Qt::CaseInsensitive) == 0) {
            sgFacility->selectRow(row);
            sgFacility->scrollToItem(sgFacility->item(row, 0));
            break;
        }
    btnOK->setFocus();
}

void TFindFacility::btnOKClick() {
    restartIdleTimer();
    const auto rows = sgFacility->selectionModel()->selectedRows();
    if (!rows.isEmpty()) clientContext().label.gFoundFacility = us(facilityCell(sgFacility, rows.first().row(), 0));
    accept();
}

void TFindFacility::btnFacilityMaintenanceClick() {
    restartIdleTimer();
    // After openDialog returns, FormActivate refills the grid and marks the held code again.
    openDialog(QStringLiteral("TFacilityMaintenance"), this);
    FormActivate();
}

}  // namespace cv::client
