#pragma once
// Acting on the window while code under test runs an event loop of its own
// (a message box's, a print's wait): a timer looks every few milliseconds
// whether the moment has come and then acts, once, and returns at once
// otherwise, so that the loop it runs in goes on and can end.  (A wait
// inside a timer's call would hold the loop below it: a print's wait could
// never end to open the box the call waits for.)
//
// When the moment does not come within the generous bound, every open
// message box is closed, so that the code that opened one returns, and
// failure() says what was waited for.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "testsupport/wait.h"

namespace cv::client::test {

class WhenReady {
public:
    WhenReady(std::function<bool()> ready, std::function<void()> act, QString waitedFor)
        : ready_(std::move(ready)), act_(std::move(act)), waitedFor_(std::move(waitedFor)) {
        since_.start();
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }
    WhenReady(const WhenReady &) = delete;
    WhenReady &operator=(const WhenReady &) = delete;

    bool acted() const { return acted_; }
    // "" once acted; else what never came.
    QString failure() const { return acted_ ? QString() : QStringLiteral("never came: ") + waitedFor_; }

private:
    void look() {
        if (ready_()) {
            timer_.stop();
            acted_ = true;
            act_();
            return;
        }
        if (since_.elapsed() < cv::test::kGenerousWaitMs) return;
        timer_.stop();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) box->reject();
    }

    std::function<bool()> ready_;
    std::function<void()> act_;
    QString waitedFor_;
    QTimer timer_;
    QElapsedTimer since_;
    bool acted_ = false;
};

// The message box the operator has in front of them, if one is open.
inline QMessageBox *openBox() {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

// Acts on the next message box that opens.
class NextBox : public WhenReady {
public:
    explicit NextBox(std::function<void(QMessageBox *)> act)
        : WhenReady([] { return openBox() != nullptr; }, [act] { act(openBox()); },
                    QStringLiteral("a message box")) {}
};

// Once `after` has acted: keeps the text of the next message box that
// opens in *text and closes the box with OK.
class BoxAfter : public WhenReady {
public:
    BoxAfter(const WhenReady &after, QString *text, QString waitedFor)
        : WhenReady([&after] { return after.acted() && openBox() != nullptr; },
                    [text] {
                        *text = openBox()->text();
                        QTest::mouseClick(openBox()->button(QMessageBox::Ok), Qt::LeftButton);
                    },
                    std::move(waitedFor)) {}
};

// For a test that expects no box: any message box that opens once `from`
// holds is closed, its text kept in *seen (and its informative text after
// a "|"); acted() then tells that one came.
class AnyBox : public WhenReady {
public:
    explicit AnyBox(QString *seen, std::function<bool()> from = [] { return true; })
        : WhenReady([from = std::move(from)] { return from() && openBox() != nullptr; },
                    [seen] {
                        *seen = openBox()->text() + QLatin1Char('|') + openBox()->informativeText();
                        openBox()->reject();
                    },
                    QStringLiteral("a box")) {}
};

// What a window's Print button and the cursor show at one moment: looked
// at while a print is on its way, Print takes no click, says so, and the
// busy cursor is up.
struct PrintButtonSeen {
    bool enabled = true;
    QString caption;
    bool busyCursor = false;

    static PrintButtonSeen of(const QPushButton *print) {
        const QCursor *cursor = QApplication::overrideCursor();
        return {print->isEnabled(), print->text(), cursor && cursor->shape() == Qt::WaitCursor};
    }
};

}  // namespace cv::client::test
