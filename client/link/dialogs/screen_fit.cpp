#include "client/link/dialogs/screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace cv::client {

namespace {

// The windows the rule keeps on the screen: what the operator moves and
// closes.  Menus, list pop-ups, calendars and tool tips are placed by Qt
// itself, inside the screen.
bool keptOnScreen(const QWidget *w) {
    if (!w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) return false;
    // A maximized or full-screen window is placed by the windowing system.
    return !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// The frame around the window's inside, as the windowing system draws it
// (none before it tells).
QMargins frameOf(const QWidget *w) {
    const QRect frame = w->frameGeometry(), inside = w->geometry();
    return {std::max(0, inside.left() - frame.left()), std::max(0, inside.top() - frame.top()),
            std::max(0, frame.right() - inside.right()), std::max(0, frame.bottom() - inside.bottom())};
}

// Its least size: what its layout or a fixed size asks, which no resize
// goes below.
QSize leastSize(const QWidget *w) {
    QSize least = w->minimumSize();
    if (const QLayout *layout = w->layout(); layout && layout->sizeConstraint() != QLayout::SetNoConstraint)
        least = least.expandedTo(layout->totalMinimumSize());
    return least;
}

void bound(QWidget *w, const QRect &room) {
    const QMargins frame = frameOf(w);
    const QSize most(room.width() - frame.left() - frame.right(), room.height() - frame.top() - frame.bottom());
    const QSize size = w->size().boundedTo(most).expandedTo(leastSize(w));
    if (size != w->size()) w->resize(size);
}

// The frame moved into the room; a frame larger than the room keeps its
// top left corner (title and first controls) in it.
void place(QWidget *w, const QRect &room) {
    const QRect frame = w->frameGeometry();
    const int x = std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width()));
    const int y = std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top()) w->move(x, y);
}

// The lines a scrolling form keeps in sight however low its window.
constexpr int kFormLinesShown = 6;

class FormScroll : public QScrollArea {
public:
    explicit FormScroll(QWidget *parent) : QScrollArea(parent) {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QSize sizeHint() const override { return around(widget() ? widget()->sizeHint() : QSize()); }
    QSize minimumSizeHint() const override {
        const QSize form = widget() ? widget()->minimumSizeHint() : QSize();
        return around(QSize(form.width(), std::min(form.height(), fontMetrics().height() * kFormLinesShown)));
    }

private:
    // The form's size with the frame and room for the scroll bar beside
    // it, which the form's width never has to give.
    QSize around(QSize form) const {
        const int frame = 2 * frameWidth();
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        return {std::max(form.width(), 0) + frame + bar, std::max(form.height(), 0) + frame};
    }
};

class ScreenFit : public QObject {
public:
    static constexpr const char *kName = "cvScreenFit";
    explicit ScreenFit(QObject *parent) : QObject(parent) { setObjectName(QString::fromLatin1(kName)); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::ShowToParent && type != QEvent::Resize) return false;
        if (!watched->isWidgetType()) return false;
        auto *w = static_cast<QWidget *>(watched);
        if (fitting_ == w || !keptOnScreen(w)) return false;
        const QRect room = screenRoom(w);
        if (room.isEmpty()) return false;
        QPointer<QWidget> guard(w);
        fitting_ = w;
        if (type == QEvent::Show) {
            // Before a dialog centres itself over its parent (which keeps
            // a window that fits inside the screen): only its size here.
            bound(w, room);
        } else if (type == QEvent::ShowToParent || w->isVisible()) {
            bound(w, room);
            if (guard) place(w, room);
        }
        fitting_ = nullptr;
        return false;
    }

private:
    // The window being fitted: its own resize is no new growth.
    QWidget *fitting_ = nullptr;
};

}  // namespace

void keepWindowsOnScreen() {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->findChild<ScreenFit *>(QString::fromLatin1(ScreenFit::kName), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new ScreenFit(app));
}

QRect screenRoom(const QWidget *window) {
    const QScreen *screen = window->screen();
    return screen ? screen->availableGeometry() : QRect();
}

QScrollArea *scrollingForm(QWidget *form, QWidget *parent) {
    auto *area = new FormScroll(parent);
    area->setWidget(form);
    return area;
}

void fitToScreen(QWidget *window) {
    const QRect room = screenRoom(window);
    if (room.isEmpty()) return;
    bound(window, room);
    place(window, room);
}

}  // namespace cv::client
