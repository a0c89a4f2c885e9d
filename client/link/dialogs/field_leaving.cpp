#include "client/link/dialogs/field_leaving.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <vector>

namespace cv::client {

namespace {

// Marks the window while a check runs or puts the focus back: focus moves
// in it then are the program's, not the operator's.
constexpr const char *kChecking = "cvCheckingFields";

class Checking {
public:
    explicit Checking(QWidget *field) : window_(field->window()), was_(window_->property(kChecking).toBool()) {
        window_->setProperty(kChecking, true);
    }
    ~Checking() {
        if (window_) window_->setProperty(kChecking, was_);
    }
    Checking(const Checking &) = delete;
    Checking &operator=(const Checking &) = delete;

private:
    QPointer<QWidget> window_;
    bool was_;
};

bool operatorLeaves(QWidget *field, const QFocusEvent *event) {
    switch (event->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::MouseFocusReason:
        case Qt::ShortcutFocusReason:
        case Qt::OtherFocusReason:
            break;
        default:
            return false;
    }
    // The focus has already moved when the field hears of it.
    const QWidget *next = QApplication::focusWidget();
    return next && next != field && next->window() == field->window() && field->isVisible() &&
           !field->window()->property(kChecking).toBool();
}

class LeavingWatch : public QObject {
public:
    static constexpr const char *kName = "cvLeavingWatch";
    explicit LeavingWatch(QWidget *field) : QObject(field), field_(field) {
        setObjectName(QString::fromLatin1(kName));
        field->installEventFilter(this);
    }
    std::vector<std::function<bool()>> checks;

    bool runChecks() {
        Checking scope(field_);
        for (const auto &check : checks)
            if (!check()) return false;
        return true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != field_ || event->type() != QEvent::FocusOut ||
            !operatorLeaves(field_, static_cast<QFocusEvent *>(event)))
            return false;
        // The field first lets go of the caret and the selection, so that
        // a check giving the focus back finds it as any focused field.
        QPointer<QWidget> field(field_);
        static_cast<QObject *>(field_)->event(event);
        if (field) runChecks();
        return true;
    }

private:
    QWidget *field_;
};

LeavingWatch *watchOf(const QWidget *field) {
    return dynamic_cast<LeavingWatch *>(
        field->findChild<QObject *>(QString::fromLatin1(LeavingWatch::kName), Qt::FindDirectChildrenOnly));
}

}  // namespace

void onLeaving(QWidget *field, std::function<bool()> check) {
    LeavingWatch *watch = watchOf(field);
    if (!watch) watch = new LeavingWatch(field);
    watch->checks.push_back(std::move(check));
}

bool checkAsLeft(QWidget *field) {
    LeavingWatch *watch = field ? watchOf(field) : nullptr;
    return !watch || watch->runChecks();
}

void focusForCheck(QWidget *field) {
    if (!field) return;
    Checking scope(field);
    field->setFocus();
}

}  // namespace cv::client
