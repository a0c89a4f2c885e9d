/*
 * Shows the pick list of products beside an intended-use choice and lets the operator pick one for
 * the label. The first show clears the label's product code, loads the list and fills the intended
 * uses. Select or a double click goes through select, which records the donation type, runs the
 * product choice with its statement questions and closes only when that reports no error. Edit
 * List opens the list editor and reloads the list afterwards; it is shown only to holders of the
 * pick-list right.
 */
#include "client/admin/uSelvix.h"

#include <QGridLayout>
#include <QLabel>

#include "client/admin/core/product_choice.h"
#include "client/admin/core/product_search.h"
#include "client/admin/product_search_group.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/qt_routines.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "client/model/rights.h"

namespace cv::client {
namespace {

// Right checked against gMenuSet; it decides both the empty-list offer and whether Edit List is
// visible.
constexpr int kPickListRight = 10;

}  // namespace

TSelvix::TSelvix(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Selvix"));
    setFixedSize(808, 468);
    cbIntendedUse1 = new QComboBox(this);
    cbIntendedUse1->setObjectName(QStringLiteral("cbIntendedUse1"));
    cbIntendedUse1->setEditable(true);
    lbSelvixList = new QListWidget(this);
    lbSelvixList->setObjectName(QStringLiteral("lbSelvixList"));
    btnEditList = new QPushButton(QStringLiteral("Edit List"), this);
    btnSelect = new QPushButton(QStringLiteral("Select"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Intended Use"), this), 0, 0);
    grid->addWidget(cbIntendedUse1, 0, 1, 1, 2);
    grid->addWidget(
        new QLabel(QStringLiteral("Click to highlight the desired product and then click the select button."), this),
        1, 0, 1, 3);
    grid->addWidget(lbSelvixList, 2, 0, 1, 3);
    grid->addWidget(btnEditList, 3, 0);
    grid->addWidget(btnSelect, 3, 1);
    grid->addWidget(btnCancel, 3, 2);
    connect(btnEditList, &QPushButton::clicked, this, &TSelvix::btnEditListClick);
    connect(btnSelect, &QPushButton::clicked, this, &TSelvix::btnSelectClick);
    // Cancel only restarts the idle timer and rejects; nothing in the label is touched here.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        reject();
    });
    connect(lbSelvixList, &QListWidget::itemDoubleClicked, this, &TSelvix::lbSelvixListDblClick);
    connect(cbIntendedUse1, &QComboBox::currentTextChanged, this, [] { restartIdleTimer(); });
}

void TSelvix::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    FormActivate();
}

// Called on first show and after each visit to the editor, so the widget mirrors the list just
// read.
void TSelvix::readList() {
    list_.load(readPickList());
    fillLines(lbSelvixList, list_.lines());
}

void TSelvix::FormActivate() {
    // showEvent calls this on every show; the flag limits the work to the first one.
    if (activated_) return;
    activated_ = true;
    LabelState &label = clientContext().label;
    label.gSelvixProductCode.clear();
    readList();
    fillIntendedUse(cbIntendedUse1);
    // With an empty list, a holder of the right is offered the editor at once; a No answer, or no
    // right, leaves the empty list in place.
    const bool mayEdit = rightAllowed(gMenuSet, kPickListRight);
    if (list_.size() == 0 && mayEdit &&
        showBox(this, BoxKind::kInformation, QString::fromStdU16String(std::u16string(kPickListEmptyOffer)),
                BoxButtons::kYesNo) == BoxAnswer::kYes) {
        openDialog(QStringLiteral("TEditSelvix"), this);
        readList();
    }
    btnEditList->setVisible(mayEdit);
}

void TSelvix::btnEditListClick() {
    restartIdleTimer();
    openDialog(QStringLiteral("TEditSelvix"), this);
    readList();
}

void TSelvix::select(int line) {
    LabelState &label = clientContext().label;
    label.gProdDonationType =
        prodDonationTypeFor(cbIntendedUse1->currentText().toStdU16String(), clientContext().session.gDonationTypes);
    // The donation type is taken from the intended-use text before the line check, so it is set
    // even when no product is chosen.
    if (line < 0) {
        showBox(this, BoxKind::kWarning, QString::fromStdU16String(std::u16string(kMustSelectProduct)));
        return;
    }
    lbSelvixList->item(line)->setSelected(true);
    const SessionData &session = clientContext().session;
    const StatementTables tables{session.gQnTable, session.gSnTable, session.gSSTable};
    BoxQuestions questions(this);
    // The row's code column picks the product; the questions go through boxes parented to this
    // dialog, against the session's three statement tables.
    const std::u16string error =
        choosePickListProduct(label, list_.rows()[static_cast<size_t>(line)][kPickCode], tables, questions);
    // Runs whether or not the choice failed.
    settleProdDonationType(label);
    if (!error.empty()) {
        // A failed fetch is no product: say why and stay open.
        showBox(this, BoxKind::kError, QString::fromStdU16String(error));
        return;
    }
    accept();
}

void TSelvix::btnSelectClick() {
    restartIdleTimer();
    const auto selected = selectedLines(lbSelvixList);
    // Only the first highlighted line counts; with none, -1 goes to chosenLine along with the line
    // count.
    select(chosenLine(selected.empty() ? -1 : selected.front(), lbSelvixList->count()));
}

// A double click does exactly what Select does.
void TSelvix::lbSelvixListDblClick() { btnSelectClick(); }

}  // namespace cv::client
