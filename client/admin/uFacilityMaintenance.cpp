/*
 * Runs the Facility Maintenance window: a grid of the facility rows above seven edits, one per
 * column. A clicked row is copied into the edits, and Add/Update, Delete and Clear act on what the
 * edits hold. Each write goes through saveFacility or deleteFacility and is followed by reread,
 * which reads the whole table again and refills the grid. The first three edits in typing order
 * filter each keystroke and move on when full. The world code edit also takes focus back whenever
 * it is left holding 1 to 4 characters.
 */
#include "client/admin/uFacilityMaintenance.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>

#include "client/admin/facility_grid.h"
#include "client/admin/form_widgets.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/dialogs/moving_on.h"

namespace cv::client {
namespace {

constexpr int kMaintenanceRows = 11;

struct EditSpec {
    const char *name, *caption;
    int maxLength;
};
// Kept in column order, so kEdits[i] describes edits[i]. Captions are stored with && and shown
// with a single &.
const EditSpec kEdits[kFacilityColumnCount] = {
    {"edtWorldCode", "Facility World Code", 5},
    {"edtFacilityName", "Facility Name", 100},
    {"edtFacilityCity", "Facility City State && Zip", 36},
    {"edtHolderName", "License Holder Name", 100},
    {"edtHolderCity", "Holder City State && Zip", 36},
    {"edtRegistrationNo", "Registration Number", 10},
    {"edtLicenseNo", "License Number", 8},
};

}  // namespace

TFacilityMaintenance::TFacilityMaintenance(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FacilityMaintenance"));
    setWindowTitle(QStringLiteral("Facility Maintenance"));
    resize(900, 560);
    sgFacility = facilityGrid(this, "sgFacility");
    auto *form = new QGridLayout;
    for (int i = 0; i < kFacilityColumnCount; ++i) {
        edits[i] = namedEdit(this, kEdits[i].name, kEdits[i].maxLength);
        auto *label = new QLabel(QString::fromLatin1(kEdits[i].caption).replace(QStringLiteral("&&"), QStringLiteral("&")), this);
        // Two edits per grid row, each as label then edit: edit i goes to row i/2, columns 2*(i%2)
        // and the one after. For example, edit 5 sits in row 2, columns 2 and 3, and the seventh
        // edit is alone in row 3.
        form->addWidget(label, i / 2, (i % 2) * 2);
        form->addWidget(edits[i], i / 2, (i % 2) * 2 + 1);
    }
    btnAddUpdate = new QPushButton(QStringLiteral("Add/Update"), this);
    btnAddUpdate->setDefault(true);
    btnDelete = namedButton(this, "btnDelete", QStringLiteral("Delete"));
    btnClear = namedButton(this, "btnClear", QStringLiteral("Clear"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Exit"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {btnAddUpdate, btnDelete, btnClear, btnExit}) buttons->addWidget(b);
    auto *page = new QVBoxLayout(this);
    page->addWidget(sgFacility, 1);
    page->addLayout(form);
    page->addLayout(buttons);

    // Typing order: world code, registration, licence, then the names.
    QWidget::setTabOrder(edits[kFeWorldCode], edits[kFeRegistration]);
    QWidget::setTabOrder(edits[kFeRegistration], edits[kFeLicence]);
    QWidget::setTabOrder(edits[kFeLicence], edits[kFeName]);
    QWidget::setTabOrder(edits[kFeName], edits[kFeCity]);
    QWidget::setTabOrder(edits[kFeCity], edits[kFeHolderName]);
    QWidget::setTabOrder(edits[kFeHolderName], edits[kFeHolderCity]);

    // Each entry names an edit, the function that keeps only the wanted characters of its text,
    // and the edit that comes next when it is full.
    struct Filter {
        int column;
        std::u16string (*keep)(std::u16string_view);
        int next;
    };
    for (Filter f : {Filter{kFeWorldCode, keepWorldCode, kFeRegistration},
                     Filter{kFeRegistration, keepDigits, kFeLicence}, Filter{kFeLicence, keepLicenceNumber, kFeName}}) {
        QLineEdit *edit = edits[f.column];
        QLineEdit *next = edits[f.next];
        // After each keystroke the text is filtered. Once it reaches the edit's maximum length,
        // moveOnWhenFull is called with the next edit in typing order.
        connect(edit, &QLineEdit::textEdited, this, [edit, next, keep = f.keep] {
            restartIdleTimer();
            filterEdit(edit, keep);
            if (edit->text().size() >= edit->maxLength()) moveOnWhenFull(next);
        });
    }
    // The window watches the world code edit so that eventFilter sees it lose focus.
    edits[kFeWorldCode]->installEventFilter(this);
    connect(sgFacility, &QTableWidget::cellClicked, this, [this](int row, int) { sgFacilityClick(row); });
    connect(btnAddUpdate, &QPushButton::clicked, this, &TFacilityMaintenance::btnAddUpdateClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFacilityMaintenance::btnDeleteClick);
    connect(btnClear, &QPushButton::clicked, this, &TFacilityMaintenance::btnClearClick);
    connect(btnExit, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        reject();
    });
}

void TFacilityMaintenance::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    FormActivate();
}

// A world code of 1 to 4 characters shows a box and takes focus back; an empty code may be left.
// The event is still passed on to QDialog, so the focus change is reversed afterwards rather than
// blocked.
bool TFacilityMaintenance::eventFilter(QObject *watched, QEvent *event) {
    if (watched == edits[kFeWorldCode] && event->type() == QEvent::FocusOut) {
        const int n = edits[kFeWorldCode]->text().size();
        if (n > 0 && n < 5) {
            showBox(this, BoxKind::kInformation, qs(kWorldCodeTooShort));
            edits[kFeWorldCode]->setFocus();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The table is read on the first show only; later shows keep what the grid and edits hold.
void TFacilityMaintenance::FormActivate() {
    if (activated_) return;
    activated_ = true;
    reread();
    edits[kFeWorldCode]->setFocus();
}

// The grid is filled from whatever rows came back, and facilityReadError supplies the box text
// when the read failed.
void TFacilityMaintenance::reread() {
    const TStringArray2D rows = readFacilities();
    fillFacilityGrid(sgFacility, rows, kMaintenanceRows);
    const std::u16string error = facilityReadError(rows);
    if (!error.empty()) showBox(this, BoxKind::kError, qs(error));
}

// Collects the seven edits in column order, the form that checkFacility, saveFacility and
// deleteFacility take.
FacilityFields TFacilityMaintenance::fields() const {
    FacilityFields f;
    for (int i = 0; i < kFacilityColumnCount; ++i) f[i] = us(edits[i]->text());
    return f;
}

// Copies the clicked row's cells into the edits in column order, then hands focus back to the
// grid.
void TFacilityMaintenance::sgFacilityClick(int row) {
    restartIdleTimer();
    for (int c = 0; c < kFacilityColumnCount; ++c) edits[c]->setText(facilityCell(sgFacility, row, c));
    sgFacility->setFocus();
}

// When checkFacility refuses, its message is shown, the edit of the column it names gets focus,
// and nothing is sent. Otherwise the save runs, and the table is read again even after an error.
void TFacilityMaintenance::btnAddUpdateClick() {
    restartIdleTimer();
    const FacilityFields f = fields();
    if (const auto refusal = checkFacility(f)) {
        showBox(this, BoxKind::kError, qs(refusal->message));
        edits[refusal->column]->setFocus();
        return;
    }
    const std::u16string error = saveFacility(f);
    if (!error.empty()) showBox(this, BoxKind::kError, qs(error));
    reread();
    // Reselects the row whose world code matches the edit; the comparison is exact, letter case
    // included.
    for (int r = 0; r < sgFacility->rowCount(); ++r)
        if (facilityCell(sgFacility, r, 0) == edits[kFeWorldCode]->text()) sgFacility->selectRow(r);
    edits[kFeWorldCode]->setFocus();
}

void TFacilityMaintenance::btnDeleteClick() {
    restartIdleTimer();
    // As the edits stand: the operator deletes what is shown, unasked.
    const std::u16string error = deleteFacility(fields());
    // The edits are cleared and the table read again whether or not the delete succeeded.
    if (!error.empty()) showBox(this, BoxKind::kError, qs(error));
    btnClearClick();
    reread();
}

// An empty world code passes eventFilter's length check, so focus can move on from a cleared form.
void TFacilityMaintenance::btnClearClick() {
    restartIdleTimer();
    for (QLineEdit *e : edits) e->clear();
    edits[kFeWorldCode]->setFocus();
}

}  // namespace cv::client
