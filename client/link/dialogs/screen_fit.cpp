#include "client/link/dialogs/screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVariant>
#include <algorithm>
#include <cmath>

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

// The frame around the window's inside, as the window manager draws it
// (none before it has framed the window, nor where none frames windows).
// At a scale of a fraction (150 %) Qt rounds the frame's sides to its own
// pixels: each is counted a pixel wider, so that the frame, title bar
// included, never reaches past the room by a pixel of the screen.
QMargins frameOf(const QWidget *w) {
    const QRect frame = w->frameGeometry(), inside = w->geometry();
    QMargins m(std::max(0, inside.left() - frame.left()), std::max(0, inside.top() - frame.top()),
               std::max(0, frame.right() - inside.right()), std::max(0, frame.bottom() - inside.bottom()));
    const qreal ratio = w->devicePixelRatioF();
    if (!m.isNull() && ratio != std::floor(ratio)) m += QMargins(1, 1, 1, 1);
    return m;
}

// The room a window is fitted into: its screen's room, at a scale of a
// fraction less a pixel each side, which Qt's rounding of the window's
// place and size to the screen's pixels may take.
QRect fitRoom(const QWidget *w) {
    const QRect room = screenRoom(w);
    const qreal ratio = w->devicePixelRatioF();
    return room.isEmpty() || ratio == std::floor(ratio) ? room : room.adjusted(1, 1, -1, -1);
}

// Its least size: what its layout or a fixed size asks, which no resize
// goes below.
QSize leastSize(const QWidget *w) {
    QSize least = w->minimumSize();
    if (const QLayout *layout = w->layout(); layout && layout->sizeConstraint() != QLayout::SetNoConstraint)
        least = least.expandedTo(layout->totalMinimumSize());
    return least;
}

// frame: the window's frame, or the one a window manager is expected to
// give it while it has not framed it yet.
void bound(QWidget *w, const QRect &room, const QMargins &frame) {
    const QSize most(room.width() - frame.left() - frame.right(), room.height() - frame.top() - frame.bottom());
    const QSize size = w->size().boundedTo(most).expandedTo(leastSize(w));
    if (size != w->size()) w->resize(size);
}

// The frame moved into the room; a frame larger than the room keeps its
// top left corner (title and first controls) in it.  The window's inside
// is placed, with the frame counted around it: where Qt has not yet
// learnt of the frame, a move of the frame would put the inside there.
void place(QWidget *w, const QRect &room, const QMargins &margins) {
    const QRect frame = w->geometry().marginsAdded(margins);
    const int x = std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width()));
    const int y = std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top())
        w->setGeometry(QRect(QPoint(x + margins.left(), y + margins.top()), w->size()));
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

    // The window's frame as far as it is known: its own once the window
    // manager has framed it, before that the last frame it gave a window.
    QMargins expectedFrame(const QWidget *w) const {
        const QMargins own = frameOf(w);
        return own.isNull() ? lastFrame_ : own;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::ShowToParent && type != QEvent::Resize && type != QEvent::Move &&
            type != QEvent::WindowActivate)
            return false;
        if (!watched->isWidgetType()) return false;
        auto *w = static_cast<QWidget *>(watched);
        if (fitting_ == w || !keptOnScreen(w)) return false;
        const QMargins frame = frameOf(w);
        if (!frame.isNull()) lastFrame_ = frame;
        const QRect room = fitRoom(w);
        if (room.isEmpty()) return false;
        const QMargins expected = expectedFrame(w);
        const QVariant fitted = w->property(kFrameFitted);
        // The first activation comes once the window manager has mapped
        // the window: taken as its frame's arrival too.
        const bool firstActive = type == QEvent::WindowActivate && !w->property(kActivated).toBool();
        if (type == QEvent::WindowActivate && !firstActive) return false;
        if (firstActive) w->setProperty(kActivated, true);
        const bool framedAnew = !frame.isNull() && fitted.isValid() && fitted.value<QMargins>() != frame;
        const bool newFrame = w->isVisible() && (framedAnew || firstActive);
        // A window manager frames a window after it is shown and may place
        // it where it was asked before the frame was counted: a move that
        // brings a new frame, or that takes the frame out of the room
        // (whoever made it), fits the window again.
        const bool inside = room.contains(w->geometry().marginsAdded(expected));
        if (type == QEvent::Move && (!w->isVisible() || (!newFrame && inside))) return false;
        QPointer<QWidget> guard(w);
        fitting_ = w;
        if (newFrame) {
            // The window manager that framed the window may have placed it
            // by a request made before, where Qt believes it elsewhere: the
            // place Qt holds is asked again (Qt asks nothing for a place it
            // holds already, so by a step aside and back).
            const QRect held = w->geometry();
            w->setGeometry(held.translated(1, 0));
            if (guard) w->setGeometry(held);
        }
        if (guard && type == QEvent::Show) {
            // Before a dialog centres itself over its parent (which keeps
            // a window that fits inside the screen): only its size here.
            bound(w, room, expected);
        } else if (guard && (type != QEvent::Resize || w->isVisible())) {
            bound(w, room, expected);
            if (guard) place(w, room, expected);
        }
        if (guard) w->setProperty(kFrameFitted, QVariant::fromValue(frame));
        fitting_ = nullptr;
        return false;
    }

private:
    // The frame a window was last fitted with (none: not framed then).
    static constexpr const char *kFrameFitted = "cvFrameFitted";
    // Set once the window has been active.
    static constexpr const char *kActivated = "cvActivated";
    // The window being fitted: its own resize is no new growth.
    QWidget *fitting_ = nullptr;
    // The last frame the window manager gave a window: a new window is
    // expected to get the same.
    QMargins lastFrame_;
};

ScreenFit *theRule() {
    QCoreApplication *app = QCoreApplication::instance();
    return app ? app->findChild<ScreenFit *>(QString::fromLatin1(ScreenFit::kName), Qt::FindDirectChildrenOnly)
               : nullptr;
}

}  // namespace

void keepWindowsOnScreen() {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || theRule()) return;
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
    const QRect room = fitRoom(window);
    if (room.isEmpty()) return;
    const ScreenFit *rule = theRule();
    const QMargins frame = rule ? rule->expectedFrame(window) : frameOf(window);
    bound(window, room, frame);
    place(window, room, frame);
}

}  // namespace cv::client
