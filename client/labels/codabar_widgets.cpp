/*
 * Builds the widgets that the Codabar label dialogs share. The help window takes its topic from
 * gFormatHelpTopic, so showFormatHelp stores the topic before it builds the window. The date and
 * time pickers start at the label clock's current value, and every change restarts the idle timer.
 * LicenseeFields creates seven named edits and passes the free texts, license number and
 * registration number to the dialog's field rules. It keeps the registration number to its own
 * digit rule through registrationEdited, returns the whole set as a codabar::Licensee through
 * value(), and restores the defaults through clear().
 */
#include "client/labels/codabar_widgets.h"

#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "client/labels/label_print_frame.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "client/link/dialogs/moving_on.h"

namespace cv::client {

TformatHelp::TformatHelp(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("formatHelp"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // The topic is not passed in: it is read from gFormatHelpTopic, which showFormatHelp sets just
    // before it constructs this window.
    patterns::HelpText help = patterns::formatHelp(gFormatHelpTopic);
    setWindowTitle(qs(help.caption));
    QStringList lines;
    for (const std::u16string &line : help.lines) lines << qs(line);
    // The lines are joined with CR LF and shown as plain text, so Qt never treats a pattern code
    // as rich-text markup.
    lblHelp = new QLabel(lines.join(QStringLiteral("\r\n")), this);
    lblHelp->setTextFormat(Qt::PlainText);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(lblHelp);
    // With a fixed size constraint the dialog takes exactly the label's size hint and cannot be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void showFormatHelp(QWidget *parent, std::u16string_view topic) {
    gFormatHelpTopic = std::u16string(topic);
    TformatHelp help(parent);
    help.exec();
}

bool showPatternAsShown(QComboBox *box, bool timePattern) {
    const QString text = box->currentText();
    const QString shown = qs(timePattern ? patterns::timePatternShown(us(text)) : patterns::datePatternShown(us(text)));
    // Returning false here ends the round trip: setEditText below raises the box's change signal
    // again, and on that pass the shown text already matches.
    if (shown == text) return false;
    // setEditText moves the caret to the end, so the caret is saved here and put back afterwards
    // to keep the operator typing at the same place.
    const int caret = box->lineEdit()->cursorPosition();
    box->setEditText(shown);
    box->lineEdit()->setCursorPosition(caret);
    return true;
}

// Copies each field one to one, so month and day keep Qt's 1-based numbering.
patterns::DateTime pickedDateTime(const QDate &date, const QTime &time) {
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

QDateEdit *makeDatePicker(QWidget *parent, const char *name) {
    auto *picker = new QDateEdit(labelClock()().date(), parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    // The connection uses parent as its context, so it ends when the parent is destroyed; each
    // date change counts as operator activity.
    QObject::connect(picker, &QDateEdit::dateChanged, parent, [] { restartIdleTimer(); });
    return picker;
}

QTimeEdit *makeTimePicker(QWidget *parent, const char *name) {
    auto *picker = new QTimeEdit(labelClock()().time(), parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("HH:mm"));
    QObject::connect(picker, &QTimeEdit::timeChanged, parent, [] { restartIdleTimer(); });
    return picker;
}

namespace {

const QString kLicenseeName = QStringLiteral("Licensee Name");
const QString kLicenseeAddress = QStringLiteral("Licensee City, State and Zip Code");
const QString kLicenseNumber = QStringLiteral("License Number");
const QString kFacilityName = QStringLiteral("Facility Name");
const QString kFacilityAddress = QStringLiteral("Facility City, State and Zip Code");
const QString kRegistrationNumber = QStringLiteral("Registration Number");
const QString kProcessingMsg = QStringLiteral("Processing Message");

QLineEdit *namedEdit(QWidget *parent, const char *name) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

}  // namespace

LicenseeFields::LicenseeFields(TLabelPrintFrame *dialog, QFormLayout *form) : QObject(dialog) {
    edtLicenseeName = namedEdit(dialog, "edtLicenseeName");
    edtLicenseeAddress = namedEdit(dialog, "edtLicenseeAddress");
    edtLicenseNumber = namedEdit(dialog, "edtLicenseNumber");
    edtFacilityName = namedEdit(dialog, "edtFacilityName");
    edtFacilityAddress = namedEdit(dialog, "edtFacilityAddress");
    edtRegistrationNumber = namedEdit(dialog, "edtRegistrationNumber");
    edtProcessingMsg = namedEdit(dialog, "edtProcessingMsg");
    dialog->makeFreeText(edtLicenseeName, kLicenseeName, 72);
    dialog->makeFreeText(edtLicenseeAddress, kLicenseeAddress, 36);
    dialog->makeFreeText(edtFacilityName, kFacilityName, 72);
    dialog->makeFreeText(edtFacilityAddress, kFacilityAddress, 36);
    dialog->makeFreeText(edtProcessingMsg, kProcessingMsg, 36);
    dialog->makeDigitField(edtLicenseNumber, 4, edtFacilityName);
    dialog->checkOnLeaving(edtLicenseNumber, kLicenseNumber, frame::minimumDigits(3));
    edtRegistrationNumber->setMaxLength(11);
    connect(edtRegistrationNumber, &QLineEdit::textEdited, this, &LicenseeFields::registrationEdited);
    // The registration number does not get makeDigitField. Its typing rule is in
    // registrationEdited, its 11-character limit is set above, and the minimumDigits(8) check runs
    // only when the operator leaves the edit.
    dialog->checkOnLeaving(edtRegistrationNumber, kRegistrationNumber, frame::minimumDigits(8));
    // The processing message starts at codabar::kProcessingMessage rather than empty, and clear()
    // restores that same default.
    edtProcessingMsg->setText(qs(std::u16string(codabar::kProcessingMessage)));
    // The free texts as wide as the default processing message, which
    // shows whole however narrow the dialog lays out its fields.
    for (QLineEdit *e : {edtLicenseeName, edtLicenseeAddress, edtFacilityName, edtFacilityAddress, edtProcessingMsg})
        fitCharacters(e, static_cast<int>(codabar::kProcessingMessage.size()));

    auto *barCode = new QWidget(dialog);
    auto *row = new QHBoxLayout(barCode);
    row->setContentsMargins(0, 0, 0, 0);
    rgExpDateBarCode = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        auto *b = new QRadioButton(i == 0 ? QStringLiteral("Yes") : QStringLiteral("No"), barCode);
        rgExpDateBarCode->addButton(b, i);
        row->addWidget(b);
    }
    // "Yes" (id 0) starts checked, and clear() checks it again.
    rgExpDateBarCode->button(0)->setChecked(true);
    connect(rgExpDateBarCode, &QButtonGroup::idClicked, this, [] { restartIdleTimer(); });

    form->addRow(kLicenseeName, edtLicenseeName);
    form->addRow(kLicenseeAddress, edtLicenseeAddress);
    form->addRow(kLicenseNumber, edtLicenseNumber);
    form->addRow(kFacilityName, edtFacilityName);
    form->addRow(kFacilityAddress, edtFacilityAddress);
    form->addRow(kRegistrationNumber, edtRegistrationNumber);
    form->addRow(kProcessingMsg, edtProcessingMsg);
    form->addRow(QStringLiteral("Expiration Date Bar Code"), barCode);
}

// Digits only, and the first digit "0" or "1": every refused character is
// a change of its own with its sound and the caret one place back.
void LicenseeFields::registrationEdited(const QString &text) {
    restartIdleTimer();
    codabar::Kept kept = codabar::registrationKept(us(text));
    // rounds counts the refused changes. Example: typing "12a4" with the caret at 3 gives kept
    // "124" with 1 round, so the caret goes to 2. The caret is clamped to the range 0 to the kept
    // length.
    if (kept.rounds > 0) {
        int caret = edtRegistrationNumber->cursorPosition();
        edtRegistrationNumber->setText(qs(kept.text));
        edtRegistrationNumber->setCursorPosition(std::max(0, std::min<int>(caret - kept.rounds, kept.text.size())));
        // One close sound is played per refused round. For example, a paste of "a5" loses the
        // letter and then the leading 5, so it sounds twice.
        for (int i = 0; i < kept.rounds; ++i) playCloseSound();
        return;
    }
    // Reached only when nothing was refused. A full edit of 11 characters hands on to the
    // processing message.
    if (text.size() >= edtRegistrationNumber->maxLength()) moveOnWhenFull(edtProcessingMsg);
}

codabar::Licensee LicenseeFields::value() const {
    codabar::Licensee l;
    l.licName = us(edtLicenseeName->text());
    l.licCSZ = us(edtLicenseeAddress->text());
    l.licNmbr = us(edtLicenseNumber->text());
    l.procMsg = us(edtProcessingMsg->text());
    l.facName = us(edtFacilityName->text());
    l.facCSZ = us(edtFacilityAddress->text());
    l.regNmbr = us(edtRegistrationNumber->text());
    // Any id other than 1 counts as "Yes", including the -1 that checkedId gives when no button is
    // checked.
    l.dateBarCode = rgExpDateBarCode->checkedId() != 1;
    return l;
}

void LicenseeFields::clear() {
    for (QLineEdit *e : {edtLicenseeName, edtLicenseeAddress, edtLicenseNumber, edtFacilityName, edtFacilityAddress,
                         edtRegistrationNumber})
        e->clear();
    // The processing message is not emptied like the other edits; it goes back to its default
    // text.
    edtProcessingMsg->setText(qs(std::u16string(codabar::kProcessingMessage)));
    rgExpDateBarCode->button(0)->setChecked(true);
}

}  // namespace cv::client
