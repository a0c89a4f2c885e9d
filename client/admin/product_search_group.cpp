/*
 * Builds the product search group and its code edit, and links the group's combo boxes to the
 * attribute lists loaded from the client directory. combos() always returns the seven boxes in one
 * fixed order: box i is filled from lists_[i], read into KeyChoice texts[i] and set from the rows
 * of showSearchKey. showKey reads lists_, so it depends on loadLists having filled them. The other
 * helpers fill the intended-use box from the donation types file, fill and read list boxes, and
 * ask yes/no questions in a box.
 */
#include "client/admin/product_search_group.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>

#include "client/link/dialogs/qt_routines.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/ui_services.h"
#include "client/admin/core/product_choice.h"
#include "client/link/session.h"
#include "client/model/client_context.h"

namespace cv::client {
namespace {

bool acceptsCodeChar(QChar c, int position) {
    const bool upper = c >= u'A' && c <= u'Z';
    // The first character must be A to Z, the others A to Z or 0 to 9.
    return position == 0 ? upper : upper || (c >= u'0' && c <= u'9');
}

}  // namespace

void makeProductCodeEdit(QLineEdit *edit) {
    // At most five characters.
    edit->setMaxLength(5);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &typed) {
        const QString upper = typed.toUpper();
        QString kept;
        for (QChar c : upper)
            if (acceptsCodeChar(c, static_cast<int>(kept.size()))) kept += c;
        // Text that was typed valid is left alone.
        if (kept == typed) return;
        const int caret = edit->cursorPosition();
        edit->setText(kept);
        // Only a dropped character, not mere upper-casing, moves the caret back one place and
        // plays the sound; "a1" becomes "A1" with the caret where it was.
        if (kept.size() != upper.size()) {
            edit->setCursorPosition(std::max(0, std::min<int>(caret - 1, static_cast<int>(kept.size()))));
            playCloseSound();
        } else {
            edit->setCursorPosition(caret);
        }
    });
}

ProductSearchGroup::ProductSearchGroup(QWidget *parent, Parts parts) : QGroupBox(parent) {
    auto *grid = new QGridLayout(this);
    int row = 0;
    // When asked for, the code edit and its label take the first row, and the lists start on the
    // next one.
    if (parts.codeEdit) {
        edtProductCode = new QLineEdit(this);
        edtProductCode->setObjectName(QStringLiteral("edtProductCode"));
        makeProductCodeEdit(edtProductCode);
        grid->addWidget(new QLabel(QStringLiteral("Product Code "), this), row, 0);
        grid->addWidget(edtProductCode, row++, 1);
    }
    int column = 0;
    // Each list takes a label cell at 2 * column and a box cell beside it, wrapping after
    // listsPerRow; with 3 per row, the seven lists fill rows of 3, 3 and 1.
    auto addList = [&](const char *name, const char *caption) {
        auto *box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setMinimumWidth(180);
        fitItems(box);
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 2 * column);
        grid->addWidget(box, row, 2 * column + 1);
        if (++column >= parts.listsPerRow) {
            column = 0;
            ++row;
        }
        return box;
    };
    cbProductCategory = addList("cbProductCategory", "Product Category");
    cbProductModifier = addList("cbProductModifier", "Product Modifier");
    cbAnticoagulant = addList("cbAnticoagulant", "Anticoagulant");
    cbAdditiveSolution = addList("cbAdditiveSolution", "Additive Solution");
    cbStorageTemperature = addList("cbStorageTemperature", "Storage Temperature");
    cbDrawVolume = addList("cbDrawVolume", "Draw Volume");
    cbIntendedUse = addList("cbIntendedUse", "Manufacturing Caution");
    // A part-filled last row is closed, so the check boxes start on a new row.
    if (column != 0) ++row;
    cbIrradiated = new QCheckBox(QStringLiteral("Irradiated"), this);
    cbSystemOpened = new QCheckBox(QStringLiteral("System Opened"), this);
    grid->addWidget(cbIrradiated, row, 0);
    grid->addWidget(cbSystemOpened, row++, 1);
    btnSearch = new QPushButton(QStringLiteral("Search"), this);
    grid->addWidget(btnSearch, row, 0);
    if (parts.clearButton) {
        btnClear = new QPushButton(QStringLiteral("Clear"), this);
        grid->addWidget(btnClear, row, 1, Qt::AlignLeft);
    }
}

std::array<QComboBox *, kAttributeLists> ProductSearchGroup::combos() const {
    return {cbProductCategory, cbProductModifier,    cbAnticoagulant, cbAdditiveSolution,
            cbStorageTemperature, cbDrawVolume, cbIntendedUse};
}

void ProductSearchGroup::loadLists() {
    TStringArray errors;
    // Each load error is shown in a box, and then every box is filled from whatever was loaded.
    lists_ = loadAttributeLists(gClientDir, &errors);
    for (const auto &e : errors) errorBox(this, QString::fromStdU16String(e));
    auto boxes = combos();
    for (size_t i = 0; i < boxes.size(); ++i) fillComboBox(boxes[i], lists_[i], 1);
}

KeyChoice ProductSearchGroup::choice() const {
    KeyChoice c;
    auto boxes = combos();
    // texts[i] is the current text of box i of combos().
    for (size_t i = 0; i < boxes.size(); ++i) c.texts[i] = boxes[i]->currentText().toStdU16String();
    c.irradiated = cbIrradiated->isChecked();
    c.systemOpened = cbSystemOpened->isChecked();
    return c;
}

void ProductSearchGroup::showKey(std::u16string_view key) {
    const KeyDisplay shown = showSearchKey(lists_, key);
    auto boxes = combos();
    for (size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i]->count() > 0) boxes[i]->setCurrentIndex(std::min(shown.rows[i], boxes[i]->count() - 1));
    cbIrradiated->setChecked(shown.irradiated);
    cbSystemOpened->setChecked(shown.systemOpened);
}

void ProductSearchGroup::resetChoices() {
    for (QComboBox *box : combos())
        if (box->count() > 0) box->setCurrentIndex(0);
    cbIrradiated->setChecked(false);
    cbSystemOpened->setChecked(false);
}

bool BoxQuestions::ask(const std::u16string &question) {
    // True only for Yes.
    return showBox(parent_, BoxKind::kConfirmation, QString::fromStdU16String(question), BoxButtons::kYesNo) ==
           BoxAnswer::kYes;
}

void fillIntendedUse(QComboBox *box) {
    SessionData &session = clientContext().session;
    std::u16string error;
    // The types are stored in the session even when the load fails; they are then empty, and the
    // box is filled from nothing after the error box.
    auto types = loadDataFile(u"ABORh/DonationType.txt", gClientDir, &error);
    session.gDonationTypes = types ? *types : TStringArray2D{};
    if (!types) errorBox(box, QString::fromStdU16String(error));
    fillComboBox(box, session.gDonationTypes, 0);
    // The row for the context's label is chosen only when the box has items.
    if (box->count() > 0) box->setCurrentIndex(intendedUseRow(session.gDonationTypes, clientContext().label));
}

void fillLines(QListWidget *list, const TStringArray &lines) {
    list->clear();
    for (const auto &line : lines) list->addItem(QString::fromStdU16String(line));
    // The list's extent is set once all lines are in.
    setListBoxExtent(list);
}

std::vector<int> selectedLines(const QListWidget *list) {
    std::vector<int> out;
    // The indexes come out in ascending order.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) out.push_back(i);
    return out;
}

}  // namespace cv::client
