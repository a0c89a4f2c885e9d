/*
 * Dialog for a label's donation identification number in four parts (facility, two-digit
 * collection year, serial and flags), with the collection date option, the FDA license choice and
 * panes describing the facility. Typing is filtered per part, and leaving a part runs that part's
 * own check. The facility number is looked up in facilities_, the rows from readFacilityRows,
 * which are read again after the finder or maintenance dialog. On its first show the dialog fills
 * itself from the label state, and accept gathers the parts into a din::DinEntry and closes only
 * when din::acceptDin reports no problem.
 */
#include "client/labels/uDIN_ColFac.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/labels/donation_number_scan.h"
#include "client/labels/entry_widgets.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/edit_ending.h"
#include "client/link/dialogs/field_leaving.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "client/model/label_preview_core.h"
#include "client/link/dialogs/moving_on.h"

namespace cv::client {

using namespace std::chrono;

namespace {

// Removes the characters accept refuses (by position), with the sound
// "Close" and the caret one place back; a full edit moves the focus on.
void filterEdit(QLineEdit *edit, std::function<bool(int, QChar)> accept, QWidget *next) {
    // Each edit by the operator is upper-cased and run through accept with the position in the
    // kept text. For example, "12a4" with the caret after the "a" in a digits-only part keeps
    // "124" and puts the caret back from 3 to 2, with the sound.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, accept, next](const QString &text) {
        restartIdleTimer();
        QString kept;
        for (QChar c : text.toUpper())
            if (accept(int(kept.size()), c)) kept += c;
        // setText emits textChanged but not textEdited, so this handler is not re-entered. A text
        // that changed only in case is replaced without the sound.
        if (kept != text) {
            const int caret = edit->cursorPosition();
            edit->setText(kept);
            if (kept.size() != text.size()) {
                edit->setCursorPosition(std::max(0, std::min<int>(caret - 1, kept.size())));
                playCloseSound();
            }
            // A text that needed filtering never moves the focus on in the same edit.
            return;
        }
        // The focus moves on only after a clean edit that reaches maxLength, and never for a part
        // given no next widget.
        if (next && kept.size() >= edit->maxLength()) moveOnWhenFull(next);
    });
}

bool digit(QChar c) { return c >= u'0' && c <= u'9'; }

// The size check keeps the ninth menu character from being read past the end of a shorter menu
// string.
bool maintenanceDenied() { return gMenuSet.size() >= 9 && gMenuSet[8] == u'1'; }

}  // namespace

TDIN_ColFac::TDIN_ColFac(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DIN_ColFac"));
    setWindowTitle(QStringLiteral("Donation Identification Number and Collection Facility"));
    auto named = [this](auto *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    edtFIN = named(new QLineEdit(this), "edtFIN");
    edtCollectionYear = named(new QLineEdit(this), "edtCollectionYear");
    edtSerialNumber = named(new QLineEdit(this), "edtSerialNumber");
    edtFlagCharacters = named(new QLineEdit(this), "edtFlagCharacters");
    edtFIN->setMaxLength(5);
    edtCollectionYear->setMaxLength(2);
    edtSerialNumber->setMaxLength(6);
    edtFlagCharacters->setMaxLength(2);
    for (QLineEdit *e : {edtFIN, edtCollectionYear, edtSerialNumber, edtFlagCharacters}) fitCharacters(e);
    chkBoxCheckDigit = named(new QCheckBox(QStringLiteral("Include Check Digit"), this), "chkBoxCheckDigit");
    chkBoxCheckDigit->setChecked(true);
    // The check digit box starts ticked and locked, and flagsChanged unlocks it only while the
    // flag part is empty.
    chkBoxCheckDigit->setEnabled(false);
    lblCheckDigit = named(new QLabel(this), "lblCheckDigit");
    lblCheckDigit->setFrameShape(QFrame::Box);
    lblCheckDigit->setMinimumWidth(24);
    lblCheckDigit->setAlignment(Qt::AlignCenter);
    lblScanned = named(new QLabel(this), "lblScanned");
    // A line kept for the cue, so that the window does not change its height.
    lblScanned->setMinimumHeight(lblScanned->fontMetrics().height());
    auto *dateBox = new QGroupBox(QStringLiteral("Collection Date and Time"), this);
    rbNoDate = named(new QRadioButton(QStringLiteral("No Collection Date or Time"), dateBox), "rbNoDate");
    rbDateOnly = named(new QRadioButton(QStringLiteral("Collection Date Only"), dateBox), "rbDateOnly");
    rbDateTime = named(new QRadioButton(QStringLiteral("Collection Date and Time"), dateBox), "rbDateTime");
    rbNoDate->setChecked(true);
    dtpDate = named(new QDateEdit(this), "dtpDate");
    dtpDate->setCalendarPopup(true);
    dtpTime = named(new QTimeEdit(this), "dtpTime");
    dtpTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    memoFacilityFields = named(new QPlainTextEdit(this), "memoFacilityFields");
    memoFacilityData = named(new QPlainTextEdit(this), "memoFacilityData");
    for (QPlainTextEdit *m : {memoFacilityFields, memoFacilityData}) {
        m->setReadOnly(true);
        m->setFocusPolicy(Qt::NoFocus);
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        m->setMinimumWidth(260);
    }
    fitLines(memoFacilityData);
    chkboxIncldFDANo = named(new QCheckBox(QStringLiteral("Include FDA License Number"), this), "chkboxIncldFDANo");
    btnFindFacility = named(new QPushButton(QStringLiteral("Find Facility"), this), "btnFindFacility");
    btnFacilityMaintenance =
        named(new QPushButton(QStringLiteral("Facility Maintenance"), this), "btnFacilityMaintenance");
    btnOK = named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    // OK is the default button, so Enter in the dialog runs accept.
    btnOK->setDefault(true);

    layOut(dateBox);
    QWidget::setTabOrder(edtFIN, edtCollectionYear);
    QWidget::setTabOrder(edtCollectionYear, edtSerialNumber);
    QWidget::setTabOrder(edtSerialNumber, edtFlagCharacters);
    QWidget::setTabOrder(edtFlagCharacters, chkBoxCheckDigit);
    // The tab order runs through the four parts and the check digit box into the date choice.
    QWidget::setTabOrder(chkBoxCheckDigit, rbNoDate);

    connectHandlers();
    // This runs once here so the pickers follow the initial No Collection Date choice before any
    // toggle.
    dateOptionChanged();
}

void TDIN_ColFac::layOut(QGroupBox *dateBox) {
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Facility Identification Number"), edtFIN);
    form->addRow(QStringLiteral("Collection Year"), edtCollectionYear);
    form->addRow(QStringLiteral("Serial Number"), edtSerialNumber);
    form->addRow(QStringLiteral("Flag Characters"), edtFlagCharacters);
    auto *check = new QHBoxLayout;
    check->addWidget(chkBoxCheckDigit);
    check->addWidget(lblCheckDigit);
    check->addStretch();
    form->addRow(check);
    auto *dateLayout = new QVBoxLayout(dateBox);
    for (QWidget *w : {static_cast<QWidget *>(rbNoDate), static_cast<QWidget *>(rbDateOnly),
                       static_cast<QWidget *>(rbDateTime)})
        dateLayout->addWidget(w);
    auto *pickers = new QHBoxLayout;
    pickers->addWidget(dtpDate);
    pickers->addWidget(dtpTime);
    auto *left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(dateBox);
    left->addLayout(pickers);
    auto *panes = new QHBoxLayout;
    panes->setSpacing(0);
    panes->addWidget(memoFacilityFields);
    panes->addWidget(memoFacilityData);
    auto *right = new QVBoxLayout;
    right->addLayout(panes);
    right->addWidget(chkboxIncldFDANo);
    right->addWidget(lblScanned);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnFindFacility, btnFacilityMaintenance, btnOK, btnCancel}) buttons->addWidget(b);
    right->addLayout(buttons);
    auto *top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(right);
    memoFacilityFields->document()->setDefaultTextOption(QTextOption(Qt::AlignRight));

}

void TDIN_ColFac::connectHandlers() {
    // The facility part's filter depends on each character's position, while the other three parts
    // accept digits only.
    filterEdit(edtFIN, [](int pos, QChar c) { return din::facilityCharAccepted(pos, c.unicode()); },
               edtCollectionYear);
    filterEdit(edtCollectionYear, [](int, QChar c) { return digit(c); }, edtSerialNumber);
    filterEdit(edtSerialNumber, [](int, QChar c) { return digit(c); }, edtFlagCharacters);
    filterEdit(edtFlagCharacters, [](int, QChar c) { return digit(c); }, nullptr);
    // textChanged also fires on a programmatic setText, so a stored or default flag value set in
    // activate updates the check digit box too.
    connect(edtFlagCharacters, &QLineEdit::textChanged, this, &TDIN_ColFac::flagsChanged);
    // Each leaving of a field is checked, also a second one without a change.
    onLeaving(edtFIN, [this] { return facilityExit(); });
    onLeaving(edtCollectionYear, [this] {
        // The year is padded before the check character is recomputed from it.
        edtCollectionYear->setText(qs(din::padYear(us(edtCollectionYear->text()))));
        updateCheckChar();
        return true;
    });
    onLeaving(edtSerialNumber, [this] {
        const auto n = edtSerialNumber->text().size();
        updateCheckChar();
        // An empty or six-digit serial passes, while one to five digits brings the message and
        // keeps the focus here. The check character is redone first in either case.
        if (n == 0 || n >= 6) return true;
        showBox(this, BoxKind::kInformation, qs(din::kSerialSixDigits));
        edtSerialNumber->setFocus();
        return false;
    });
    onLeaving(edtFlagCharacters, [this] {
        // Only a single flag character is refused, with just the sound and the caret left after
        // it. No flags or two flags pass.
        if (edtFlagCharacters->text().size() != 1) return true;
        playCloseSound();
        edtFlagCharacters->setFocus();
        edtFlagCharacters->setCursorPosition(1);
        return false;
    });
    connect(chkBoxCheckDigit, &QCheckBox::clicked, this, [this](bool on) {
        restartIdleTimer();
        // The label's check character changes only at "OK", so that Cancel undoes the untick.
        if (on) updateCheckChar();
        else lblCheckDigit->clear();
    });
    for (QRadioButton *rb : {rbNoDate, rbDateOnly, rbDateTime})
        connect(rb, &QRadioButton::toggled, this, &TDIN_ColFac::dateOptionChanged);
    connect(btnFindFacility, &QPushButton::clicked, this, &TDIN_ColFac::findFacility);
    connect(btnFacilityMaintenance, &QPushButton::clicked, this, &TDIN_ColFac::facilityMaintenance);
    connect(btnOK, &QPushButton::clicked, this, &TDIN_ColFac::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A scanned donation number fills the four parts at once, then the
    // facility is looked up as on leaving its field.
    new DonationNumberScan(this, {edtFIN, edtCollectionYear, edtSerialNumber, edtFlagCharacters}, [this] {
        if (facilityExit()) showScanned();
        else lblScanned->clear();
    });
    // A part typed by hand is no longer the number scanned.
    for (QLineEdit *part : {edtFIN, edtCollectionYear, edtSerialNumber, edtFlagCharacters})
        connect(part, &QLineEdit::textEdited, lblScanned, &QLabel::clear);
}

// Closing the dialog moves the focus out of an edit; its leaving check
// must not run once the members are gone.
TDIN_ColFac::~TDIN_ColFac() {
    // Only connections with this dialog as receiver are dropped. The typing filters, made with
    // each edit as their own context, are left in place.
    disconnect(edtFIN, nullptr, this, nullptr);
    disconnect(edtCollectionYear, nullptr, this, nullptr);
    disconnect(edtSerialNumber, nullptr, this, nullptr);
    disconnect(edtFlagCharacters, nullptr, this, nullptr);
}

void TDIN_ColFac::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // The guard makes activate run on the first show only, not each time the dialog is shown
    // again.
    if (activated_) return;
    activated_ = true;
    activate();
}

void TDIN_ColFac::readFacilities() { facilities_ = readFacilityRows(); }

void TDIN_ColFac::activate() {
    const LabelState &s = clientContext().label;
    const LocalNow now = din::entryClock()();
    readFacilities();
    memoFacilityFields->setPlainText(qs(din::initialLabelsPane()));
    // The year part defaults to the current year modulo 100, so 2025 gives 25, passed through
    // padYear. A stored year replaces it below.
    edtCollectionYear->setText(qs(din::padYear(fromWire(std::to_string(int(year_month_day(now.date).year()) % 100)))));
    // When there are no facility rows and maintenance is allowed, a Yes answer opens the
    // maintenance dialog and the rows are read again.
    if (din::listEmpty(facilities_) && !maintenanceDenied() &&
        showBox(this, BoxKind::kInformation, qs(din::kNoFacilities), BoxButtons::kYesNo) == BoxAnswer::kYes) {
        openDialog(QStringLiteral("TFacilityMaintenance"), this);
        readFacilities();
    }
    dtpDate->setDate(toQDate(now.date));
    dtpTime->setTime(toQTime(now.time));
    // Stored parts override the defaults, and an empty stored part leaves its field as it is.
    if (!s.gFacilityCode.empty()) edtFIN->setText(qs(s.gFacilityCode));
    if (!s.gCollectionYear.empty()) edtCollectionYear->setText(qs(s.gCollectionYear));
    if (!s.gSequenceNmbr.empty()) edtSerialNumber->setText(qs(s.gSequenceNmbr));
    if (!s.gFlagCharacters.empty()) edtFlagCharacters->setText(qs(s.gFlagCharacters));
    // With neither serial nor flags stored, the flags default to "00", which through flagsChanged
    // ticks and locks the check digit box. With a serial but no flags, the box is unlocked and
    // ticked only if a check digit was stored.
    if (s.gSequenceNmbr.empty() && s.gFlagCharacters.empty()) edtFlagCharacters->setText(QStringLiteral("00"));
    else if (s.gFlagCharacters.empty()) {
        chkBoxCheckDigit->setEnabled(true);
        chkBoxCheckDigit->setChecked(!s.gCheckDigit.empty());
    }
    if (!s.gCheckDigit.empty()) {
        chkBoxCheckDigit->setChecked(true);
        lblCheckDigit->setText(qs(s.gCheckDigit));
    }
    // din::collectionFields is given a copy, so the shared label state is not what it receives.
    LabelState copy = s;
    dateWidgets().show(din::readDate(din::collectionFields(copy)));
    chkboxIncldFDANo->setChecked(s.gInclCollFDALicNmbr);
    btnFacilityMaintenance->setVisible(!maintenanceDenied());
    // A stored facility fills the panes at once, without the leaving check.
    if (!s.gFacilityCode.empty()) showFacility();
    edtFIN->setFocus();
}

void TDIN_ColFac::flagsChanged() {
    const bool any = !edtFlagCharacters->text().isEmpty();
    // Any flag text forces the check digit on and locks the box. An empty flag part leaves the
    // tick as it was and unlocks the box.
    if (any) chkBoxCheckDigit->setChecked(true);
    chkBoxCheckDigit->setEnabled(!any);
    // The focus check keeps a programmatic fill, such as the default "00", from moving the focus.
    if (edtFlagCharacters->text().size() == 2 && edtFlagCharacters->hasFocus()) moveOnWhenFull(rbNoDate);
}

void TDIN_ColFac::updateCheckChar() {
    // An unticked box leaves the label as it is, and the click handler clears it.
    if (chkBoxCheckDigit->isChecked())
        lblCheckDigit->setText(qs(din::checkCharacter(us(edtFIN->text()), us(edtCollectionYear->text()),
                                                      us(edtSerialNumber->text()))));
}

void TDIN_ColFac::showScanned() {
    // The facility gets a leading '=' and the parts are joined with spaces, so 12345, 25, 000123
    // and empty flags read "=12345 25 000123".
    QStringList parts{QLatin1Char('=') + edtFIN->text(), edtCollectionYear->text(), edtSerialNumber->text()};
    if (!edtFlagCharacters->text().isEmpty()) parts << edtFlagCharacters->text();
    lblScanned->setText(QStringLiteral("Scanned: %1 \u2014 press OK (Enter) to use it").arg(parts.join(QLatin1Char(' '))));
}

// Shows the facility of the edit; false when it names none.
bool TDIN_ColFac::showFacility() {
    const auto row = din::findFacility(facilities_, us(edtFIN->text()));
    if (!row) {
        memoFacilityFields->setPlainText(qs(din::oneLineLabelsPane()));
        // A missing row counts as success only when the facility part is empty.
        return edtFIN->text().isEmpty();
    }
    const din::FacilityPanes panes = din::facilityPanes(*row);
    memoFacilityFields->setPlainText(qs(panes.labels));
    memoFacilityData->setPlainText(qs(panes.values));
    return true;
}

bool TDIN_ColFac::facilityExit() {
    const auto n = edtFIN->text().size();
    // One to four characters is an incomplete number, so the message is shown, the focus goes back
    // and there is no lookup.
    if (n > 0 && n < 5) {
        showBox(this, BoxKind::kInformation, qs(din::kFacilityFiveDigits));
        edtFIN->setFocus();
        return false;
    }
    const bool found = showFacility();
    // An unknown facility is cleared after its message, and the check character is still
    // recomputed, from the cleared part in that case.
    if (!found) {
        showBox(this, BoxKind::kInformation, qs(din::kFacilityMissing));
        edtFIN->clear();
        edtFIN->setFocus();
    }
    updateCheckChar();
    return found;
}

void TDIN_ColFac::dateOptionChanged() { dateWidgets().followChoice(); }

DateChoiceWidgets TDIN_ColFac::dateWidgets() const { return {rbNoDate, rbDateOnly, rbDateTime, dtpDate, dtpTime}; }

void TDIN_ColFac::findFacility() {
    restartIdleTimer();
    // The finder marks the facility typed here, and hands back the one
    // taken; a finder closed without one changes nothing here.
    clientContext().label.gFoundFacility = us(edtFIN->text());
    const std::optional<int> result = openDialog(QStringLiteral("TFindFacility"), this);
    // The rows are read again whatever the outcome.
    readFacilities();
    const std::u16string found = clientContext().label.gFoundFacility;
    if (result != QDialog::Accepted || found.empty()) return;
    edtFIN->setText(qs(found));
    // A facility handed back but absent from a usable list is cleared, so facilityExit then passes
    // with an empty part.
    if (din::listUsable(facilities_) && !din::findFacility(facilities_, found)) edtFIN->clear();
    facilityExit();
}

void TDIN_ColFac::facilityMaintenance() {
    restartIdleTimer();
    openDialog(QStringLiteral("TFacilityMaintenance"), this);
    readFacilities();
    // A typed facility is checked again against the rows just re-read.
    if (!edtFIN->text().isEmpty()) facilityExit();
    edtFIN->setFocus();
}

void TDIN_ColFac::accept() {
    restartIdleTimer();
    // Nothing is taken when endEditing returns false.
    if (!endEditing(this)) return;
    din::DinEntry e{us(edtFIN->text()), us(edtCollectionYear->text()), us(edtSerialNumber->text()),
                    us(edtFlagCharacters->text()), chkBoxCheckDigit->isChecked(), chkboxIncldFDANo->isChecked(),
                    dateWidgets().choice()};
    if (auto p = din::acceptDin(e, facilities_, clientContext().label)) {
        // Any field other than facility, year or serial sends the focus to the flag part.
        QLineEdit *field = p->field == din::DinField::kFacility ? edtFIN
                           : p->field == din::DinField::kYear   ? edtCollectionYear
                           : p->field == din::DinField::kSerial ? edtSerialNumber
                                                                : edtFlagCharacters;
        // A problem with no message is signalled by the sound alone.
        if (p->message.empty()) playCloseSound();
        else showBox(this, BoxKind::kInformation, qs(p->message));
        field->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace cv::client
