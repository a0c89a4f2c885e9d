#pragma once
// A scan into a free-text line of a label window that already holds text.
//
// A scanner types its data where the focus is, and the operator may have
// left it in a line that holds a person's text ("abc" in Match Unit Line
// 1).  Typed on as keys, the scan would be glued to that text
// ("abc=W12342600012300") and print with it.  So the line tells a scan by
// its pace (client/link/key_pace.h): the keys after a person's pause that
// come at a scanner's pace and end in its Enter or Tab are read as a scan
// typed at an empty line:
// - in a window that reads scans by what they are (readScansAt: Match Unit
//   / Intended Recipient), an ISBT 128 scan ("=" or "&" first) goes to the
//   window's reader, which puts each structure into its own field or names
//   it in a box; the line keeps the text it held before the scan;
// - anywhere else the scan is the line's text, as it would be typed into
//   the line emptied: the text before it is gone (Ctrl+Z brings it back).
// The keys go into the line as typed meanwhile, so that a person sees each
// key at once; the Enter or Tab then does what it does in the line.  A
// person's keys (a pause at or before the Enter or Tab), keys typed over a
// line that was empty or wholly selected (they are the line's text already),
// and keys interrupted by another key (Backspace, an arrow), a click or the
// focus leaving are left as typed.
// Every free-text line of the label windows has one (TLabelPrintFrame::
// makeFreeText).
#include <QLineEdit>
#include <QObject>

#include "client/link/key_pace.h"

namespace cv::client {

class LineScans : public QObject {
public:
    explicit LineScans(QLineEdit *line);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The keys at a scanner's pace ended: read them as at an empty line.
    void readAsAtAnEmptyLine();

    QLineEdit *line_;
    KeyPace pace_;
    QString run_;           // the run's keys, as typed
    QString before_;        // the line's text before the run
    bool heldText_ = false;  // the run began where the line held text it did not type over
};

}  // namespace cv::client
