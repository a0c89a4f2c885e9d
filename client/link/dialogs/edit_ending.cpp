#include "client/link/dialogs/edit_ending.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QMetaProperty>

#include "client/link/dialogs/field_leaving.h"

namespace cv::client {

namespace {

// The innermost T that holds control (control itself included) within
// window; nullptr when none does.
template <class T>
T *holderOf(QWidget *control, QWidget *window) {
    for (QWidget *w = control; w && w != window; w = w->parentWidget())
        if (auto *holder = qobject_cast<T *>(w)) return holder;
    return nullptr;
}

// The grid whose open cell editor holds control (the editor itself or a
// part of it), with that cell; nullptr when control is no cell editor.
QAbstractItemView *cellEditing(QWidget *control, QWidget *window, QWidget **editor, QModelIndex *cell) {
    auto *grid = holderOf<QAbstractItemView>(control, window);
    if (!grid) return nullptr;
    const QModelIndex at = grid->currentIndex();
    QWidget *open = at.isValid() ? grid->indexWidget(at) : nullptr;
    if (!open || (open != control && !open->isAncestorOf(control))) return nullptr;
    *editor = open;
    *cell = at;
    return grid;
}

// What the editor shows, as the cell would hold it.
QVariant shownBy(const QWidget *editor) {
    const QMetaProperty shown = editor->metaObject()->userProperty();
    return shown.isValid() ? shown.read(editor) : QVariant();
}

// Stores the open cell as the grid's delegate does when its editor loses
// the focus; false when the window put back what the cell held.
bool storeCell(QAbstractItemView *grid, QWidget *editor, const QModelIndex &cell) {
    const QVariant shown = shownBy(editor);
    QAbstractItemDelegate *delegate = grid->itemDelegateForIndex(cell);
    const QPersistentModelIndex kept(cell);
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (!kept.isValid() || !shown.isValid()) return true;
    return kept.data(Qt::EditRole).toString() == shown.toString();
}

}  // namespace

bool endEditing(QWidget *window) {
    QWidget *at = window ? window->focusWidget() : nullptr;
    if (!at) return true;
    QWidget *editor = nullptr;
    QModelIndex cell;
    if (QAbstractItemView *grid = cellEditing(at, window, &editor, &cell)) return storeCell(grid, editor, cell);
    QWidget *field = at;
    if (auto *box = holderOf<QAbstractSpinBox>(at, window)) {
        box->interpretText();
        field = box;
    }
    return checkAsLeft(field);
}

}  // namespace cv::client
