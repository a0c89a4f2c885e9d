#include "client/link/dialogs/escape_stays.h"

#include <QEvent>
#include <QKeyEvent>

namespace cv::client {

namespace {

// QDialog closes itself on the cancel key (Escape) in its own key handler,
// which a key no control of the window took reaches last; the filter takes
// the key there first and does nothing with it.
class EscapeStays : public QObject {
public:
    explicit EscapeStays(QDialog *dialog) : QObject(dialog) { dialog->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel)) {
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void escapeStaysOpen(QDialog *dialog) { new EscapeStays(dialog); }

}  // namespace cv::client
