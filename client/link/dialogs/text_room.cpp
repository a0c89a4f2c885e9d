#include "client/link/dialogs/text_room.h"

#include "client/link/dialogs/screen_fit.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <vector>

namespace cv::client {

namespace {

// The rows looked at for a column's widths (as Qt's own column sizing).
constexpr int kRowsMeasured = 1000;
// A column of long texts keeps this many characters a line when it wraps.
constexpr int kWrappedCharacters = 16;
// The grid asks for room for all its columns up to this width; a grid of
// more columns than that scrolls sideways.
constexpr int kWidestGrid = 1200;

// The width of the widest word of a text.
int longestWord(const QFontMetrics &fm, QStringView text) {
    int widest = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text[i].isSpace()) continue;
        if (i > start) widest = std::max(widest, fm.horizontalAdvance(text.mid(start, i - start).toString()));
        start = i + 1;
    }
    return widest;
}

// A report grid's cells, drawn and measured with a place to break a line
// after every character of a word too long for a wrapped line (a 2-D
// symbol's data, a file name): such a word wraps inside its column as
// the other words do, never widening the column past the grid.
class BreakingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = breakable(option->text);
    }

private:
    static QString breakable(const QString &text) {
        QString out;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !text[i].isSpace()) continue;
            const QStringView word = QStringView(text).mid(start, i - start);
            if (word.size() > kWrappedCharacters) {
                // A zero-width space: a line may break there, nothing shows.
                for (QChar c : word) out += c, out += QChar(0x200B);
            } else {
                out += word;
            }
            if (i < text.size()) out += text[i];
            start = i + 1;
        }
        return out;
    }
};

class ColumnFitter : public QObject {
public:
    static constexpr const char *kName = "columnFitter";
    ColumnFitter(QTableView *grid, GridRoom asked) : QObject(grid), grid_(grid), asked_(asked) {
        setObjectName(QString::fromLatin1(kName));
        grid->setWordWrap(true);
        grid->viewport()->installEventFilter(this);
        QAbstractItemModel *model = grid->model();
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnFitter::schedule);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnFitter::schedule);
        connect(model, &QAbstractItemModel::dataChanged, this, &ColumnFitter::schedule);
        connect(model, &QAbstractItemModel::headerDataChanged, this, &ColumnFitter::schedule);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnFitter::schedule);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ColumnFitter::schedule);
        connect(model, &QAbstractItemModel::columnsInserted, this, &ColumnFitter::schedule);
        fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize && watched == grid_->viewport()) fit();
        return QObject::eventFilter(watched, event);
    }

private:
    // A burst of cell changes (a grid being filled) is fitted once.
    void schedule() {
        measured_.reset();
        if (pending_) return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            fit();
        });
    }

    // The width the columns share: the grid's inside less a vertical scroll
    // bar, kept whether or not one shows so that rows growing or shrinking
    // never change it.
    int room() const {
        int width = grid_->width() - 2 * grid_->frameWidth();
        if (!grid_->verticalHeader()->isHidden()) width -= grid_->verticalHeader()->width();
        if (grid_->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            width -= grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_);
        return width;
    }

    // What the columns were measured for: a change of any of it, or of the
    // cells, measures them again.
    struct Basis {
        QFont font;
        int line = 0, margin = 0;
        std::vector<bool> hidden;  // per column
        // Per column, what its header asks (0 when the header is hidden):
        // the header hears of a new font only after the grid.
        std::vector<int> headers;
        bool operator==(const Basis &) const = default;
    };
    // Each column's width for its header and widest cell (need) and the
    // least it may be narrowed to (floor).
    struct Widths {
        Basis basis;
        std::vector<int> need, floor;
        bool lineBreaks = false;  // a cell holds a text of several lines
    };

    Basis basis() const {
        Basis b;
        b.font = grid_->font();
        // A shown grid line takes a pixel of each cell.
        b.line = grid_->showGrid() ? 1 : 0;
        b.margin = 2 * (grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_) + 1) + b.line;
        const QHeaderView *header = grid_->horizontalHeader();
        for (int c = 0; c < grid_->model()->columnCount(); ++c) {
            b.hidden.push_back(grid_->isColumnHidden(c));
            b.headers.push_back(header->isHidden() || b.hidden.back() ? 0 : header->sectionSizeHint(c));
        }
        return b;
    }

    Widths measure(Basis b) const {
        const QAbstractItemModel *model = grid_->model();
        const size_t columns = b.hidden.size();
        const int rows = std::min(model->rowCount(), kRowsMeasured);
        const QFontMetrics fm = grid_->fontMetrics();
        QStyleOptionViewItem opt;
        opt.initFrom(grid_);
        opt.font = b.font;
        opt.fontMetrics = fm;
        Widths w{std::move(b), std::vector<int>(columns, 0), std::vector<int>(columns, 0)};
        const int line = w.basis.line, margin = w.basis.margin;
        for (int c = 0; c < int(columns); ++c) {
            if (w.basis.hidden[size_t(c)]) continue;
            int &n = w.need[size_t(c)], &f = w.floor[size_t(c)];
            n = f = w.basis.headers[size_t(c)];
            for (int r = 0; r < rows; ++r) {
                const QModelIndex index = model->index(r, c);
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty() || grid_->indexWidget(index)) continue;
                n = std::max(n, grid_->itemDelegate()->sizeHint(opt, index).width() + line);
                w.lineBreaks = w.lineBreaks || text.contains(QLatin1Char('\n'));
                // A report's long word breaks anywhere (BreakingDelegate).
                if (asked_ == GridRoom::kForCells) f = std::max(f, longestWord(fm, text) + margin);
            }
            f = std::min(std::max(f, fm.averageCharWidth() * kWrappedCharacters + margin), n);
        }
        return w;
    }

    // Shares the room out.  The cells are measured once for a run of
    // resizes (a window being dragged wider), not at every step.
    void fit() {
        const int columns = grid_->model()->columnCount();
        if (columns == 0) return;
        Basis b = basis();
        if (!measured_ || measured_->basis != b) measured_ = measure(std::move(b));
        const std::vector<int> &need = measured_->need, &floor = measured_->floor;
        QHeaderView *header = grid_->horizontalHeader();
        // The window holds every column at its floor, or every header (up
        // to the widest grid, and to what the window can have on its
        // screen).
        const int chrome = grid_->width() - room();
        int least = 0;
        for (size_t c = 0; c < floor.size(); ++c)
            least += asked_ == GridRoom::kForHeaders ? measured_->basis.headers[c] : floor[c];
        grid_->setMinimumWidth(std::min({least + chrome, kWidestGrid, widthOnScreen()}));
        // The widest columns give way first: every column gets at most
        // `cap`, never less than its floor, with cap as large as fits.
        const int space = room();
        auto total = [&](int cap) {
            int sum = 0;
            for (int c = 0; c < columns; ++c) sum += std::max(floor[size_t(c)], std::min(need[size_t(c)], cap));
            return sum;
        };
        int cap = *std::max_element(need.begin(), need.end());
        if (total(cap) > space) {
            int low = 0, high = cap;
            while (low < high) {
                const int mid = (low + high + 1) / 2;
                if (total(mid) <= space) low = mid;
                else high = mid - 1;
            }
            cap = low;
        }
        bool wraps = false;
        for (int c = 0; c < columns; ++c) {
            if (grid_->isColumnHidden(c)) continue;
            const int width = std::max(floor[size_t(c)], std::min(need[size_t(c)], cap));
            wraps = wraps || width < need[size_t(c)];
            header->resizeSection(c, width);
        }
        // Rows grow to wrapped cells and to texts of several lines.
        if (wraps || wrapped_ || measured_->lineBreaks) grid_->resizeRowsToContents();
        wrapped_ = wraps;
    }

    // The most the grid can be wide with its window inside its screen.
    int widthOnScreen() const {
        const QWidget *window = grid_->window();
        const QRect room = screenRoom(window);
        if (room.isEmpty() || window == grid_) return QWIDGETSIZE_MAX;
        return std::max(0, room.width() - (window->frameGeometry().width() - grid_->width()));
    }

    QTableView *grid_;
    GridRoom asked_;
    bool pending_ = false;
    bool wrapped_ = false;  // rows were grown to wrapped cells
    std::optional<Widths> measured_;  // none until measured, and after the cells change
};

}  // namespace

void fitCharacters(QLineEdit *edit, int characters) {
    const int n = std::min(characters > 0 ? characters : edit->maxLength(), kWidestEdit);
    // Short fields hold codes whose every character may be a wide one.
    const QChar sample = n <= 6 ? QLatin1Char('W') : QLatin1Char('0');
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    opt.state |= QStyle::State_Sunken;
    const QMargins text = edit->textMargins(), contents = edit->contentsMargins();
    // QLineEdit keeps two pixels clear on each side of its text.
    const int width = edit->fontMetrics().horizontalAdvance(QString(n, sample)) + 4 + text.left() + text.right() +
                      contents.left() + contents.right();
    edit->setMinimumWidth(
        edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(width, edit->fontMetrics().height()), edit)
            .width());
}

void fitLines(QPlainTextEdit *box) {
    const auto fit = [box] {
        const QFontMetrics fm = box->fontMetrics();
        int widest = 0;
        for (const QString &line : box->toPlainText().split(u'\n'))
            widest = std::max(widest, fm.horizontalAdvance(line));
        widest = std::min(widest, fm.averageCharWidth() * kWidestLine);
        const int margins = 2 * (box->frameWidth() + int(box->document()->documentMargin())) +
                            box->contentsMargins().left() + box->contentsMargins().right() + 2;
        box->setMinimumWidth(std::max(box->minimumWidth(), widest + margins));
    };
    QObject::connect(box, &QPlainTextEdit::textChanged, box, fit);
    fit();
}

void fitToCaption(QPushButton *button, const QStringList &otherCaptions) {
    const QStyle *style = button->style();
    int widest = 0;
    for (const QString &caption : QStringList{button->text()} + otherCaptions)
        widest = std::max(widest, button->fontMetrics().size(Qt::TextShowMnemonic, caption).width());
    button->setMinimumWidth(widest +
                            style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                            2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
}

namespace {

// The texts a list keeps room for besides its items (keepRoomFor), and the
// least width it had before fitItems.
constexpr const char *kRoomFor = "cvRoomFor";
constexpr const char *kItemsFloor = "cvItemsFloor";

void fitToItems(QComboBox *list) {
    const QFontMetrics fm = list->fontMetrics();
    int widest = 0;
    for (int i = 0; i < list->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(list->itemText(i)));
    for (const QString &text : list->property(kRoomFor).toStringList())
        widest = std::max(widest, fm.horizontalAdvance(text));
    QStyleOptionComboBox opt;
    opt.initFrom(list);
    opt.editable = list->isEditable();
    opt.frame = list->hasFrame();
    opt.subControls = QStyle::SC_All;
    // The list draws its text a pixel in from each side of its field.
    const int width = list->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(widest + 2, fm.height()), list).width();
    list->setMinimumWidth(std::max(list->property(kItemsFloor).toInt(), width));
}

}  // namespace

void fitItems(QComboBox *list) {
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A least width set before stays the floor.
    list->setProperty(kItemsFloor, list->minimumWidth());
    const auto fit = [list] { fitToItems(list); };
    QAbstractItemModel *model = list->model();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        QObject::connect(model, signal, list, fit);
    QObject::connect(model, &QAbstractItemModel::modelReset, list, fit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, list, fit);
    fit();
}

void keepRoomFor(QComboBox *list, const QStringList &texts) {
    list->setProperty(kRoomFor, texts);
    fitToItems(list);
}

void fitColumns(QTableView *grid, GridRoom room) {
    if (grid->findChild<QObject *>(QString::fromLatin1(ColumnFitter::kName), Qt::FindDirectChildrenOnly)) return;
    if (room == GridRoom::kForHeaders) grid->setItemDelegate(new BreakingDelegate(grid));
    new ColumnFitter(grid, room);
}

}  // namespace cv::client
