#include "client/link/layout/layout_check.h"

#include "client/link/dialogs/screen_fit.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <cmath>

namespace cv::client {

namespace {

QString describe(const QWidget *w, const QString &text) {
    QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (!text.isEmpty()) name += QStringLiteral(" \"%1\"").arg(QString(text).replace(QLatin1Char('\n'), u' '));
    return name;
}

QString sizes(QSize need, QSize room) {
    return QStringLiteral("needs %1x%2, has %3x%4").arg(need.width()).arg(need.height()).arg(room.width()).arg(
        room.height());
}

// The part of w that its parents leave on screen, in w's coordinates.  A
// scroll area's viewport does not cut: what lies beyond it can be scrolled
// to.
QRect roomLeftByParents(const QWidget *w, const QWidget *window) {
    QRect room = w->rect();
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p)
            break;
        room &= p->rect().translated(-w->mapTo(p, QPoint(0, 0)));
        if (p == window) break;
    }
    return room;
}

bool readOnlyBox(const QAbstractScrollArea *m) {
    if (auto *t = qobject_cast<const QTextEdit *>(m)) return t->isReadOnly();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(m)) return t->isReadOnly();
    return false;
}

// The room a line edit leaves its text.
int textRoom(const QLineEdit *e) {
    const QMargins text = e->textMargins();
    const int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) : 0;
    // QLineEdit keeps two pixels clear on each side of its text.
    return e->contentsRect().width() - text.left() - text.right() - 2 * frame - 4;
}

// Where a caption's text is drawn, in its own coordinates; empty for a
// caption without text (a picture).
QRect labelTextRect(const QLabel *l) {
    if (l->text().trimmed().isEmpty()) return {};
    const int m = l->margin();
    const QRect room = l->contentsRect().adjusted(m, m, -m, -m);
    const Qt::Alignment align = QStyle::visualAlignment(l->layoutDirection(), l->alignment());
    if (Qt::mightBeRichText(l->text()) && l->textFormat() != Qt::PlainText)
        return QStyle::alignedRect(l->layoutDirection(), align, l->sizeHint().boundedTo(room.size()), room);
    int flags = int(align);
    if (l->wordWrap()) flags |= Qt::TextWordWrap;
    return l->fontMetrics().boundingRect(room, flags, l->text()) & room;
}

// Where a text box's text stands, in its own coordinates.
QRect textBoxTextRect(const QTextEdit *e) {
    QTextDocument *doc = e->document();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    QRectF used;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (!b.text().trimmed().isEmpty()) used |= layout->blockBoundingRect(b);
    if (used.isEmpty()) return {};
    const QPoint scrolled(e->horizontalScrollBar()->value(), e->verticalScrollBar()->value());
    const QRect inViewport = used.toAlignedRect().translated(-scrolled) & e->viewport()->rect();
    return inViewport.translated(e->viewport()->geometry().topLeft());
}

// The text of a control that a sibling may cover, in the control's own
// coordinates; empty when it shows none.
QRect shownText(const QWidget *w) {
    if (auto *l = qobject_cast<const QLabel *>(w)) return labelTextRect(l);
    if (auto *t = qobject_cast<const QTextEdit *>(w)) return textBoxTextRect(t);
    if (auto *b = qobject_cast<const QAbstractButton *>(w)) return b->text().isEmpty() ? QRect() : b->rect();
    return {};
}

// What a control draws over the controls below it, in its parent's
// coordinates: a caption without a background only its text, anything else
// its whole area.
QRect drawnArea(const QWidget *w) {
    if (auto *l = qobject_cast<const QLabel *>(w); l && !l->autoFillBackground() && l->pixmap().isNull() &&
                                                   l->frameShape() == QFrame::NoFrame)
        return labelTextRect(l).translated(w->pos());
    return w->geometry();
}

class Checker {
public:
    explicit Checker(const QWidget *window) : window_(window) {}

    void check(const QWidget *w) {
        if (auto *l = qobject_cast<const QLabel *>(w)) label(l);
        else if (auto *b = qobject_cast<const QAbstractButton *>(w)) button(b);
        else if (auto *g = qobject_cast<const QGroupBox *>(w)) groupTitle(g);
        else if (auto *h = qobject_cast<const QHeaderView *>(w)) header(h);
        else if (auto *t = qobject_cast<const QTableView *>(w)) cells(t);
        else if (auto *e = qobject_cast<const QLineEdit *>(w)) edit(e);
        else if (auto *s = qobject_cast<const QAbstractSpinBox *>(w)) spinBox(s);
        else if (auto *c = qobject_cast<const QComboBox *>(w)) list(c);
        else if (auto *m = qobject_cast<const QAbstractScrollArea *>(w)) memo(m);
        covered(w);
    }

    QStringList problems;

private:
    void add(const QWidget *w, const QString &text, const QString &what) {
        problems << QStringLiteral("%1: %2").arg(describe(w, text), what);
    }

    // The whole control must be on screen, or its text is cut with it.
    bool onScreen(const QWidget *w, const QString &text) {
        const QRect room = roomLeftByParents(w, window_);
        if (room == w->rect()) return true;
        add(w, text, QStringLiteral("cut off by its parents: %1 of %2x%3 shown")
                         .arg(QStringLiteral("%1x%2").arg(room.width()).arg(room.height()))
                         .arg(w->width())
                         .arg(w->height()));
        return false;
    }

    void label(const QLabel *l) {
        const QString text = l->text();
        if (text.trimmed().isEmpty() || !onScreen(l, text)) return;
        if (!l->wordWrap()) {
            const QSize need = l->sizeHint();
            if (need.width() > l->width() || need.height() > l->height()) add(l, text, sizes(need, l->size()));
            return;
        }
        const int m = l->margin();
        const QRect room = l->contentsRect().adjusted(m, m, -m, -m);
        const int height = l->heightForWidth(l->width());
        if (height > l->height()) add(l, text, QStringLiteral("wrapped, needs %1 high, has %2").arg(height).arg(l->height()));
        if (Qt::mightBeRichText(text) && l->textFormat() != Qt::PlainText) return;
        for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            if (l->fontMetrics().horizontalAdvance(word) > room.width())
                add(l, text, QStringLiteral("the word \"%1\" is wider than %2").arg(word).arg(room.width()));
    }

    void button(const QAbstractButton *b) {
        const QString text = b->text();
        if (text.isEmpty() || !onScreen(b, text)) return;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = text;
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox *>(b)) contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton *>(b)) contents = QStyle::SE_RadioButtonContents;
        else if (auto *p = qobject_cast<const QPushButton *>(b); p && (p->autoDefault() || p->isDefault()))
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        const QRect room = b->style()->subElementRect(contents, &opt, b);
        QSize need = b->fontMetrics().size(Qt::TextShowMnemonic, text);
        if (!opt.icon.isNull()) need.rwidth() += opt.iconSize.width() + 4;
        // A pushed button's text keeps a pixel clear of its frame each side.
        if (contents == QStyle::SE_PushButtonContents) need.rwidth() += 2;
        if (need.width() > room.width() || need.height() > room.height()) add(b, text, sizes(need, room.size()));
    }

    void groupTitle(const QGroupBox *g) {
        const QString title = g->title();
        if (title.isEmpty() || !onScreen(g, title)) return;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = title;
        opt.lineWidth = 1;
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (g->isFlat()) opt.features |= QStyleOptionFrame::Flat;
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        // Blanks around a title are room the style gives it already.
        const int need = g->fontMetrics().size(Qt::TextShowMnemonic, title.trimmed()).width();
        const int room = std::min(label.right(), g->width() - 1) - std::max(label.left(), 0) + 1;
        if (need > room) add(g, title, QStringLiteral("title needs %1 wide, has %2").arg(need).arg(room));
    }

    void header(const QHeaderView *h) {
        const QAbstractItemModel *model = h->model();
        if (!model || !onScreen(h, {})) return;
        for (int section = 0; section < h->count(); ++section) {
            if (h->isSectionHidden(section)) continue;
            const QString text = model->headerData(section, h->orientation(), Qt::DisplayRole).toString();
            // A column lies inside its grid: one beyond its side shows its
            // texts cut at the grid's edge.
            if (h->orientation() == Qt::Horizontal) {
                const int at = h->sectionViewportPosition(section), end = at + h->sectionSize(section);
                if (at < 0 || end > h->viewport()->width())
                    add(h, text, QStringLiteral("column at %1 to %2 runs past its grid's width %3")
                                     .arg(at)
                                     .arg(end)
                                     .arg(h->viewport()->width()));
            }
            if (text.isEmpty()) continue;
            const int need = h->sectionSizeHint(section), room = h->sectionSize(section);
            if (need > room)
                add(h, text, QStringLiteral("header section needs %1, has %2").arg(need).arg(room));
        }
    }

    // The cells of the rows on screen, in every column (the grid scrolls
    // sideways, not within a cell).
    void cells(const QTableView *t) {
        const QAbstractItemModel *model = t->model();
        QAbstractItemDelegate *delegate = t->itemDelegate();
        if (!model || !delegate) return;
        const int height = t->viewport()->height();
        for (int row = std::max(t->rowAt(0), 0); row < model->rowCount() && t->rowViewportPosition(row) < height; ++row) {
            if (t->isRowHidden(row)) continue;
            for (int column = 0; column < model->columnCount(); ++column) {
                if (t->isColumnHidden(column)) continue;
                const QModelIndex index = model->index(row, column);
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty() || t->indexWidget(index)) continue;
                QStyleOptionViewItem opt;
                opt.initFrom(t);
                opt.font = t->font();
                opt.fontMetrics = t->fontMetrics();
                // A shown grid line takes a pixel of the cell each way.
                const int line = t->showGrid() ? 1 : 0;
                opt.rect = QRect(0, 0, t->columnWidth(column) - line, t->rowHeight(row) - line);
                opt.textElideMode = t->textElideMode();
                if (t->wordWrap()) opt.features |= QStyleOptionViewItem::WrapText;
                const QSize need = delegate->sizeHint(opt, index);
                if (need.width() > opt.rect.width() || need.height() > opt.rect.height())
                    add(t, text, QStringLiteral("cell %1,%2 %3").arg(row).arg(column).arg(sizes(need, opt.rect.size())));
            }
        }
    }

    // Room for a few characters, or for all of them when fewer are allowed;
    // a read-only edit for its whole value (nobody can scroll through it
    // by typing).
    void edit(const QLineEdit *e) {
        if (qobject_cast<const QAbstractSpinBox *>(e->parentWidget()) ||
            qobject_cast<const QComboBox *>(e->parentWidget()) || !onScreen(e, {}))
            return;
        const int chars = std::min(e->maxLength(), kFewCharacters);
        const QChar sample = e->maxLength() <= kFewCharacters ? QLatin1Char('W') : QLatin1Char('0');
        const int need = e->fontMetrics().horizontalAdvance(QString(chars, sample));
        const int room = textRoom(e);
        if (need > room) add(e, {}, QStringLiteral("edit shows %1 px of text, %2 characters need %3").arg(room).arg(chars).arg(need));
        if (e->isReadOnly() && !e->text().isEmpty()) {
            const int value = e->fontMetrics().horizontalAdvance(e->displayText());
            if (value > room) add(e, e->text(), QStringLiteral("read-only value needs %1, has %2").arg(value).arg(room));
        }
    }

    // A date, time or number box shows its whole value.
    void spinBox(const QAbstractSpinBox *s) {
        auto *e = s->findChild<QLineEdit *>();
        if (!e || !onScreen(s, s->text())) return;
        const int need = e->fontMetrics().horizontalAdvance(e->text());
        const int room = textRoom(e);
        if (need > room) add(s, s->text(), QStringLiteral("value needs %1, has %2").arg(need).arg(room));
    }

    // A list is at least as high as its text, and as wide as what it shows
    // and every item it offers: a list elides a text wider than its field.
    void list(const QComboBox *c) {
        if (!onScreen(c, c->currentText())) return;
        const int need = c->fontMetrics().height();
        if (c->height() < need) add(c, c->currentText(), QStringLiteral("squashed to %1 high, text needs %2").arg(c->height()).arg(need));
        int room = 0;
        if (const QLineEdit *e = c->lineEdit()) {
            room = textRoom(e);
        } else {
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            opt.editable = false;
            opt.frame = c->hasFrame();
            opt.currentText = c->currentText();
            opt.subControls = QStyle::SC_All;
            // The label is drawn a pixel in from each side of the field.
            room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width() - 2;
        }
        QStringList texts{c->currentText()};
        for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
        texts.removeDuplicates();
        for (const QString &text : texts) {
            const int width = c->fontMetrics().horizontalAdvance(text);
            if (width > room) {
                const bool shown = text == c->currentText();
                add(c, text, QStringLiteral("%1 needs %2, the list has %3").arg(shown ? "shown text" : "item").arg(width).arg(room));
            }
        }
    }

    // A read-only text box shows its lines whole: what it only shows cannot
    // be wider than it (an edit's own text may scroll), nor taller unless
    // it can be scrolled.
    void memo(const QAbstractScrollArea *m) {
        if (!readOnlyBox(m) || !onScreen(m, {})) return;
        const QScrollBar *bar = m->horizontalScrollBar();
        if (bar->maximum() > 0)
            add(m, {}, QStringLiteral("its lines are %1 px wider than it shows").arg(bar->maximum()));
        if (m->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) return;
        int overflow = 0;
        if (auto *t = qobject_cast<const QTextEdit *>(m))
            overflow = int(std::ceil(t->document()->size().height())) - t->viewport()->height();
        else
            overflow = m->verticalScrollBar()->maximum();
        if (overflow > 0) add(m, {}, QStringLiteral("its text is %1 px taller than it shows").arg(overflow));
    }

    // No control drawn above it among its siblings stands on its text.
    void covered(const QWidget *w) {
        const QWidget *parent = w->parentWidget();
        if (!parent || w == window_) return;
        const QRect text = shownText(w).translated(w->pos());
        if (text.isEmpty()) return;
        const QObjectList &siblings = parent->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget *>(w)) + 1; i < siblings.size(); ++i) {
            auto *above = qobject_cast<const QWidget *>(siblings.at(i));
            if (!above || above->isWindow() || !above->isVisibleTo(window_)) continue;
            const QRect over = drawnArea(above) & text;
            if (!over.isEmpty())
                add(w, textOf(w), QStringLiteral("%1x%2 of its text covered by %3")
                                      .arg(over.width())
                                      .arg(over.height())
                                      .arg(describe(above, textOf(above))));
        }
    }

    static QString textOf(const QWidget *w) {
        if (auto *l = qobject_cast<const QLabel *>(w)) return l->text();
        if (auto *b = qobject_cast<const QAbstractButton *>(w)) return b->text();
        if (auto *t = qobject_cast<const QTextEdit *>(w)) return t->toPlainText();
        return {};
    }

    const QWidget *window_;
};

}  // namespace

QString frameProblem(const QRect &frame, const QRect &room, int spare) {
    if (!room.contains(frame))
        return QStringLiteral("%1x%2 at %3,%4 is not inside its screen's %5x%6 at %7,%8")
            .arg(frame.width())
            .arg(frame.height())
            .arg(frame.x())
            .arg(frame.y())
            .arg(room.width())
            .arg(room.height())
            .arg(room.x())
            .arg(room.y());
    if (frame.height() > room.height() - spare)
        return QStringLiteral("%1 high leaves less than %2 of its screen's %3 free")
            .arg(frame.height())
            .arg(spare)
            .arg(room.height());
    return {};
}

QStringList layoutProblems(const QWidget *window, bool withFrame) {
    Checker checker(window);
    // A shown window lies wholly in the room its screen leaves windows.
    if (withFrame && window->isWindow() && window->isVisible()) {
        const QRect room = screenRoom(window);
        if (const QString wrong = room.isEmpty() ? QString()
                                                 : frameProblem(window->frameGeometry(), room, heightSpare(window));
            !wrong.isEmpty())
            checker.problems << describe(window, window->windowTitle()) + QStringLiteral(": its frame ") + wrong;
    }
    for (const QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisibleTo(window)) checker.check(w);
    return checker.problems;
}

}  // namespace cv::client
