/*
 * Runs the "ABO-Rh" dialog: two editable lists for the blood group and intended use, and a
 * phenotype group of four fixed result lists. On its first show, FormActivate reads three lookup
 * files into the session, fills the two editable lists from them and preselects every list from
 * the label. While the dialog is open, resultChanged keeps the Miltenberger list and the other
 * three results exclusive. OK maps the shown texts back through the session's tables and stores
 * each result list's index in the label.
 */
#include "client/main/uAboRh.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "client/link/containers.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/ui_services.h"
#include "client/main/dialog_buttons.h"
#include "client/link/session.h"
#include "client/model/client_context.h"

namespace cv::client {

namespace {

// The length is passed explicitly, so the view needs no terminating null.
QString q(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// The list's rows, or none after an error box naming the file.
TStringArray2D readList(QWidget *parent, std::u16string_view file) {
    std::u16string error;
    std::optional<TStringArray2D> rows = loadDataFile(file, gClientDir, &error);
    // A failed read hands back an empty table, which also empties the session copy that
    // FormActivate stores.
    if (!rows) {
        errorBox(parent, q(error));
        return {};
    }
    return *rows;
}

void fill(QComboBox *box, const TStringArray2D &rows) {
    // Cleared first so that filling again never duplicates items; rows without a first column add
    // no item.
    box->clear();
    for (const auto &row : rows)
        if (!row.empty()) box->addItem(q(row[0]));
}

// The last row whose column equals value exactly; -1 when none.
int lastRow(const TStringArray2D &rows, int column, const std::u16string &value) {
    // Later matches win: for column 0 values "A","B","A" and value "A" the result is 2; rows too
    // short for the column are skipped.
    int found = -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (static_cast<size_t>(column) < rows[i].size() && rows[i][static_cast<size_t>(column)] == value)
            found = static_cast<int>(i);
    return found;
}

void selectIndex(QComboBox *box, const std::u16string &index) {
    // An empty, non-numeric or out-of-range code leaves the list as it is; for example "2" on cbK
    // selects "Positive".
    if (index.empty()) return;
    bool ok = false;
    int i = q(index).toInt(&ok);
    if (ok && i >= 0 && i < box->count()) box->setCurrentIndex(i);
}

}  // namespace

TAboRh::TAboRh(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("ABO-Rh"));
    auto *box = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    cbABORhGroups = new QComboBox(this);
    cbIntendedUse = new QComboBox(this);
    // Editable without insertion: a typed text stays only as the current text and is looked up at
    // OK.
    for (QComboBox *c : {cbABORhGroups, cbIntendedUse}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumWidth(260);
    }
    top->addRow(QStringLiteral("Blood Group/Rh Factor"), cbABORhGroups);
    top->addRow(QStringLiteral("Intended Use"), cbIntendedUse);
    box->addLayout(top);
    grpPhenotype = new QGroupBox(QStringLiteral("Phenotype Information"), this);
    auto *results = new QFormLayout(grpPhenotype);
    cbK = new QComboBox(grpPhenotype);
    cbK->addItems({QStringLiteral("Not Tested"), QStringLiteral("Negative"), QStringLiteral("Positive")});
    cbC = new QComboBox(grpPhenotype);
    cbC->addItems({QStringLiteral("Not Tested"), QStringLiteral("C-Neg c-Pos"), QStringLiteral("C-Pos c-Neg"),
                   QStringLiteral("C-Pos c-Pos")});
    cbE = new QComboBox(grpPhenotype);
    cbE->addItems({QStringLiteral("Not Tested"), QStringLiteral("E-Neg e-Pos"), QStringLiteral("E-Pos e-Neg"),
                   QStringLiteral("E-Pos e-Pos")});
    cbMilt = new QComboBox(grpPhenotype);
    cbMilt->addItems({QStringLiteral("Not Tested"), QStringLiteral("Negative"), QStringLiteral("Postive")});
    results->addRow(QStringLiteral("Anti-Kell Results"), cbK);
    results->addRow(QStringLiteral("Anti-C/Anti-c Results"), cbC);
    results->addRow(QStringLiteral("Anti-E/Anti-e Results"), cbE);
    results->addRow(QStringLiteral("Miltenbeger (Mi III) Results"), cbMilt);
    box->addWidget(grpPhenotype);
    addOkCancel(this, box, &btnOK, &btnCancel);
    // activated fires only on the operator's choice, so the preselection in FormActivate triggers
    // no exclusion.
    for (QComboBox *c : {cbK, cbC, cbE, cbMilt})
        connect(c, &QComboBox::activated, this, [this, c] { resultChanged(c); });
    for (QComboBox *c : {cbABORhGroups, cbIntendedUse})
        connect(c, &QComboBox::activated, this, [] { restartIdleTimer(); });
    connect(btnOK, &QPushButton::clicked, this, &TAboRh::btnOKClick);
}

void TAboRh::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // showEvent runs on every show; activated_ limits FormActivate to the first one for this
    // dialog object.
    if (!activated_) FormActivate();
}

void TAboRh::FormActivate() {
    activated_ = true;
    restartIdleTimer();
    if (gFDAComplianceAuthority) {
        for (QWidget *w : std::initializer_list<QWidget *>{cbK, cbC, cbE, cbMilt, grpPhenotype}) w->setEnabled(false);
        grpPhenotype->setTitle(grpPhenotype->title() + QStringLiteral(" - Not FDA Compliant"));
    }
    LabelState &label = clientContext().label;
    SessionData &session = clientContext().session;
    session.gDonationTypes = readList(this, u"ABORh\\DonationType.txt");
    fill(cbIntendedUse, session.gDonationTypes);
    int type = -1;
    // The label's donation type wins over the product's donation type; the default name is sought
    // only when both are empty.
    if (label.gDonationType.empty() && label.gProdDonationType.empty())
        type = lastRow(session.gDonationTypes, 0, u"Volunteer Allogeneic Donation");
    else if (!label.gDonationType.empty())
        type = lastRow(session.gDonationTypes, 0, label.gDonationType);
    else
        type = lastRow(session.gDonationTypes, 0, label.gProdDonationType);
    // No match (-1) falls back to the first item; an empty list gets -1, which means no selection.
    cbIntendedUse->setCurrentIndex(cbIntendedUse->count() ? std::max(type, 0) : -1);
    session.gABORhGroups = readList(this, u"ABORh\\ABORhGroups.txt");
    fill(cbABORhGroups, session.gABORhGroups);
    // The list shows column 0, but the label's code is matched in column 1.
    int group = lastRow(session.gABORhGroups, 1, label.gABORhCode);
    cbABORhGroups->setCurrentIndex(cbABORhGroups->count() ? std::max(group, 0) : -1);
    session.gAntiKCE = readList(this, u"ABORh\\AntiKCE.txt");
    selectIndex(cbK, label.gKellTestCode);
    selectIndex(cbC, label.gAntiCcCode);
    selectIndex(cbE, label.gAntiEeCode);
    selectIndex(cbMilt, label.gMiltTestCode);
}

void TAboRh::resultChanged(QComboBox *changed) {
    restartIdleTimer();
    // Index 0 is "Not Tested"; for example, choosing "Positive" for Kell disables Miltenberger,
    // and going back to "Not Tested" enables it again unless the FDA authority holds.
    const bool tested = changed->currentIndex() > 0;
    if (changed == cbMilt) {
        for (QComboBox *c : {cbK, cbC, cbE}) c->setEnabled(!tested && !gFDAComplianceAuthority);
    } else {
        cbMilt->setEnabled(!tested && !gFDAComplianceAuthority);
    }
}

void TAboRh::btnOKClick() {
    restartIdleTimer();
    LabelState &label = clientContext().label;
    const SessionData &session = clientContext().session;
    // The codes come from the session tables read at opening, matched on the combo's current text,
    // which may be typed.
    label.gABORhCode = lookUpValue(session.gABORhGroups, cbABORhGroups->currentText().toStdU16String(), 0, 1);
    label.gDonationType = lookUpValue(session.gDonationTypes, cbIntendedUse->currentText().toStdU16String(), 0, 0);
    // The index is stored as text; no selection (-1) is stored as "0", the same as "Not Tested",
    // and "C-Pos c-Neg" becomes "2".
    auto index = [](QComboBox *c) { return QString::number(std::max(c->currentIndex(), 0)).toStdU16String(); };
    label.gKellTestCode = index(cbK);
    label.gAntiCcCode = index(cbC);
    label.gAntiEeCode = index(cbE);
    label.gMiltTestCode = index(cbMilt);
    // Only OK reaches here; Cancel leaves the label untouched.
    accept();
}

}  // namespace cv::client
