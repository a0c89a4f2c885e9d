/*
 * Lays out the intended-recipient label form and gathers it into a print request. Each of the two
 * dates is a DateGroup: a date picker, an editable pattern combo filled from a data file on
 * activation, and an edit that holds the picked date written in that pattern and can also be typed
 * over. Changing the picker or the pattern rewrites the edit through formatDate. dateFits refuses
 * an edit longer than additional::kDateLength, both when the picker is left and in checkFields
 * before printing. The radio groups' checked ids become the request's codes and flags.
 */
#include "client/labels/uIntendedRecInfo.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSignalBlocker>

#include "client/labels/codabar_widgets.h"
#include "client/labels/core/additional_labels.h"
#include "client/labels/core/date_patterns.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/field_leaving.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/print_requests.h"

namespace cv::client {

namespace {

// Builds a titled column of radio buttons whose ids are their positions in items, checks the one
// at index checked, and adds the box to into. checked must be one of those positions.
QButtonGroup *radioGroup(QWidget *parent, QVBoxLayout *into, const QString &title, const QStringList &items,
                         int checked) {
    auto *box = new QGroupBox(title, parent);
    auto *column = new QVBoxLayout(box);
    auto *group = new QButtonGroup(parent);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], box);
        group->addButton(b, i);
        column->addWidget(b);
    }
    group->button(checked)->setChecked(true);
    QObject::connect(group, &QButtonGroup::idClicked, parent, [] { restartIdleTimer(); });
    into->addWidget(box);
    return group;
}

// Yes/No groups have Yes at id 0, so Yes sends "T" and anything else, No or no choice, sends "F".
std::u16string flag(QButtonGroup *yesNo) { return yesNo->checkedId() == 0 ? u"T" : u"F"; }
// The checked position as a decimal string, e.g. "4" for "PLT (Platelets)" in the product group.
std::u16string index(QButtonGroup *g) { return us(QString::number(g->checkedId())); }

}  // namespace

TintendedRecInfo::TintendedRecInfo(QWidget *parent)
    : TLabelPrintFrame(parent, {QStringLiteral("Intended Recipient"), u"4"}) {
    setObjectName(QStringLiteral("intendedRecInfo"));
    // Every free-text edit here takes 20 characters, and makeFreeText is given its caption as
    // well.
    auto edit = [this](const char *name, const char *caption) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        makeFreeText(e, QString::fromLatin1(caption), 20);
        return e;
    };
    edtPatient = edit("edtPatient", "Patient Name");
    edtIDNmbr = edit("edtIDNmbr", "ID Number");
    edtHospital = edit("edtHospital", "Hospital");
    edtOtherProduct = edit("edtOtherProduct", "Other Product");
    // Creates one date's three widgets through output references, so the member pointers are set
    // before birth() and collection() copy them below.
    auto dateParts = [this](const char *picker, const char *pattern, const char *date, const char *caption,
                            QDateEdit *&p, QComboBox *&c, QLineEdit *&e) {
        p = makeDatePicker(this, picker);
        c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(pattern));
        c->setEditable(true);
        // With no completer and NoInsert, typed text stays a pattern only: it is neither completed
        // to a listed pattern nor added as a new list item.
        c->setCompleter(nullptr);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumContentsLength(12);  // the longest listed pattern shows whole
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(date));
        // The edit takes no more than the length dateFits checks, so typing cannot pass it; only a
        // pattern that expands further can.
        limitTyping(e, additional::kDateLength);
        checkReservedOnLeaving(e, QString::fromLatin1(caption));
    };
    dateParts("dtpBirthDate", "cbBDateFormat", "edtBirthDate", "Birth Date", dtpBirthDate, cbBDateFormat,
              edtBirthDate);
    dateParts("dtpColDate", "cbCDateFormat", "edtColDate", "Collection Date", dtpColDate, cbCDateFormat,
              edtColDate);
    btnFormatHelp1 = new QPushButton(QStringLiteral("?"), this);
    btnFormatHelp2 = new QPushButton(QStringLiteral("?"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Patient Name"), edtPatient);
    form->addRow(QStringLiteral("ID Number"), edtIDNmbr);
    form->addRow(QStringLiteral("Hospital"), edtHospital);
    body()->addLayout(form);
    auto *dates = new QHBoxLayout;
    // Called only after both dateParts calls, since birth() and collection() copy the member
    // pointers that the group's connections use.
    dates->addWidget(makeDateGroup(QStringLiteral("Birth Date"), birth(), btnFormatHelp1));
    dates->addWidget(makeDateGroup(QStringLiteral("Collection Date"), collection(), btnFormatHelp2));
    body()->addLayout(dates);
    auto *choices = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    rgProductCode = radioGroup(this, left, QStringLiteral("Product Code"),
                               {QStringLiteral("None"), QStringLiteral("WB (Whole Blood)"),
                                QStringLiteral("RBC (Red Blood Cells)"), QStringLiteral("FFP (Fresh Frozen Plasma)"),
                                QStringLiteral("PLT (Platelets)"), QStringLiteral("CRYO (Cryoprecipitate)"),
                                QStringLiteral("Other Product")},
                               0);
    auto *other = new QFormLayout;
    other->addRow(QStringLiteral("Other Product"), edtOtherProduct);
    left->addLayout(other);
    auto *middle = new QVBoxLayout;
    // Irradiated and Leukocyte Reduced start at No (id 1), so flag() sends "F" for them.
    rgIrradiated = radioGroup(this, middle, QStringLiteral("Irradiated"), {QStringLiteral("Yes"), QStringLiteral("No")}, 1);
    rgLeukoReduced =
        radioGroup(this, middle, QStringLiteral("Leukocyte Reduced"), {QStringLiteral("Yes"), QStringLiteral("No")}, 1);
    auto *right = new QVBoxLayout;
    rgBloodRelative = radioGroup(this, right, QStringLiteral("Blood Relative"),
                                 {QStringLiteral("Not Specified"), QStringLiteral("No"), QStringLiteral("Yes")}, 0);
    rgDonationType = radioGroup(this, right, QStringLiteral("Donation Type"),
                                {QStringLiteral("None Specified"), QStringLiteral("AUTOLOGOUS"),
                                 QStringLiteral("DEDICATED"), QStringLiteral("DESIGNATED"), QStringLiteral("DIRECTED")},
                                0);
    choices->addLayout(left);
    choices->addLayout(middle);
    choices->addLayout(right);
    body()->addLayout(choices);
}

// Pairs the birth date's widgets with the message that dateFits shows when its text is too long.
TintendedRecInfo::DateGroup TintendedRecInfo::birth() const {
    return {dtpBirthDate, cbBDateFormat, edtBirthDate, additional::kBirthDateTooLong};
}
TintendedRecInfo::DateGroup TintendedRecInfo::collection() const {
    return {dtpColDate, cbCDateFormat, edtColDate, additional::kCollectionDateTooLong};
}

QWidget *TintendedRecInfo::makeDateGroup(const QString &title, const DateGroup &g, QPushButton *help) {
    auto *box = new QGroupBox(title, this);
    auto *form = new QFormLayout(box);
    form->addRow(QStringLiteral("Select Date"), g.picker);
    auto *patternRow = new QHBoxLayout;
    patternRow->addWidget(g.pattern, 1);
    help->setMaximumWidth(32);
    patternRow->addWidget(help);
    form->addRow(QStringLiteral("Date  Format"), patternRow);
    form->addRow(title, g.edit);
    // g is captured by value, so each connection keeps the widgets of its own date.
    connect(g.pattern, &QComboBox::editTextChanged, this, [this, g](const QString &t) { patternChanged(g, t); });
    connect(g.picker, &QDateEdit::dateChanged, this, [this, g] {
        restartIdleTimer();
        formatDate(g);
    });
    // The picker's leave check is dateFits, which is false while the edit's text is longer than
    // kDateLength.
    onLeaving(g.picker, [this, g] { return dateFits(g); });
    connect(help, &QPushButton::clicked, this, [this] { showFormatHelp(this, patterns::kTopicCollectionDate); });
    return box;
}

void TintendedRecInfo::patternChanged(const DateGroup &g, const QString &) {
    restartIdleTimer();
    // When showPatternAsShown returns true, the date is neither reformatted nor checked.
    if (showPatternAsShown(g.pattern, false)) return;
    formatDate(g);
    dateFits(g);
}

void TintendedRecInfo::formatDate(const DateGroup &g) {
    // The picked date, with an empty time, is written in the pattern's current text; the result
    // replaces anything typed in the edit.
    g.edit->setText(qs(patterns::formatPattern(us(g.pattern->currentText()), pickedDateTime(g.picker->date(), {}))));
}

bool TintendedRecInfo::dateFits(const DateGroup &g) {
    // A text no longer than kDateLength passes; otherwise fail reports the group's tooLong message
    // at the pattern combo, and its result is returned.
    if (g.edit->text().size() <= additional::kDateLength) return true;
    return fail(g.pattern, qs(std::u16string(g.tooLong)));
}

void TintendedRecInfo::resetDates() {
    // Blockers keep the picker's dateChanged and the combo's editTextChanged from reformatting
    // halfway; formatDate then runs once per group with both the date and the pattern in place.
    for (const DateGroup &g : {birth(), collection()}) {
        {
            QSignalBlocker quiet(g.picker);
            g.picker->setDate(labelClock()().date());
        }
        // With an empty list there is no first item, so the pattern's current text is kept.
        if (g.pattern->count() > 0) {
            QSignalBlocker quiet(g.pattern);
            g.pattern->setCurrentIndex(0);
        }
        formatDate(g);
    }
}

void TintendedRecInfo::activateOwn() {
    std::u16string error;
    // Each row's first field is one pattern. If the file can't be loaded, the error is shown and
    // the combos and dates stay as they were.
    auto list = loadDataFile(u"IntendedRec\\DateFormats.txt", gClientDir, &error);
    if (!list) {
        errorBox(this, qs(error));
        return;
    }
    for (QComboBox *c : {cbBDateFormat, cbCDateFormat}) {
        // Blocked so that clearing and refilling do not call patternChanged for each item;
        // resetDates below formats once.
        QSignalBlocker quiet(c);
        c->clear();
        // Empty rows add nothing.
        for (const TStringArray &row : *list)
            if (!row.empty()) c->addItem(qs(row[0]));
    }
    resetDates();
}

bool TintendedRecInfo::checkFields() {
    if (!requirePrinter()) return false;
    // A date the library would cut is refused here.
    for (const DateGroup &g : {birth(), collection()})
        if (!dateFits(g)) return false;
    return true;
}

TLabelPrintFrame::PrintSend TintendedRecInfo::printRequest(const std::u16string &port, const std::u16string &count) {
    PrintIntendedRecStruct r;
    r.PortNmbr = port;
    r.Patient = us(edtPatient->text());
    r.IDNmbr = us(edtIDNmbr->text());
    r.Hospital = us(edtHospital->text());
    r.BDate = us(edtBirthDate->text());
    r.CDate = us(edtColDate->text());
    // The product code is the list position, from 0 for None to 6 for Other Product.
    r.ProductCode = index(rgProductCode);
    r.IrradiatedFlag = flag(rgIrradiated);
    r.LeukoRedFlag = flag(rgLeukoReduced);
    r.OtherProd = us(edtOtherProduct->text());  // sent whatever the product choice
    // Blood Relative sends "0" Not Specified, "1" No, "2" Yes; Donation Type sends 0 to 4 in list
    // order.
    r.BloodRelCode = index(rgBloodRelative);
    r.DonTypeCode = index(rgDonationType);
    r.NmbrOfLbls = count;
    // r is captured by value, so the request keeps the values read now.
    return [r] { return SendPrintIntendedRec(r); };
}

void TintendedRecInfo::printed(const std::u16string &count) {
    // The message is singular only when count is exactly "1".
    showBox(this, BoxKind::kInformation,
            count == u"1" ? QStringLiteral("Your label is printing") : QStringLiteral("Your labels are printing"));
}

void TintendedRecInfo::clearFields() {
    for (QLineEdit *e : {edtPatient, edtIDNmbr, edtHospital, edtOtherProduct}) e->clear();
    // These are the constructor's defaults again: product None, Irradiated and Leukocyte Reduced
    // No, Blood Relative and Donation Type unspecified.
    rgProductCode->button(0)->setChecked(true);
    rgIrradiated->button(1)->setChecked(true);
    rgLeukoReduced->button(1)->setChecked(true);
    rgBloodRelative->button(0)->setChecked(true);
    rgDonationType->button(0)->setChecked(true);
    // The dates go back to today in the first listed pattern, as on activation.
    resetDates();
}

}  // namespace cv::client
