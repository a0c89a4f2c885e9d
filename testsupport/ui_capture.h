#pragma once
// The operator's side of the message boxes and the sound "Close" in the
// window tests: every box's text and kind are recorded and answered with `answer`
// (OK unless a test says otherwise), every sound counted; the keys' time
// held (key_time.h).
#include <QList>
#include <QStringList>

#include "client/link/dialogs/ui_services.h"
#include "testsupport/key_time.h"

namespace cv::client::test {

struct UiCapture {
    QStringList boxes;
    QList<BoxKind> kinds;  // of each box, in the same order
    int sounds = 0;
    BoxAnswer answer = BoxAnswer::kOk;

    void install() {
        uiServices().box = [this](QWidget *, BoxKind kind, const QString &text, BoxButtons) {
            boxes << text;
            kinds << kind;
            return answer;
        };
        uiServices().closeSound = [this] { ++sounds; };
        holdKeyTime();
    }
    void clear() {
        boxes.clear();
        kinds.clear();
        sounds = 0;
        answer = BoxAnswer::kOk;
    }
};

}  // namespace cv::client::test
