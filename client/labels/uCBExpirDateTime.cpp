/*
 * Builds the Codabar expiration label from a picked date and time. A read-only bar-coded date is
 * derived from them, and an eye-readable text is formatted through a date pattern and a time
 * pattern that are picked from lists or typed in. Signal handlers keep both texts current: picker
 * changes redo both, the time-placement buttons and pattern edits redo the eye-readable text, and
 * the four-digit-year box redoes the bar code. activateOwn loads the pattern lists and then resets
 * the entries.
 */
#include "client/labels/uCBExpirDateTime.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/labels/core/codabar_rules.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/print_requests.h"

namespace cv::client {

namespace {

// The box is editable so the operator can type a pattern of their own. With no completer and
// NoInsert, typed text is neither autocompleted nor added to the list.
QComboBox *patternBox(QWidget *parent, const char *name) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setCompleter(nullptr);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

// Fills a pattern box from its list; false after the box naming the file.
bool fillPatterns(QWidget *dialog, QComboBox *box, std::u16string_view file) {
    std::u16string error;
    auto rows = loadDataFile(file, gClientDir, &error);
    if (!rows) {
        errorBox(dialog, qs(error));
        return false;
    }
    // Signals are held during the refill so that clearing and adding items do not fire
    // editTextChanged and recompute the label from a half-filled list.
    QSignalBlocker quiet(box);
    box->clear();
    for (const TStringArray &row : *rows)
        if (!row.empty()) box->addItem(qs(row[0]));
    box->setCurrentIndex(0);
    return true;
}

}  // namespace

TCBExpirDateTime::TCBExpirDateTime(QWidget *parent)
    : TLabelPrintFrame(parent, {QStringLiteral("Codabar Expiration Date and Time"), u"11", true, false, true}) {
    setObjectName(QStringLiteral("CBExpirDateTime"));
    dtpDate = makeDatePicker(this, "dtpDate");
    dtpTime = makeTimePicker(this, "dtpTime");
    edtBarCodedExpDate = new QLineEdit(this);
    // It is read-only because computeBarCode rewrites it from the pickers, and the grey text marks
    // it as derived.
    edtBarCodedExpDate->setReadOnly(true);
    edtBarCodedExpDate->setStyleSheet(QStringLiteral("color: grey"));
    edtEyeReadExpDate = new QLineEdit(this);
    edtEyeReadExpDate->setObjectName(QStringLiteral("edtEyeReadExpDate"));
    limitTyping(edtEyeReadExpDate, codabar::kEyeReadableLength);
    checkReservedOnLeaving(edtEyeReadExpDate, QStringLiteral("Eye Readable Date/Time"));
    cbDateFormat = patternBox(this, "cbDateFormat");
    cbTimeFormat = patternBox(this, "cbTimeFormat");
    Button2 = new QPushButton(QStringLiteral("?"), this);
    Button3 = new QPushButton(QStringLiteral("?"), this);
    rbAfter = new QRadioButton(QStringLiteral("Show Time After Date"), this);
    rbBefore = new QRadioButton(QStringLiteral("Show Time Before Date"), this);
    rbNoShow = new QRadioButton(QStringLiteral("Do Not Include Time"), this);
    timePlace_ = new QButtonGroup(this);
    // The button ids are the TimePlace values, so computeEyeReadable can cast checkedId straight
    // back to the enum.
    timePlace_->addButton(rbAfter, static_cast<int>(patterns::TimePlace::kAfterDate));
    timePlace_->addButton(rbBefore, static_cast<int>(patterns::TimePlace::kBeforeDate));
    timePlace_->addButton(rbNoShow, static_cast<int>(patterns::TimePlace::kNone));
    rbNoShow->setChecked(true);
    chkBx4DigitYear = new QCheckBox(QStringLiteral("Use 4 digit year"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Select Date"), dtpDate);
    form->addRow(QStringLiteral("Select Time"), dtpTime);
    form->addRow(QStringLiteral("Bar Coded Expiration Date"), edtBarCodedExpDate);
    form->addRow(QStringLiteral("Eye Readable Date/Time"), edtEyeReadExpDate);
    body()->addLayout(form);
    auto *group = new QGroupBox(QStringLiteral("Format Eye Readable"), this);
    auto *groupForm = new QFormLayout(group);
    auto withHelp = [](QComboBox *box, QPushButton *help) {
        auto *row = new QHBoxLayout;
        row->addWidget(box, 1);
        row->addWidget(help);
        return row;
    };
    groupForm->addRow(QStringLiteral("Date  Format"), withHelp(cbDateFormat, Button2));
    groupForm->addRow(QStringLiteral("Time Format"), withHelp(cbTimeFormat, Button3));
    for (QWidget *w : {static_cast<QWidget *>(rbAfter), static_cast<QWidget *>(rbBefore),
                       static_cast<QWidget *>(rbNoShow), static_cast<QWidget *>(chkBx4DigitYear)})
        groupForm->addRow(w);
    body()->addWidget(group);

    connect(cbDateFormat, &QComboBox::editTextChanged, this, [this] { patternEdited(cbDateFormat, false); });
    connect(cbTimeFormat, &QComboBox::editTextChanged, this, [this] { patternEdited(cbTimeFormat, true); });
    // Both pickers derive from QDateTimeEdit, so one cast serves both connections, and a date or
    // time change redoes both texts.
    for (QWidget *picker : {static_cast<QWidget *>(dtpDate), static_cast<QWidget *>(dtpTime)})
        connect(static_cast<QDateTimeEdit *>(picker), &QDateTimeEdit::dateTimeChanged, this, [this] {
            computeBarCode();
            computeEyeReadable();
        });
    connect(timePlace_, &QButtonGroup::idClicked, this, [this] {
        restartIdleTimer();
        computeEyeReadable();
    });
    // clicked fires only on the operator's click, not on setChecked, and the year length affects
    // only the bar-coded date.
    connect(chkBx4DigitYear, &QCheckBox::clicked, this, [this] {
        restartIdleTimer();
        computeBarCode();
    });
    connect(Button2, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        showFormatHelp(this, patterns::kTopicExpirationDate);
    });
    connect(Button3, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        showFormatHelp(this, patterns::kTopicExpirationTime);
    });
}

void TCBExpirDateTime::resetEntries() {
    const QDateTime now = labelClock()();
    {
        // Signals are blocked so that setting the date and then the time does not recompute twice
        // from a half-updated pair. The compute calls below do it once.
        QSignalBlocker quietDate(dtpDate), quietTime(dtpTime);
        dtpDate->setDate(now.date());
        dtpTime->setTime(now.time());
    }
    for (QComboBox *box : {cbDateFormat, cbTimeFormat}) {
        QSignalBlocker quiet(box);
        // The count check covers a list that failed to load. Blocking keeps the reset from
        // reaching patternEdited and restarting the idle timer.
        if (box->count() > 0) box->setCurrentIndex(0);
    }
    computeBarCode();
    // setChecked does not emit idClicked, so the eye-readable text is recomputed explicitly after
    // the placement is reset.
    rbNoShow->setChecked(true);
    computeEyeReadable();
}

void TCBExpirDateTime::activateOwn() {
    // The pattern lists come before the printers; a missing one is reported.
    fillPatterns(this, cbDateFormat, u"CodaBarExpirDateTime\\DateFormats.txt");
    // Both loads are tried even when the first fails, because their results are ignored, and
    // resetEntries then runs with whatever lists were loaded.
    fillPatterns(this, cbTimeFormat, u"CodaBarExpirDateTime\\TimeFormats.txt");
    resetEntries();
}

void TCBExpirDateTime::patternEdited(QComboBox *box, bool timePattern) {
    restartIdleTimer();
    if (showPatternAsShown(box, timePattern)) return;
    computeEyeReadable();
}

void TCBExpirDateTime::computeBarCode() {
    edtBarCodedExpDate->setText(
        qs(patterns::barCodedDate(pickedDateTime(dtpDate->date(), dtpTime->time()), chkBx4DigitYear->isChecked())));
}

void TCBExpirDateTime::computeEyeReadable() {
    // currentText is the box's edit text, so a pattern typed by hand is used just like one picked
    // from the list.
    edtEyeReadExpDate->setText(qs(patterns::eyeReadable(
        us(cbDateFormat->currentText()), us(cbTimeFormat->currentText()),
        static_cast<patterns::TimePlace>(timePlace_->checkedId()), pickedDateTime(dtpDate->date(), dtpTime->time()))));
}

bool TCBExpirDateTime::checkFields() {
    if (auto p = codabar::checkExpiration(us(edtEyeReadExpDate->text()), cbPrinters->currentIndex() >= 0))
        return failAt(p->field, p->message);
    return true;
}

TLabelPrintFrame::PrintSend TCBExpirDateTime::printRequest(const std::u16string &port, const std::u16string &count) {
    // Both texts as currently shown, including any hand edit of the eye-readable one, are packed
    // into the request at this call. The callable only sends it.
    return [r = codabar::expirationRequest(port, us(edtEyeReadExpDate->text()), us(edtBarCodedExpDate->text()),
                                           count)] { return SendPrintCBExpirationDate(r); };
}

// Clearing does not blank the form: the pickers go back to now and the patterns to their first
// entries.
void TCBExpirDateTime::clearFields() { resetEntries(); }

}  // namespace cv::client
