/*
 * Builders of named buttons and edits, the read-only grid the report windows show, and
 * refuseLeaving, which reports a failed check on leaving an edit.
 */
#include "client/admin/form_widgets.h"

#include <QHeaderView>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/ui_services.h"

namespace cv::client {

QTableWidget *reportGrid(int rows, int columns) {
    auto *g = new QTableWidget(rows, columns);
    g->verticalHeader()->setVisible(false);
    // Each row is one font line plus four pixels high.
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 4);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A search fills it with texts of any length: they scroll inside it.
    fitColumns(g, GridRoom::kForHeaders);
    QPalette p = g->palette();
    // The selection colours are the normal base and text colours, so selected cells look
    // unselected.
    p.setColor(QPalette::Highlight, p.color(QPalette::Base));
    p.setColor(QPalette::HighlightedText, p.color(QPalette::Text));
    g->setPalette(p);
    return g;
}

QPushButton *namedButton(QWidget *parent, const char *name, const QString &caption) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Without autoDefault the button does not become the default when it takes the focus.
    b->setAutoDefault(false);
    return b;
}

QLineEdit *namedEdit(QWidget *parent, const char *name, int maxLength, bool masked) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // Zero or a negative length keeps QLineEdit's own limit.
    if (maxLength > 0) e->setMaxLength(maxLength);
    if (masked) e->setEchoMode(QLineEdit::Password);
    return e;
}

bool refuseLeaving(QLineEdit *edit, const std::vector<std::u16string> &messages) {
    // Each message gets its own box, in order, before the focus goes back; an empty list shows no
    // box and returns true.
    for (const auto &m : messages) errorBox(edit->window(), qs(m));
    if (messages.empty()) return true;
    edit->setFocus();
    return false;
}

}  // namespace cv::client
