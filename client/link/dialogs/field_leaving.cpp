#include "client/link/dialogs/field_leaving.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <vector>

namespace cv::client {

namespace {

// Set while a check runs or puts the focus back: focus moves then are the
// program's, not the operator's.
bool checking = false;

struct Checking {
    bool was = checking;
    Checking() { checking = true; }
    ~Checking() { checking = was; }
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
    return !checking && next && next != field && next->window() == field->window() && field->isVisible();
}

class LeavingWatch : public QObject {
public:
    explicit LeavingWatch(QWidget *field) : QObject(field), field_(field) {
        setObjectName(QStringLiteral("cvLeavingWatch"));
        field->installEventFilter(this);
    }
    std::vector<std::function<bool()>> checks;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != field_ || event->type() != QEvent::FocusOut ||
            !operatorLeaves(field_, static_cast<QFocusEvent *>(event)))
            return false;
        // The field first lets go of the caret and the selection, so that
        // a check giving the focus back finds it as any focused field.
        QPointer<QWidget> field(field_);
        static_cast<QObject *>(field_)->event(event);
        if (!field) return true;
        Checking scope;
        for (const auto &check : checks)
            if (!check()) break;
        return true;
    }

private:
    QWidget *field_;
};

}  // namespace

void onLeaving(QWidget *field, std::function<bool()> check) {
    auto *watch = dynamic_cast<LeavingWatch *>(
        field->findChild<QObject *>(QStringLiteral("cvLeavingWatch"), Qt::FindDirectChildrenOnly));
    if (!watch) watch = new LeavingWatch(field);
    watch->checks.push_back(std::move(check));
}

void focusForCheck(QWidget *field) {
    if (!field) return;
    Checking scope;
    field->setFocus();
}

}  // namespace cv::client
