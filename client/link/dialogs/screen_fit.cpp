#include "client/link/dialogs/screen_fit.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVariant>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include <xcb/xcb.h>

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

// The frame extents the window manager set on the window
// (_NET_FRAME_EXTENTS: left, right, top, bottom, in the screen's pixels),
// asked of the X server; nullopt where there is none to ask, or where the
// window manager has not framed the window (or frames none).  Asked each
// time: Qt reads them only at a move of the window, so that a frame that
// came late stays unknown to it until the next move.
xcb_connection_t *xConnection(const QWidget *w) {
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    return c && w->testAttribute(Qt::WA_WState_Created) ? c : nullptr;
}

std::optional<QMargins> extentsOnServer(const QWidget *w) {
    xcb_connection_t *c = xConnection(w);
    if (!c) return std::nullopt;
    static const xcb_atom_t extents = [c] {
        static const char name[] = "_NET_FRAME_EXTENTS";
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return atom;
    }();
    if (extents == XCB_ATOM_NONE) return std::nullopt;
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(w->winId()), extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QMargins> out;
    if (r && r->format == 32 && xcb_get_property_value_length(r) == 16) {
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r));
        out = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    free(r);
    return out;
}

// The window's inside as the X server holds it, in the screen's pixels;
// nullopt where there is no server to ask.
std::optional<QRect> insideOnServer(const QWidget *w) {
    xcb_connection_t *c = xConnection(w);
    if (!c) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t *r =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, xcb_window_t(w->winId()), root, 0, 0), nullptr);
    if (!r) return std::nullopt;
    const QPoint corner(r->dst_x, r->dst_y);
    free(r);
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(w->winId())), nullptr);
    if (!g) return std::nullopt;
    const QSize size(g->width, g->height);
    free(g);
    return QRect(corner, size);
}

// Whether the X server has the window's inside (onServer, asked of it)
// where and as large as Qt holds it (within Qt's rounding to its own
// pixels); true where there is no server to ask.
// A window manager may leave a window where it was before a request Qt
// made while it was busy framing it (openbox, once it has framed a window,
// gives it back the size it had when it began), and Qt, having asked,
// believes it moved.
bool whereQtHoldsIt(const QWidget *w, const std::optional<QRect> &onServer) {
    if (!onServer) return true;
    const qreal ratio = w->devicePixelRatioF();
    const QRect held = w->geometry();
    const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    return near(qRound(onServer->x() / ratio), held.x()) && near(qRound(onServer->y() / ratio), held.y()) &&
           near(qRound(onServer->width() / ratio), held.width()) &&
           near(qRound(onServer->height() / ratio), held.height());
}

// The window's inside as the X server holds it where it is a pixel larger
// than Qt holds it: a window manager may keep a window a pixel larger than
// Qt asked (at a scale of a fraction, rounding up), and Qt, having asked,
// believes the size it asked for.  A size further off is one the window had
// before a request still on its way (news of it comes), not counted.  The
// place is Qt's; where there is no server to ask, Qt's own geometry.
QRect heldGeometry(const QWidget *w) {
    const QRect held = w->geometry();
    const std::optional<QRect> onServer = insideOnServer(w);
    if (!onServer) return held;
    const qreal ratio = w->devicePixelRatioF();
    const auto rounded = [](int side, int asked) { return side - asked == 1 ? side : asked; };
    return QRect(held.topLeft(), QSize(rounded(int(std::ceil(onServer->width() / ratio)), held.width()),
                                       rounded(int(std::ceil(onServer->height() / ratio)), held.height())));
}

// The frame around the window's inside, as the window manager draws it
// (none before it has framed the window, nor where none frames windows),
// in the window's pixels.  At a scale of a fraction each side is counted
// a pixel wider than Qt's rounding to its own pixels may make it, so that
// the frame, title bar included, never reaches past the room by a pixel
// of the screen.
QMargins frameOf(const QWidget *w) {
    const qreal ratio = w->devicePixelRatioF();
    QMargins m;
    if (const std::optional<QMargins> onServer = extentsOnServer(w)) {
        const auto logical = [ratio](int side) { return int(std::ceil(side / ratio)); };
        m = QMargins(logical(onServer->left()), logical(onServer->top()), logical(onServer->right()),
                     logical(onServer->bottom()));
    } else {
        const QRect frame = w->frameGeometry(), inside = w->geometry();
        m = QMargins(std::max(0, inside.left() - frame.left()), std::max(0, inside.top() - frame.top()),
                     std::max(0, frame.right() - inside.right()), std::max(0, frame.bottom() - inside.bottom()));
    }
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
    const QSize most(room.width() - frame.left() - frame.right(),
                     room.height() - frame.top() - frame.bottom() - heightSpare(w));
    const QSize size = w->size().boundedTo(most).expandedTo(leastSize(w));
    if (size != w->size()) w->resize(size);
}

// The frame moved into the room; a frame larger than the room keeps its
// top left corner (title and first controls) in it.  The window's inside
// is placed, with the frame counted around it: where Qt has not yet
// learnt of the frame, a move of the frame would put the inside there.
void place(QWidget *w, const QRect &room, const QMargins &margins) {
    const QRect frame = heldGeometry(w).marginsAdded(margins);
    const int x = std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width()));
    const int y = std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top())
        w->setGeometry(QRect(QPoint(x + margins.left(), y + margins.top()), w->size()));
}

// A dialog of a window (a message box, a label window opened from the main
// window): its frame centred over its window's frame.  Qt's own centring
// guesses the frame, and a window manager that places a window it was
// given no place for puts it where it likes (openbox: the screen's top
// left corner).
QWidget *ownerOf(const QWidget *w) {
    if (w->windowType() != Qt::Dialog || !w->parentWidget()) return nullptr;
    QWidget *owner = w->parentWidget()->window();
    return owner && owner->isVisible() ? owner : nullptr;
}

// The window's frame, title bar included, where the X server has it, in
// the window's pixels; Qt's own idea of it where there is no server to ask
// or the window manager has not framed the window.  Qt's frameGeometry()
// counts the frame Qt last read, on a busy machine none yet or an out of
// date one: a dialog centred by it stands off its window.
QRect frameWhereItIs(const QWidget *w) {
    const std::optional<QRect> inside = insideOnServer(w);
    const std::optional<QMargins> extents = extentsOnServer(w);
    if (!inside || !extents) return w->frameGeometry();
    const QRect frame = inside->marginsAdded(*extents);
    const qreal ratio = w->devicePixelRatioF();
    return {qRound(frame.x() / ratio), qRound(frame.y() / ratio), qRound(frame.width() / ratio),
            qRound(frame.height() / ratio)};
}

void centreOver(QWidget *w, const QWidget *owner, const QMargins &margins) {
    const QSize frame = w->size().grownBy(margins);
    const QPoint centre = frameWhereItIs(owner).center();
    const QPoint corner(centre.x() - (frame.width() - 1) / 2, centre.y() - (frame.height() - 1) / 2);
    const QRect inside(corner + QPoint(margins.left(), margins.top()), w->size());
    if (inside != w->geometry()) w->setGeometry(inside);
    // Placed: Qt's own guess does not follow (QDialog centres a dialog
    // whose place no one set).
    w->setAttribute(Qt::WA_Moved);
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

class ScreenFit : public QObject, public QAbstractNativeEventFilter {
public:
    static constexpr const char *kName = "cvScreenFit";
    explicit ScreenFit(QObject *parent) : QObject(parent) { setObjectName(QString::fromLatin1(kName)); }

    // The window's frame as far as it is known: its own once the window
    // manager has framed it, before that the last frame it gave a window.
    QMargins expectedFrame(const QWidget *w) const {
        const QMargins own = frameOf(w);
        return own.isNull() ? lastFrame_ : own;
    }

    // The frame the window was last fitted with.
    static QMargins fittedFrame(const QWidget *w) { return w->property(kFrameFitted).value<QMargins>(); }

    // What the X server tells of a window: the window manager framed it
    // (took it into a frame window, set its frame extents, showed it) or
    // moved it.  However late that comes, the window is fitted again once
    // Qt has taken the news in (the fit is queued behind it), so that no
    // frame stays where a frame counted before it was known put it.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        xcb_window_t window = XCB_NONE;
        switch (event->response_type & 0x7f) {
        case XCB_REPARENT_NOTIFY: window = reinterpret_cast<const xcb_reparent_notify_event_t *>(event)->window; break;
        case XCB_MAP_NOTIFY: window = reinterpret_cast<const xcb_map_notify_event_t *>(event)->window; break;
        case XCB_CONFIGURE_NOTIFY:
            window = reinterpret_cast<const xcb_configure_notify_event_t *>(event)->window;
            break;
        case XCB_PROPERTY_NOTIFY: window = reinterpret_cast<const xcb_property_notify_event_t *>(event)->window; break;
        default: return false;
        }
        QWidget *w = QWidget::find(WId(window));
        if (!w || !keptOnScreen(w) || w->property(kRefitDue).toBool()) return false;
        w->setProperty(kRefitDue, true);
        QMetaObject::invokeMethod(
            this,
            [this, guard = QPointer<QWidget>(w)] {
                if (!guard) return;
                guard->setProperty(kRefitDue, false);
                if (guard->isVisible()) fit(guard, Cause::kServer);
            },
            Qt::QueuedConnection);
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        Cause cause;
        switch (type) {
        case QEvent::Show:
        case QEvent::ShowToParent: cause = Cause::kShow; break;
        case QEvent::Resize: cause = Cause::kResize; break;
        case QEvent::Move: cause = Cause::kMove; break;
        case QEvent::WindowActivate: cause = Cause::kActivate; break;
        default: return false;
        }
        if (!watched->isWidgetType()) return false;
        auto *w = static_cast<QWidget *>(watched);
        // Where Qt holds a window came last from the server's news (a
        // spontaneous move or resize) or from a request (the program's or
        // this rule's), whose size is kept.
        if ((cause == Cause::kMove || cause == Cause::kResize) && keptOnScreen(w)) {
            w->setProperty(kToldByServer, event->spontaneous());
            if (!event->spontaneous()) w->setProperty(kAskedSize, w->size());
        }
        if (fitting_ == w || !keptOnScreen(w)) return false;
        fit(w, cause);
        return false;
    }

private:
    enum class Cause { kShow, kResize, kMove, kActivate, kServer };

    void fit(QWidget *w, Cause cause) {
        const QMargins frame = frameOf(w);
        if (!frame.isNull()) lastFrame_ = frame;
        const QRect room = fitRoom(w);
        if (room.isEmpty()) return;
        const QMargins expected = expectedFrame(w);
        const QVariant fitted = w->property(kFrameFitted);
        // The first activation comes once the window manager has mapped
        // the window: taken as its frame's arrival too.
        const bool firstActive = cause == Cause::kActivate && !w->property(kActivated).toBool();
        if (cause == Cause::kActivate && !firstActive) return;
        if (firstActive) w->setProperty(kActivated, true);
        const bool framedAnew = !frame.isNull() && fitted.isValid() && fitted.value<QMargins>() != frame;
        const bool newFrame = w->isVisible() && (framedAnew || firstActive);
        // A window manager frames a window after it is shown and may place
        // it where it was asked before the frame was counted: a move that
        // brings a new frame, or that takes the frame out of the room
        // (whoever made it), fits the window again.
        const bool inside = room.contains(heldGeometry(w).marginsAdded(expected));
        const bool moved = cause == Cause::kMove || cause == Cause::kServer;
        // Qt asked a place or size the server does not have the window in:
        // it is asked again, once the window manager has framed the window
        // (framing, it places and sizes it itself), and once for each place
        // and size the server has it in, so that however late the server's
        // news comes, no request waits on it and none repeats without end.
        // Where Qt holds the window by the server's news, news of where the
        // server has it now is on its way (a busy window manager tells of
        // one state after the next): asking what Qt holds would ask an
        // older place back.
        if (cause == Cause::kShow) w->setProperty(kAskedFrom, QVariant());
        const bool asked = !w->property(kToldByServer).toBool();
        const std::optional<QRect> onServer =
            cause == Cause::kServer && w->isVisible() && !frame.isNull() && asked ? insideOnServer(w) : std::nullopt;
        const bool askAgain = onServer && !whereQtHoldsIt(w, onServer) &&
                              w->property(kAskedFrom).toRect() != *onServer;
        if (moved && !askAgain && (!w->isVisible() || (!newFrame && inside))) return;
        QPointer<QWidget> guard(w);
        fitting_ = w;
        // News of a size before the window was ever active is not the
        // operator's, who has not had it yet: a busy window manager that
        // framed the window kept the size it had before Qt's request (or
        // tells of it late).  The size last asked is asked again.
        if (cause == Cause::kResize && !asked && !w->property(kActivated).toBool()) {
            const QSize size = w->property(kAskedSize).toSize();
            if (size.isValid() && size != w->size()) w->resize(size);
        }
        if (guard && ((newFrame && asked) || askAgain)) {
            // The window manager that framed the window may have placed it
            // by a request made before, where Qt believes it elsewhere: the
            // place and size Qt holds are asked again, of the window itself
            // (Qt asks nothing for a geometry it holds already, so by a step
            // aside and back).  Not of the widget: a widget that keeps its
            // size asks only a move, with the size the window manager last
            // told, so that a size it did not grant is never asked again.
            // Qt may hold a size the window cannot take (a dialog of a fixed
            // size told of the size it was made with): the size asked is the
            // one the widget takes, within its least and most size.
            if (const std::optional<QRect> from = onServer ? onServer : insideOnServer(w))
                w->setProperty(kAskedFrom, *from);
            if (QWindow *window = w->windowHandle()) {
                const QSize size = w->size().expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
                if (size != w->size()) w->resize(size);
                if (guard) {
                    const QRect held = w->geometry();
                    window->setGeometry(held.translated(1, 0));
                    window->setGeometry(held);
                }
            }
        }
        // A dialog of a window opens over it unless the program placed it
        // itself (a place this rule did not give it).
        if (cause == Cause::kShow)
            w->setProperty(kCentredByRule, !w->testAttribute(Qt::WA_Moved) ||
                                               w->property(kCentredAt).toRect() == w->geometry());
        const QWidget *owner = w->property(kCentredByRule).toBool() ? ownerOf(w) : nullptr;
        if (guard && (cause == Cause::kShow || (owner && newFrame && !frame.isNull() && !w->property(kCentred).toBool()))) {
            // A dialog of a window opens centred over it, once with the
            // frame counted as expected and again once its own frame is
            // known; then kept in the room.  Other windows keep their
            // place when they are shown, until the window manager has
            // framed them.
            bound(w, room, expected);
            if (guard && owner) {
                centreOver(w, owner, expected);
                if (guard) place(w, room, expected);
                if (guard) w->setProperty(kCentredAt, w->geometry());
                if (guard && !frame.isNull()) w->setProperty(kCentred, true);
            } else if (guard && cause != Cause::kShow) {
                place(w, room, expected);
            }
        } else if (guard && owner && cause == Cause::kResize &&
                   (w->property(kCentredAt).toRect().topLeft() - w->geometry().topLeft()).manhattanLength() <= 2) {
            // A box grows to its text as it shows (and with what is typed
            // meanwhile): where no one moved it since (but for Qt's
            // rounding at a scale of a fraction), it stays centred.
            bound(w, room, expected);
            if (guard) centreOver(w, owner, expected);
            if (guard) place(w, room, expected);
            if (guard) w->setProperty(kCentredAt, w->geometry());
        } else if (guard && (cause != Cause::kResize || w->isVisible())) {
            bound(w, room, expected);
            if (guard) place(w, room, expected);
        }
        if (guard) {
            w->setProperty(kFrameFitted, QVariant::fromValue(frame));
            // Shown again, a dialog is centred again.
            if (cause == Cause::kShow && frame.isNull()) w->setProperty(kCentred, false);
        }
        fitting_ = nullptr;
    }

    // The frame a window was last fitted with (none: not framed then).
    static constexpr const char *kFrameFitted = "cvFrameFitted";
    // Set once the window has been active.
    static constexpr const char *kActivated = "cvActivated";
    // Set once a dialog has been centred over its window with its own frame.
    static constexpr const char *kCentred = "cvCentred";
    // The dialog's place is this rule's: it is centred when shown, and
    // again once framed.
    static constexpr const char *kCentredByRule = "cvCentredByRule";
    // Where the rule placed it last.
    static constexpr const char *kCentredAt = "cvCentredAt";
    // Where the server had the window's inside when its place and size
    // were last asked again (the screen's pixels).
    static constexpr const char *kAskedFrom = "cvAskedFrom";
    // Qt holds the window where the server's news last put it.
    static constexpr const char *kToldByServer = "cvToldByServer";
    // The size the window was last asked to take.
    static constexpr const char *kAskedSize = "cvAskedSize";
    // A fit is queued behind what the X server told of the window.
    static constexpr const char *kRefitDue = "cvRefitDue";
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
    auto *rule = new ScreenFit(app);
    app->installEventFilter(rule);
    app->installNativeEventFilter(rule);
}

int heightSpare(const QWidget *window) { return window->fontMetrics().height(); }

QMargins frameFitted(const QWidget *window) { return ScreenFit::fittedFrame(window); }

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
