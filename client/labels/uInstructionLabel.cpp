/*
 * Builds the instruction label's form and turns it into a print request: a title edit, ten line
 * edits each taking 26 characters, and a two-button justification group. checkFields asks only for
 * a printer. printRequest copies every edit's text and the justification id into one request and
 * returns a closure that sends it later. clearFields empties the edits and unchecks both
 * justification buttons.
 */
#include "client/labels/uInstructionLabel.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/print_requests.h"

namespace cv::client {

namespace {
// How many characters the title and each line edit accept; makeFreeText is given it along with the
// field's caption.
constexpr int kLineLength = 26;
}

TInstructionLbl::TInstructionLbl(QWidget *parent)
    : TLabelPrintFrame(parent, {QStringLiteral("Instruction"), u"2", true, false}) {
    setObjectName(QStringLiteral("InstructionLbl"));
    edtTitle = new QLineEdit(this);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    makeFreeText(edtTitle, QStringLiteral("Title"), kLineLength);
    auto *title = new QFormLayout;
    title->addRow(QStringLiteral("Title"), edtTitle);
    auto *lines = new QGroupBox(QStringLiteral("Label Lines"), this);
    auto *lineForm = new QFormLayout(lines);
    for (size_t i = 0; i < edtLine.size(); ++i) {
        edtLine[i] = new QLineEdit(lines);
        makeFreeText(edtLine[i], QStringLiteral("Line %1").arg(i + 1), kLineLength);
        lineForm->addRow(QStringLiteral("Line %1").arg(i + 1), edtLine[i]);
    }
    auto *justify = new QGroupBox(QStringLiteral("Text Justify"), this);
    auto *justifyRow = new QHBoxLayout(justify);
    rgJustify = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        auto *b = new QRadioButton(i == 0 ? QStringLiteral("Left") : QStringLiteral("Center"), justify);
        // The button's id is what printRequest sends as Justify: 0 for Left, 1 for Center.
        rgJustify->addButton(b, i);
        justifyRow->addWidget(b);
    }
    // Left is chosen on opening, so a request carries "0" unless the operator picks Center.
    rgJustify->button(0)->setChecked(true);
    connect(rgJustify, &QButtonGroup::idClicked, this, [] { restartIdleTimer(); });
    body()->addLayout(title);
    body()->addWidget(lines);
    body()->addWidget(justify);
}

bool TInstructionLbl::checkFields() { return requirePrinter(); }

TLabelPrintFrame::PrintSend TInstructionLbl::printRequest(const std::u16string &port, const std::u16string &count) {
    PrintInstrctLblStruct r;
    r.PortNmbr = port;
    r.Title = us(edtTitle->text());
    // These pointers to the request's ten line fields, in order, let the loop below fill Line1 to
    // Line10 from edtLine by index, so both must have the same length.
    std::u16string *lines[] = {&r.Line1, &r.Line2, &r.Line3, &r.Line4, &r.Line5,
                               &r.Line6, &r.Line7, &r.Line8, &r.Line9, &r.Line10};
    for (size_t i = 0; i < edtLine.size(); ++i) *lines[i] = us(edtLine[i]->text());
    // checkedId gives 0 or 1, or -1 when no button is checked, as after clearFields.
    r.Justify = us(QString::number(rgJustify->checkedId()));
    r.NmbrOfLbls = count;
    // The closure captures r by value, so the request keeps the texts read now even if the edits
    // change before it is sent.
    return [r] { return SendPrintInstrctLbl(r); };
}

void TInstructionLbl::clearFields() {
    edtTitle->clear();
    for (QLineEdit *e : edtLine) e->clear();
    // No justification is chosen after Clear: the request then carries "-1".
    rgJustify->setExclusive(false);
    for (QAbstractButton *b : rgJustify->buttons()) b->setChecked(false);
    rgJustify->setExclusive(true);
}

}  // namespace cv::client
