/*
 * Draws a caption turned by one of eight 45-degree steps, optionally raised or on a filled
 * background; every setter stores its value and schedules a repaint, and paintEvent places the
 * caption through rotatedAnchor.
 */
#include "client/main/rotate_label.h"

#include <QEvent>
#include <QPainter>

#include "client/model/label_preview_core.h"

namespace cv::client {

TRotateLabel::TRotateLabel(QWidget *parent) : QWidget(parent), color_(palette().color(QPalette::Window)) {
    setGeometry(0, 0, 90, 90);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    f.setBold(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::red);
    setPalette(p);
}

void TRotateLabel::setAngle(TUgao a) {
    if (a == FUgao) return;
    FUgao = a;
    // The angle is kept in tenths of a degree: ag90 (2) gives 900, and paintEvent divides by 10 to
    // get 90 back.
    FZaokretanje = static_cast<int>(a) * 450;
    update();
}

void TRotateLabel::IntToAngle(int value) {
    // Only multiples of 45 from 0 to 315 map to an enum step: 90 becomes ag90, while 100 or 360 is
    // ignored.
    if (value < 0 || value > 315 || value % 45 != 0) return;
    setAngle(static_cast<TUgao>(value / 45));
}

void TRotateLabel::setText3D(bool on) {
    FText3D = on;
    update();
}

void TRotateLabel::setTransparent(bool on) {
    // opaque_ is the inverse of transparent, and an unchanged setting skips the repaint.
    if (opaque_ == !on) return;
    opaque_ = !on;
    update();
}

void TRotateLabel::setCaption(const QString &text) {
    caption_ = text;
    update();
}

void TRotateLabel::setColor(const QColor &c) {
    color_ = c;
    update();
}

void TRotateLabel::changeEvent(QEvent *e) {
    QWidget::changeEvent(e);
    switch (e->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::StyleChange: update(); break;
    default: break;
    }
}

void TRotateLabel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (opaque_) p.fillRect(rect(), color_);
    p.setFont(font());
    const QFontMetrics fm(font());
    const int tw = fm.horizontalAdvance(caption_), th = fm.height();
    const int degrees = FZaokretanje / 10;
    const Anchor a = rotatedAnchor(degrees, width(), height(), tw, th);
    // The anchor is the caption's top left corner in the turned frame;
    // angles turn counter-clockwise on screen.
    auto draw = [&](int dx, int dy, const QColor &c) {
        p.save();
        p.translate(a.x + dx, a.y + dy);
        p.rotate(-degrees);
        p.setPen(c);
        // drawText takes a baseline, so the ascent puts the caption's top at the anchor.
        p.drawText(0, fm.ascent(), caption_);
        p.restore();
    };
    const QColor text = palette().color(QPalette::WindowText);
    // A disabled caption is drawn etched, whatever FText3D says: a light copy one pixel down and
    // right, under a dark one.
    if (!isEnabled()) {
        draw(1, 1, palette().color(QPalette::Light));
        draw(0, 0, palette().color(QPalette::Dark));
        return;
    }
    if (FText3D) draw(-1, -1, palette().color(QPalette::Light));
    draw(0, 0, text);
}

}  // namespace cv::client
