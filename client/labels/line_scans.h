#pragma once
// A scan into a free-text line of a label window that already holds text.
//
// A scanner types its data where the focus is, and the operator may have
// left it in a line that holds a person's text ("Base" in Match Unit Line
// 2).  Typed on as keys, the scan would be glued to that text
// ("Base=W12342600012300") and print with it.  So when an Enter or Tab
// ends keys whose tail is unmistakably a scan (client/model/
// line_scan_rule.h: whole data structures the scan decoder knows, typed at
// a scanner's pace) and the line held text before the scan that its keys
// did not type over, the line's text comes back whole, the scan's keys
// taken out of it, and the scan is read as one typed at an empty line:
// - in a window that reads scans by what they are (readScansAt: Match Unit
//   / Intended Recipient), it goes to the window's reader, which puts each
//   structure into its own field or names it in a box; the line keeps its
//   text;
// - anywhere else the scan is the line's text, as it would be typed into
//   the line emptied: the text before it is gone (Ctrl+Z brings it back).
// The keys go into the line as typed meanwhile, so that a person sees each
// key at once; the Enter or Tab then does what it does in the line.  Any
// other keys (a person's, however fast, or a scanner's that sends no Enter
// or Tab) stay as typed, never replacing or dropping text.  Keys typed
// over a line that was empty or wholly selected are the line's text
// already.
// Every free-text line of the label windows has one (TLabelPrintFrame::
// makeFreeText), and so has each value of the wristband and custom labels'
// grid while it is typed.
#include <QLineEdit>
#include <QObject>
#include <deque>

#include "client/model/line_scan_rule.h"

namespace cv::client {

class LineScans : public QObject {
public:
    explicit LineScans(QLineEdit *line);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The line before one key of the run, and the key.
    struct Before {
        QString text;
        int cursor;
        bool heldText;  // text the key did not type over
        QString key;
    };
    void reset();
    // The last keys of run were a scan: the line as before its first key,
    // and the scan read as at an empty line.
    void readAsAtAnEmptyLine(const std::deque<Before> &run, std::size_t keys);

    QLineEdit *line_;
    LineScanRule rule_;
    std::deque<Before> before_;  // one for each key of rule_'s run
};

}  // namespace cv::client
