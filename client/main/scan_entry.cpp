#include "client/main/scan_entry.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/kept_keys.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "client/main/uCVSolvaneClientMain.h"

namespace cv::client {

namespace {

SpecialStatementsPrompt &statementsPrompt() {
    static SpecialStatementsPrompt prompt;
    return prompt;
}

BoxKind boxKind(ScanBox kind) {
    switch (kind) {
    case ScanBox::kError: return BoxKind::kError;
    case ScanBox::kWarning: return BoxKind::kWarning;
    case ScanBox::kInformation: return BoxKind::kInformation;
    case ScanBox::kQuestion: break;
    }
    return BoxKind::kConfirmation;
}

}  // namespace

// In scan mode, the first key of a scan that reaches a control of the
// window that takes no text moves the focus to the scan box and is typed
// there (scan_entry.h).
class ScanEntry::ScanKeysToBox : public QObject {
public:
    explicit ScanKeysToBox(ScanEntry *entry) : QObject(entry), entry_(entry) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
        auto *control = qobject_cast<QWidget *>(watched);
        QLineEdit *box = entry_->edtScan;
        if (!control || control == box || !box->isEnabled() || !entry_->ChkBoxScan->isChecked()) return false;
        if (control->window() != entry_->window_ || QApplication::activePopupWidget()) return false;
        // Only the key's first receiver: the control with the focus.
        if (control != QApplication::focusWidget() || takesText(control)) return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) return false;
        const QString text = key->text();
        if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace()) return false;
        // No shortcut acts on it: it comes as a key press, taken below.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        box->setFocus(Qt::OtherFocusReason);
        QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), text, key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(box, &typed);
        return true;
    }

private:
    ScanEntry *entry_;
};

void setSpecialStatementsPrompt(SpecialStatementsPrompt prompt) { statementsPrompt() = std::move(prompt); }

WindowScanPorts::WindowScanPorts(QWidget *parent, std::function<void()> redraw)
    : parent_(parent), redraw_(std::move(redraw)), session_(keptKeys().session()) {}

bool WindowScanPorts::sessionEnded() const { return keptKeys().session() != session_; }

void WindowScanPorts::message(ScanBox kind, bool sound, const std::u16string &text) {
    if (sessionEnded()) return;
    if (sound) playCloseSound();
    showBox(parent_, boxKind(kind), qs(text));
}

bool WindowScanPorts::ask(ScanBox kind, bool sound, const std::u16string &text) {
    if (sessionEnded()) return false;
    if (sound) playCloseSound();
    return showBox(parent_, boxKind(kind), qs(text), BoxButtons::kYesNo) == BoxAnswer::kYes;
}

void WindowScanPorts::refuseChanging(ScanBox kind, bool sound, const std::u16string &text, LabelChange change,
                                     LabelState &label) {
    // Told only while its operator is here to be told.
    if (sessionEnded()) return ServerScanPorts::refuseChanging(kind, sound, text, change, label);
    told_.push_back(change);
    change(label);
    // The label behind the box already shows what the box says is gone.
    if (redraw_) redraw_();
    message(kind, sound, text);
}

void WindowScanPorts::makeToldChanges(LabelState &label) const {
    for (LabelChange change : told_) change(label);
}

const TStringArray2D &WindowScanPorts::donationTypes() { return clientContext().session.gDonationTypes; }
const TStringArray2D &WindowScanPorts::aboRhGroups() { return clientContext().session.gABORhGroups; }
std::chrono::sys_days WindowScanPorts::today() { return localNow().date; }

void WindowScanPorts::promptSpecialStatements(LabelState &label) {
    if (sessionEnded()) return;
    if (statementsPrompt()) {
        statementsPrompt()(label);
        return;
    }
    label.gStmtText.clear();
    label.gOtherStmtText.clear();
    label.gAffQuestCode.clear();
}

void WindowScanPorts::intendedUsePrompt(LabelState &) {
    if (!sessionEnded()) openDialog(QStringLiteral("TDonationTypePrompt"), parent_);
}
void WindowScanPorts::nCodeEdit(LabelState &) {
    if (!sessionEnded()) openDialog(QStringLiteral("TNCodeEdit"), parent_);
}
void WindowScanPorts::testMessage(LabelState &) {
    if (!sessionEnded()) openDialog(QStringLiteral("TTestMessage"), parent_);
}

ScanEntry::ScanEntry(TCVSolvaneClientMain *window, std::function<void()> redraw)
    : QObject(window), edtScan(window->edtScan), window_(window), redraw_(std::move(redraw)) {
    ChkBoxScan = new QCheckBox(QStringLiteral("Set To Scan Mode"), edtScan->parentWidget());
    ChkBoxScan->setObjectName(QStringLiteral("ChkBoxScan"));
    btnScan = new QPushButton(QStringLiteral("Scan Enter"), edtScan->parentWidget());
    btnScan->setObjectName(QStringLiteral("btnScan"));
    btnScan->setFocusPolicy(Qt::NoFocus);
    fitToCaption(btnScan);
    auto *row = new QHBoxLayout;
    row->addWidget(ChkBoxScan);
    row->addWidget(btnScan);
    if (auto *layout = qobject_cast<QBoxLayout *>(edtScan->parentWidget()->layout()))
        layout->insertLayout(layout->indexOf(edtScan), row);
    for (QAction *a : window->menuBar()->actions())
        if (a->text() == QStringLiteral("Scanning &Options")) ScanningOptions1 = a;
    scanModeItem = window->menuItem(QStringLiteral("Set To Scan Mode"));
    unknownIntUseROPCS = window->menuItem(QStringLiteral("Unknown Intended Use Resolved on Product Code Scan"));
    promptDonationType = window->menuItem(QStringLiteral("Prompt for Unknown Intended Use on Scan"));
    for (QAction *option : {promptDonationType, unknownIntUseROPCS})
        if (option) connect(option, &QAction::triggered, edtScan, [this] { edtScan->setFocus(); });
    if (scanModeItem)
        connect(scanModeItem, &QAction::triggered, this, [this](bool on) {
            ChkBoxScan->setChecked(on);
            ChkBoxScanClick();
        });
    connect(ChkBoxScan, &QCheckBox::clicked, this, &ScanEntry::ChkBoxScanClick);
    connect(btnScan, &QPushButton::clicked, this, &ScanEntry::btnScanClick);
    connect(edtScan, &QLineEdit::returnPressed, this, &ScanEntry::btnScanClick);
    edtScan->installEventFilter(this);
    toBox_ = new ScanKeysToBox(this);
    qApp->installEventFilter(toBox_);
}

ScanEntry::~ScanEntry() { setScanReceiver(window_, nullptr); }

ScanOptions ScanEntry::options() const {
    ScanOptions o;
    o.promptDonationType = promptDonationType && promptDonationType->isChecked();
    o.unknownIntUseROPCS = unknownIntUseROPCS && unknownIntUseROPCS->isChecked();
    o.autologousDonor = gAutologousDonor;
    return o;
}

void ScanEntry::ChkBoxScanClick() {
    restartIdleTimer();
    const bool on = ChkBoxScan->isChecked();
    if (scanModeItem) scanModeItem->setChecked(on);
    btnScan->setEnabled(on);
    edtScan->setEnabled(on);
    if (ScanningOptions1) ScanningOptions1->setVisible(on);
    setScanReceiver(window_, on ? TypedMeanwhile([this](const QStringList &scans, const QString &unfinished) {
        return takeTypedScans(scans, unfinished);
    })
                                : TypedMeanwhile());
    if (on) {
        gScanStructCount = 0;
        edtScan->clear();
        edtScan->setFocus();
    }
}

// TAB ends a scan as Enter does, and the focus stays for the next one.
bool ScanEntry::eventFilter(QObject *watched, QEvent *event) {
    if (watched == edtScan && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
        btnScanClick();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ScanEntry::btnScanClick() {
    restartIdleTimer();
    waiting_.push_back(us(edtScan->text()));
    edtScan->clear();
    runScans();
    edtScan->setFocus();
}

void ScanEntry::runScans() {
    if (decoding_) return;
    decoding_ = true;
    while (!waiting_.empty()) {
        const std::u16string scan = waiting_.front();
        waiting_.erase(waiting_.begin());
        WindowScanPorts ports(window_, redraw_);
        const LabelState before = clientContext().label;
        gScanStructCount = decodeScan(scan, options(), clientContext().label, ports);
        // The idle log-out came under a box of this scan: its operator has
        // gone, and the one now logged in never scanned it.  (A log-in
        // again changes nothing of the label, so before is the label as
        // the new session has it.)  What a refusal's box told had changed
        // stays changed: the operator was told so, whoever closed the box.
        if (ports.sessionEnded()) {
            LabelState kept = before;
            ports.makeToldChanges(kept);
            clientContext().label = std::move(kept);
            gScanStructCount = 0;
        }
        showDivisions();
        redraw_();
    }
    decoding_ = false;
}

bool ScanEntry::takeTypedScans(const QStringList &scans, const QString &unfinished) {
    for (const QString &scan : scans) waiting_.push_back(us(scan));
    // The rest of a scan still arriving goes on in the scan box.
    if (!unfinished.isEmpty()) {
        edtScan->setText(edtScan->text() + unfinished);
        edtScan->setFocus();
    }
    // A box of a scan's decoding: its loop decodes them next.  Any other
    // box or wait (a print, a click's dialog in scan mode): after it.
    if (!decoding_ && !scans.isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this] {
                runScans();
                edtScan->setFocus();
            },
            Qt::QueuedConnection);
    return true;
}

void ScanEntry::endSession() {
    waiting_.clear();
    edtScan->clear();
}

void ScanEntry::showDivisions() {
    const LabelState &label = clientContext().label;
    window_->cbDivUnit->setChecked(label.divUnit);
    window_->cbDivided1->setCurrentText(qs(label.divided1));
    window_->cbDivided2->setCurrentText(qs(label.divided2));
}

}  // namespace cv::client
