#include "client/link/dialogs/moving_on.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include "client/link/dialogs/ui_services.h"

namespace cv::client {

namespace {

// The one control the focus last moved to by itself, until the operator's
// next key, click or move of the focus.
class TabAfterMove : public QObject {
public:
    TabAfterMove() {
        setParent(qApp);
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now != movedTo_) movedTo_ = nullptr;
        });
    }
    void moved(QWidget *to) { movedTo_ = to; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!movedTo_) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: movedTo_ = nullptr; return false;
        case QEvent::KeyPress: break;
        default: return false;
        }
        // A key goes to the control with the focus first, then up to the
        // parents that leave it: only the first receiver counts.
        if (watched != QApplication::focusWidget()) return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (onlyModifies(key->key())) return false;
        const bool tab = key->key() == Qt::Key_Tab && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool stays = tab && watched == movedTo_;
        movedTo_ = nullptr;
        return stays;
    }

private:
    QPointer<QWidget> movedTo_;
};

}  // namespace

void moveOnWhenFull(QWidget *next) {
    static TabAfterMove *watch = new TabAfterMove;
    if (!next) return;
    next->setFocus(Qt::TabFocusReason);
    if (next->hasFocus()) watch->moved(next);
}

}  // namespace cv::client
