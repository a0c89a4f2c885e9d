#pragma once
// The main window's scan entry: the "Set To Scan Mode" switch, the scan
// box (a scanner ends its data with TAB or Enter; the focus stays in the
// box), "Scan Enter", and the "Scanning &Options" menu shown in scan mode.
// A scan is decoded into the label (decodeScan) with the window's boxes
// and dialogs, then the window redraws the label.  A scan that arrives
// while a box of the decoding (or of any other step, a print's included) is
// open, or while a label is being printed, is kept and decoded after the
// box closes and the print has its answer, in the order scanned.  A
// In scan mode a scan reaches the scan box wherever the window's focus was
// left: a list closed by Escape or by a click beside it keeps the focus,
// where a list's type-ahead would take a scan's keys and its Enter would do
// nothing, and a menu closed by Escape leaves the menu bar taking keys
// (letters open its menus, Enter the menu shown).  So a scan's first key
// that reaches a control of the window that takes no text (a list, the
// menu bar, a button, a check box) puts the focus in the scan box and goes
// there, and the rest of the scan follows it.  A key that types nothing
// (an arrow, Escape, Space, Enter alone, a key with Ctrl or Alt) acts at
// the control as usual.  A
// log-out ends the operator's scans: the scan box is emptied, waiting scans
// are dropped, and a scan whose box was open at the idle log-out leaves the
// label as it was before it, opening nothing more, but for the changes its
// refusals told before then (a refused product leaves no product).
#include <QCheckBox>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <cstdint>
#include <functional>
#include <vector>

#include "client/model/scan_decoder.h"

namespace cv::client {

class TCVSolvaneClientMain;

// The window's ports: message boxes, the dialogs through the opener
// registry, the session's lists and the local date.  Once the session they
// were made in has ended (a log-out under a box of the scan) they show and
// open nothing: the operator who scanned has gone.
class WindowScanPorts : public ServerScanPorts {
public:
    // redraw shows the label as it stands (a refusal's change shown
    // before its box opens).
    explicit WindowScanPorts(QWidget *parent, std::function<void()> redraw = {});
    bool sessionEnded() const;
    void message(ScanBox kind, bool sound, const std::u16string &text) override;
    bool ask(ScanBox kind, bool sound, const std::u16string &text) override;
    void refuseChanging(ScanBox kind, bool sound, const std::u16string &text, LabelChange change,
                        LabelState &label) override;
    // The changes told in this session's boxes, made again on label.
    void makeToldChanges(LabelState &label) const;
    const TStringArray2D &donationTypes() override;
    const TStringArray2D &aboRhGroups() override;
    std::chrono::sys_days today() override;
    void promptSpecialStatements(LabelState &label) override;
    void intendedUsePrompt(LabelState &label) override;
    void nCodeEdit(LabelState &label) override;
    void testMessage(LabelState &label) override;

private:
    QWidget *parent_;
    std::function<void()> redraw_;
    std::uint64_t session_;
    std::vector<LabelChange> told_;
};

// The product's special-statement questions as the window asks them.
// Until the statement prompt is part of the client, a product's statements
// stay empty, as when every question is answered No.
using SpecialStatementsPrompt = std::function<void(LabelState &)>;
void setSpecialStatementsPrompt(SpecialStatementsPrompt prompt);

class ScanEntry : public QObject {
    Q_OBJECT
public:
    // Adds the switch and the button above the window's scan box and
    // takes over the "Scanning &Options" menu; redraw shows the label.
    ScanEntry(TCVSolvaneClientMain *window, std::function<void()> redraw);
    ~ScanEntry() override;

    void ChkBoxScanClick();
    void btnScanClick();
    ScanOptions options() const;
    // A log-out: the scan box is emptied and the scans waiting are dropped.
    void endSession();

    QCheckBox *ChkBoxScan;
    QPushButton *btnScan;
    QLineEdit *edtScan;
    QAction *ScanningOptions1 = nullptr;  // the menu, shown in scan mode
    QAction *scanModeItem = nullptr;
    QAction *promptDonationType = nullptr;
    QAction *unknownIntUseROPCS = nullptr;
    int gScanStructCount = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Watches the keys the window's controls get (an application filter:
    // the menu bar and the lists' keys never pass the window's own).
    class ScanKeysToBox;
    ScanKeysToBox *toBox_ = nullptr;
    void showDivisions();
    // Decodes the waiting scans in order, unless a decoding is running
    // already (it takes them when its question is answered).
    void runScans();
    // The handler of what was typed meanwhile, while scan mode is on.
    bool takeTypedScans(const QStringList &scans, const QString &unfinished);
    std::vector<std::u16string> waiting_;
    bool decoding_ = false;
    TCVSolvaneClientMain *window_;
    std::function<void()> redraw_;
};

}  // namespace cv::client
