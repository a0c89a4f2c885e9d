#pragma once
// What an operator cannot read whole in a shown window.  A window is laid
// out from its captions and kinds, so every text must find its room at any
// font and scale; this finds the places where it does not:
//   - a visible caption (QLabel), button, check box, radio button or
//     group-box title whose text is wider or taller than its room, or that
//     its parents cut off;
//   - a grid header section narrower than its text, and a cell of a shown
//     row narrower (or, wrapped, lower) than its text;
//   - an edit narrower than a few characters (or than its maximum length,
//     when that is shorter), a list squashed below the height of its text,
//     a read-only text box whose lines are wider than it.
// Each problem is one line naming the control and what it lacks.  The
// screenshot program runs it on every window it draws.
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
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
#include <QStyleOptionGroupBox>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTextEdit>

#include <QStringList>

namespace cv::test {

// The characters every edit shows at least (fewer when its maximum length
// is shorter).
inline constexpr int kFewCharacters = 6;

namespace layout_detail {
inline QString describe(const QWidget *w, const QString &text) {
    QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (!text.isEmpty()) name += QStringLiteral(" \"%1\"").arg(QString(text).replace(QLatin1Char('\n'), u' '));
    return name;
}

inline QString sizes(QSize need, QSize room) {
    return QStringLiteral("needs %1x%2, has %3x%4").arg(need.width()).arg(need.height()).arg(room.width()).arg(
        room.height());
}

// The part of w that its parents leave on screen, in w's coordinates.  A
// scroll area's viewport does not cut: what lies beyond it can be scrolled
// to.
inline QRect roomLeftByParents(const QWidget *w, const QWidget *window) {
    QRect room = w->rect();
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p)
            break;
        room &= p->rect().translated(-w->mapTo(p, QPoint(0, 0)));
        if (p == window) break;
    }
    return room;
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

    // Room for a few characters, or for all of them when fewer are allowed.
    void edit(const QLineEdit *e) {
        if (qobject_cast<const QAbstractSpinBox *>(e->parentWidget()) ||
            qobject_cast<const QComboBox *>(e->parentWidget()) || !onScreen(e, {}))
            return;
        const int chars = std::min(e->maxLength(), kFewCharacters);
        const QChar sample = e->maxLength() <= kFewCharacters ? QLatin1Char('W') : QLatin1Char('0');
        const int need = e->fontMetrics().horizontalAdvance(QString(chars, sample));
        const int room = textRoom(e);
        if (need > room) add(e, {}, QStringLiteral("edit shows %1 px of text, %2 characters need %3").arg(room).arg(chars).arg(need));
    }

    // A date, time or number box shows its whole value.
    void spinBox(const QAbstractSpinBox *s) {
        auto *e = s->findChild<QLineEdit *>();
        if (!e || !onScreen(s, s->text())) return;
        const int need = e->fontMetrics().horizontalAdvance(e->text());
        const int room = textRoom(e);
        if (need > room) add(s, s->text(), QStringLiteral("value needs %1, has %2").arg(need).arg(room));
    }

    // A list is at least as high as its text.
    void list(const QComboBox *c) {
        if (!onScreen(c, c->currentText())) return;
        const int need = c->fontMetrics().height();
        if (c->height() < need) add(c, c->currentText(), QStringLiteral("squashed to %1 high, text needs %2").arg(c->height()).arg(need));
    }

    // A read-only text box shows its lines whole: what it only shows cannot
    // be wider than it (an edit's own text may scroll).
    void memo(const QAbstractScrollArea *m) {
        const bool readOnly = qobject_cast<const QTextEdit *>(m)        ? static_cast<const QTextEdit *>(m)->isReadOnly()
                              : qobject_cast<const QPlainTextEdit *>(m) ? static_cast<const QPlainTextEdit *>(m)->isReadOnly()
                                                                        : false;
        if (!readOnly || !onScreen(m, {})) return;
        const QScrollBar *bar = m->horizontalScrollBar();
        if (bar->maximum() > 0)
            add(m, {}, QStringLiteral("its lines are %1 px wider than it shows").arg(bar->maximum()));
    }

    static int textRoom(const QLineEdit *e) {
        const QMargins text = e->textMargins();
        const int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) : 0;
        // QLineEdit keeps two pixels clear on each side of its text.
        return e->contentsRect().width() - text.left() - text.right() - 2 * frame - 4;
    }

    const QWidget *window_;
};

}  // namespace layout_detail

inline QStringList layoutProblems(const QWidget *window) {
    layout_detail::Checker checker(window);
    for (const QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisibleTo(window)) checker.check(w);
    return checker.problems;
}

}  // namespace cv::test
