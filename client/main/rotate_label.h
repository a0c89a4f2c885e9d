#pragma once
// A caption drawn turned by one of eight angles, optionally raised; the
// on-screen label turns the donation number's flag characters by 270
// degrees with it.
#include <QColor>
#include <QWidget>

namespace cv::client {

class TRotateLabel : public QWidget {
    Q_OBJECT
public:
    enum TUgao { ag0, ag45, ag90, ag135, ag180, ag225, ag270, ag315 };

    explicit TRotateLabel(QWidget *parent = nullptr);

    TUgao angle() const { return FUgao; }
    int angleTenths() const { return FZaokretanje; }
    void setAngle(TUgao a);
    // 0, 45, ... 315 set the angle; any other value is ignored.
    void IntToAngle(int value);
    bool text3D() const { return FText3D; }
    void setText3D(bool on);
    bool transparent() const { return !opaque_; }
    void setTransparent(bool on);
    QString caption() const { return caption_; }
    void setCaption(const QString &text);
    QColor color() const { return color_; }
    void setColor(const QColor &c);

signals:
    void clicked();
    void mouseEntered();
    void mouseExited();

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *e) override;
    void enterEvent(QEnterEvent *) override { emit mouseEntered(); }
    void leaveEvent(QEvent *) override { emit mouseExited(); }
    void mouseReleaseEvent(QMouseEvent *) override { emit clicked(); }

private:
    TUgao FUgao = ag45;
    int FZaokretanje = 450;
    bool FText3D = false;
    bool opaque_ = true;
    QString caption_;
    QColor color_;
};

}  // namespace cv::client
