#pragma once
// A typing filter on an edit: a character the edit does not accept is
// removed as soon as it is typed or pasted, the sound "Close" plays and the
// caret goes back one place.  With advanceWhenFull the focus moves to the
// next control when the operator fills the edit; text set by the program
// never moves the focus.
#include <QLineEdit>
#include <QObject>
#include <functional>

namespace cv::client {

class TypingFilter : public QObject {
    Q_OBJECT
public:
    using Accepts = std::function<bool(QChar)>;
    TypingFilter(QLineEdit *edit, Accepts accepts, bool advanceWhenFull = false);

    static Accepts digits();
    static Accepts lettersAndDigits();

private:
    void edited(const QString &text);
    QLineEdit *edit_;
    Accepts accepts_;
    bool advance_;
};

}  // namespace cv::client
