#include "client/link/layout/server_frame.h"

#include <QProcess>
#include <QRegularExpression>
#include <cmath>

#include "client/link/dialogs/screen_fit.h"

namespace cv::client {

namespace {

// The output of an X tool run on a window of ours.
QString xTool(const QString &tool, const QWidget &window, const QStringList &more = {}) {
    QProcess p;
    p.start(tool, QStringList{QStringLiteral("-id"), QString::number(window.winId())} + more);
    if (!p.waitForFinished(60000)) return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QRect scaled(const QRect &r, qreal ratio) {
    return {qRound(r.x() * ratio), qRound(r.y() * ratio), qRound(r.width() * ratio), qRound(r.height() * ratio)};
}

// Qt rounds a place, a size and each frame extent to its own pixels at a
// scale of a fraction: a side may be off by a pixel or two.
bool near(const QRect &a, const QRect &b, int by) {
    return std::abs(a.left() - b.left()) <= by && std::abs(a.top() - b.top()) <= by &&
           std::abs(a.right() - b.right()) <= by && std::abs(a.bottom() - b.bottom()) <= by;
}

struct OnServer {
    QRect inside;      // empty: not framed
    QMargins extents;  // the window manager's frame around it
};

OnServer onServer(const QWidget &window) {
    const QRegularExpressionMatch extents =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
            .match(xTool(QStringLiteral("xprop"), window, {QStringLiteral("_NET_FRAME_EXTENTS")}));
    if (!extents.hasMatch()) return {};
    const QString info = xTool(QStringLiteral("xwininfo"), window, {QStringLiteral("-stats"), QStringLiteral("-tree")});
    auto value = [&info](const char *name) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("%1:\\s*(-?\\w+)").arg(QLatin1String(name))).match(info);
        return m.hasMatch() ? m.captured(1) : QString();
    };
    if (!info.contains(QStringLiteral("IsViewable"))) return {};
    // A window the window manager framed has its frame window for parent.
    const QString root = value("Root window id"), parent = value("Parent window id");
    if (parent.isEmpty() || parent == root) return {};
    const QRect inside(value("Absolute upper-left X").toInt(), value("Absolute upper-left Y").toInt(),
                       value("Width").toInt(), value("Height").toInt());
    // _NET_FRAME_EXTENTS: left, right, top, bottom.
    return {inside, QMargins(extents.captured(1).toInt(), extents.captured(3).toInt(), extents.captured(2).toInt(),
                             extents.captured(4).toInt())};
}

}  // namespace

QRect frameOnServer(const QWidget &window) {
    const OnServer seen = onServer(window);
    return seen.inside.isEmpty() ? QRect() : seen.inside.marginsAdded(seen.extents);
}

QRect roomOnServer(const QWidget &window) { return scaled(screenRoom(&window), window.devicePixelRatioF()); }

bool frameSettled(const QWidget &window, QRect *frame) {
    const OnServer seen = onServer(window);
    *frame = seen.inside.isEmpty() ? QRect() : seen.inside.marginsAdded(seen.extents);
    if (frame->isEmpty()) return false;
    const qreal ratio = window.devicePixelRatioF();
    const int by = ratio == std::floor(ratio) ? 0 : 2;
    // The rule counts each side a pixel wider at a scale of a fraction.
    const QMargins fitted = frameFitted(&window) - (by ? QMargins(1, 1, 1, 1) : QMargins());
    const QRect counted = QRect(QPoint(), QSize(1, 1)).marginsAdded(fitted);
    const QRect extents = QRect(QPoint(), QSize(1, 1)).marginsAdded(seen.extents);
    return near(scaled(window.geometry(), ratio), seen.inside, by) && !fitted.isNull() &&
           near(scaled(counted, ratio), extents, by + 1);
}

}  // namespace cv::client
