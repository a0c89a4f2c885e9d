#include "client/link/dialogs/ui_services.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>
#include <utility>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/kept_keys.h"
#include "client/link/key_pace.h"
#include "client/link/operator_texts.h"
#include "client/link/print_requests.h"

namespace cv::client {

namespace {

// What the operator typed while input was held is kept in keptKeys(),
// whose policy says whose it is and where it goes.  Holds nest (the result
// box of a print opens inside the print's hold, a question inside a
// message's handler): they share the one record; the innermost open box
// shows what is kept at its window, and what no box named is handed over
// when the last hold ends, so that the order typed is the order handed
// over.
struct KeptDisplay {
    QMessageBox *in = nullptr;          // the innermost box that holds
    KeptKeys::Window window = nullptr;  // its window: the box shows what is kept there
    bool namesThem = false;             // as not used there (KeptKeys::keysGoBack)
    QString as;                         // its informative text: %1 the kept scans (namesThem: %1 what to do
                                        // with them, againWords, and %2 the kept scans)
};

KeptDisplay &display() {
    static KeptDisplay d;
    return d;
}

// The windows that take scans now, each with its handler.
QHash<KeptKeys::Window, TypedMeanwhile> &receivers() {
    static QHash<KeptKeys::Window, TypedMeanwhile> r;
    return r;
}

// The windows that read a scan held at one of their controls.
QHash<const QWidget *, std::function<void(const QString &)>> &scanReaders() {
    static QHash<const QWidget *, std::function<void(const QString &)>> r;
    return r;
}

// The dynamic property that marks a window the operator scans at while
// another takes scans.
constexpr const char *kScannedAtProperty = "cvScannedAt";

// Whether window reads scan by what it is: an ISBT 128 scan begins with
// "=" or "&".
bool readsScan(const QWidget *window, const QString &scan) {
    return scanReaders().contains(window) && (scan.startsWith(u'=') || scan.startsWith(u'&'));
}

WindowScans windowScans(const QWidget *window) {
    if (!window) return WindowScans::kNoScans;
    if (receivers().contains(window)) return WindowScans::kTakesScans;
    return window->property(kScannedAtProperty).toBool() ? WindowScans::kScannedAt : WindowScans::kNoScans;
}

const QWidget *windowOf(const QWidget *widget) { return widget ? widget->window() : nullptr; }

// What a box that names kept text as not used asks the operator to do with
// it: a scanner's ISBT 128 data begins with "=" or "&", and is scanned
// again; any other text was typed by a person, who types it again.
QString againWords(const QStringList &kept) {
    const bool scans = std::any_of(kept.begin(), kept.end(),
                                   [](const QString &k) { return k.startsWith(u'=') || k.startsWith(u'&'); });
    const bool typed = std::any_of(kept.begin(), kept.end(),
                                   [](const QString &k) { return !k.startsWith(u'=') && !k.startsWith(u'&'); });
    if (scans && typed) return QStringLiteral("scan or type them again");
    return scans ? QStringLiteral("scan it again") : QStringLiteral("type it again");
}

void showKept() {
    const KeptDisplay &s = display();
    if (!s.in) return;
    QStringList all;
    for (const std::u16string &scan : keptKeys().shown(s.window)) all << qs(scan);
    if (all.isEmpty()) return;
    const QString joined = all.join(QStringLiteral(", "));
    s.in->setInformativeText(s.namesThem ? s.as.arg(againWords(all), joined) : s.as.arg(joined));
}

// A scan ended at a box that names it as not used is refused now: the
// operator hears it as well as reading it in the box.
void endScan() {
    if (!keptKeys().typing()) return;
    keptKeys().endScan();
    showKept();
    if (display().in && display().namesThem) playCloseSound();
}

// What a key is to the kept keys.  A scanner sends printable characters and
// ends each scan with Enter or Tab; the keys an operator presses on purpose
// (Escape, Tab and Space before anything is typed, keys with Ctrl, Alt or
// Meta, keys that type nothing) are deliberate.  A key that only changes
// what the next one types (Shift, which a scanner presses around each
// capital and symbol as a keyboard does, Ctrl, Alt, the locks) is neither
// typed nor ends anything.  pending: a scan is being typed.
enum class KeyRole { kScanCharacter, kScanEnd, kDeliberate, kModifier };

}  // namespace

bool onlyModifies(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R: return true;
    default: return false;
    }
}

namespace {

KeyRole keyRole(const QKeyEvent *key, bool pending) {
    if (onlyModifies(key->key())) return KeyRole::kModifier;
    if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0)
        return KeyRole::kDeliberate;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return KeyRole::kScanEnd;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return pending ? KeyRole::kScanEnd : KeyRole::kDeliberate;
    case Qt::Key_Escape: return KeyRole::kDeliberate;
    case Qt::Key_Space: return pending ? KeyRole::kScanCharacter : KeyRole::kDeliberate;
    default: break;
    }
    const QString text = key->text();
    return text.isEmpty() || !text.at(0).isPrint() ? KeyRole::kDeliberate : KeyRole::kScanCharacter;
}

// One key pressed while input is held at window: a scan's keys are kept
// and never reach a box or the window; deliberate keys reach a box (inBox),
// a held window takes none.  True: the key stops here.
bool holdKey(const QKeyEvent *key, const QWidget *window, bool inBox) {
    switch (keyRole(key, keptKeys().typing())) {
    case KeyRole::kScanEnd: endScan(); return true;
    case KeyRole::kDeliberate:
    case KeyRole::kModifier: return !inBox;
    case KeyRole::kScanCharacter: break;
    }
    keptKeys().type(window, us(key->text()));
    showKept();
    return true;
}

// When the last hold has ended: what is kept goes back to the window that
// kept it, or is named to the operator: one box for all that no window
// takes.
void handOverIfLast(QWidget *parent, const QString &during) {
    QStringList refused;
    for (const KeptKeys::HandOver &h :
         keptKeys().handOver([](KeptKeys::Window w) { return receivers().contains(w); })) {
        QStringList scans;
        for (const std::u16string &scan : h.scans) scans << qs(scan);
        const QString unfinished = qs(h.unfinished);
        if (h.outcome == KeptKeys::Outcome::kToWindow) {
            const TypedMeanwhile take = receivers().value(h.window);
            if (take && take(scans, unfinished)) continue;
        }
        if (!unfinished.isEmpty()) scans << unfinished;
        refused << scans;
    }
    if (refused.isEmpty()) return;
    playCloseSound();
    showBox(parent, BoxKind::kError, unusedScanMessage(refused, during));
}

// Keeps what is typed into an open box (the box is modal: every key the
// operator types goes to it).  namesThem: the box names what is kept at
// its window as not used, its one message (kept_keys.h).
class BoxHold : public QObject {
public:
    BoxHold(QMessageBox *box, const QWidget *window, bool namesThem, const QString &shownAs)
        : box_(box), window_(window), namesThem_(namesThem), outer_(display()) {
        keptKeys().beginHold();
        display() = {box, window, namesThem, shownAs};
        showKept();
        qApp->installEventFilter(this);
    }
    ~BoxHold() override {
        qApp->removeEventFilter(this);
        keptKeys().endBoxHold(window_, namesThem_);
        display() = outer_;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || (widget != box_ && !box_->isAncestorOf(widget))) return false;
        return holdKey(static_cast<QKeyEvent *>(event), window_, true);
    }

private:
    QMessageBox *box_;
    const QWidget *window_;  // the window the box was opened for
    bool namesThem_;
    KeptDisplay outer_;
};

// How the operator is told which control a refused scan reached.
QString controlNamed(const QWidget *control) {
    auto caption = [](QString text) { return QLatin1Char('"') + text.remove(QLatin1Char('&')) + QLatin1Char('"'); };
    if (auto *b = qobject_cast<const QAbstractButton *>(control)) {
        if (qobject_cast<const QCheckBox *>(b)) return QStringLiteral("the check box ") + caption(b->text());
        if (qobject_cast<const QRadioButton *>(b)) return QStringLiteral("the option ") + caption(b->text());
        return QStringLiteral("the button ") + caption(b->text());
    }
    // A list, a grid or a field is named by its label (a form's row may
    // hold it beside other controls), or by the group it sits in; its label
    // with the group's title where a group holds it (a date's "Select Date"
    // in "Birth Date" or in "Collection Date").
    QString label, group;
    for (const QWidget *w = control; w && !w->isWindow() && group.isEmpty(); w = w->parentWidget()) {
        if (label.isEmpty()) {
            for (const QLabel *l : w->window()->findChildren<const QLabel *>())
                if (l->buddy() == w) label = l->text();
            for (const QFormLayout *form : w->window()->findChildren<const QFormLayout *>())
                for (int row = 0; row < form->rowCount(); ++row) {
                    QLayoutItem *field = form->itemAt(row, QFormLayout::FieldRole);
                    QLayoutItem *caption = form->itemAt(row, QFormLayout::LabelRole);
                    const QLayout *beside = field ? field->layout() : nullptr;
                    const bool here =
                        field && (field->widget() == w || (beside && beside->indexOf(const_cast<QWidget *>(w)) >= 0));
                    if (auto *l = here && caption ? qobject_cast<const QLabel *>(caption->widget()) : nullptr)
                        label = l->text();
                }
        }
        if (auto *box = qobject_cast<const QGroupBox *>(w); box && group.isEmpty()) group = box->title();
    }
    if (label.isEmpty()) label = std::exchange(group, QString());
    const bool grid = qobject_cast<const QTableView *>(control) != nullptr;
    const bool list = qobject_cast<const QComboBox *>(control) || qobject_cast<const QAbstractItemView *>(control);
    const bool field = qobject_cast<const QAbstractSpinBox *>(control) != nullptr;
    if (!grid && !list && !field) return QStringLiteral("no field");
    const QString kind = grid ? QStringLiteral("grid") : list ? QStringLiteral("list") : QStringLiteral("field");
    if (label.isEmpty()) return QStringLiteral("a ") + kind;
    const QString named = QStringLiteral("the %1 %2").arg(kind, caption(label));
    return group.isEmpty() || group == label ? named : named + QStringLiteral(" in ") + caption(group);
}

// The printable keys that reach a control of a label or administration
// window that takes no text (a button, a list to choose from, a check box,
// a grid) may be a scan: they are held at the control, none acting yet.
// - A scanner's Enter or Tab, at a scanner's pace after the keys held
//   (key_pace.h), ends a scan: it is refused with one box that names it
//   and the control, with the sound, so that no character is lost unseen,
//   and that Enter presses no button.  A single character then Enter at
//   that pace is such a scan too (a scanner may send one): refused alike.
// - A key that follows the held keys at a person's pace shows that a
//   person typed them: they go to their control as typed, and the key acts
//   as if none had been held (a letter is held anew, an Enter or Tab acts
//   as usual).  So a person's keys at a button, with Enter or Tab after
//   them, are never called a scan.
// - An Enter with nothing held before it is the operator's and acts as
//   usual.
// - Anything else that ends the hold (a click, the focus moving on at the
//   operator's Tab or click, a deliberate key: an arrow, Escape, Space, a
//   key with Ctrl, Alt or Meta) shows that a person typed: the held keys
//   go to their control as typed, in order (a list's type-ahead chooses as
//   usual), and then what ended the hold acts as usual.  No box, no sound.
// - A date, time or number field and a list one may type into take text,
//   but never a scan: no character of their own begins with "=" or "&", with
//   which an ISBT 128 scan begins.  Such a key there begins a hold as at a
//   control that takes no text (the focus is left there when their
//   drop-down closes), and what ends it decides as above.
// - The focus leaving as another window opens over the control (a box)
//   ends a hold that may be a scan cut short: it is refused as at Enter.
// - Shift and the other keys that only change the next key neither are
//   held nor end the hold (KeyRole::kModifier): a scanner presses Shift
//   around every capital and symbol, and a hold ended there would give the
//   scan's first part to the control and name only its last.
// - While keys are held they are shown at the control (showHeld).
// The held keys are the filter's own until an Enter or Tab makes them a
// scan; only then are they kept (keptKeys()), to be named.  The hold is
// open in keptKeys() the while, so that a box opening meanwhile nests in
// it and what it keeps is handed over when this hold ends.
class ScansAtControls : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (replaying_) return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            letGo();
            return false;
        case QEvent::FocusOut:
            if (holding_ && watched == control_.data()) {
                const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
                if (why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason) refuse();
                else letGo();
            }
            return false;
        default: return false;
        }
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !reachesFirst(widget) || !watchedWindow(widget->window())) return false;
        // Another hold (a box, a print's wait) takes the keys.
        if (keptKeys().holds() > (holding_ ? 1 : 0)) return false;
        if (holding_ && widget != control_) letGo();
        const auto *key = static_cast<QKeyEvent *>(event);
        const KeyPace::Time at = uiServices().keyTime(*key);
        // Keys held that the next one follows at a person's pace, not a
        // scanner's, or a key held down (a scanner never repeats one), were a
        // person's: they go to the control, and the key acts as if none had
        // been held (a letter begins a hold of its own, an Enter or Tab acts
        // as usual).  A scan's pause falls between its keys, never before its
        // end (key_pace.h).
        if (holding_) {
            const KeyRole role = keyRole(key, true);
            const bool onPace = role == KeyRole::kScanEnd ? pace_.wouldEnd(at) : pace_.goesOn(at);
            if ((role == KeyRole::kScanCharacter || role == KeyRole::kScanEnd) && (!onPace || key->isAutoRepeat()))
                letGo();
        }
        if (takesText(widget) && !holding_ && !scanBeginsAt(widget, key)) return false;
        const bool pending = holding_;
        const KeyRole role = keyRole(key, pending);
        // Shift around a scan's capital goes on to the control, which does
        // nothing with it; the hold goes on.
        if (role == KeyRole::kModifier) return false;
        const bool takes = role == KeyRole::kScanCharacter || (role == KeyRole::kScanEnd && pending);
        if (event->type() == QEvent::ShortcutOverride) {
            // Accepted, no shortcut acts on a held key: it comes as a key
            // press, held below.  A deliberate key's shortcut may act at
            // once (Alt and a button's letter): the held keys go first.
            if (takes) event->accept();
            else if (role == KeyRole::kDeliberate) letGo();
            return takes;
        }
        switch (role) {
        case KeyRole::kScanCharacter:
            if (!holding_) begin(widget);
            pace_.key(at);
            held_.emplace_back(key->clone());
            showHeld();
            return true;
        case KeyRole::kScanEnd:
            if (!pending) return false;
            refuse();
            return true;
        case KeyRole::kDeliberate: letGo(); return false;
        case KeyRole::kModifier: return false;
        }
        return false;
    }

private:
    // A key goes to the control with the focus, else to the window, and
    // from there up to the parents that leave it: only its first receiver
    // counts.
    static bool reachesFirst(const QWidget *widget) {
        const QWidget *focus = QApplication::focusWidget();
        return focus ? widget == focus : widget->isWindow();
    }
    // The label and administration windows; a message box holds its keys
    // itself.
    static bool watchedWindow(const QWidget *window) {
        return qobject_cast<const QDialog *>(window) && !qobject_cast<const QMessageBox *>(window);
    }
    // A key that begins a scan where text is taken but no scan is.
    static bool scanBeginsAt(const QWidget *widget, const QKeyEvent *key) {
        if (key->text() != QStringLiteral("=") && key->text() != QStringLiteral("&")) return false;
        const auto *list = qobject_cast<const QComboBox *>(widget->parentWidget());
        return qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QComboBox *>(widget) ||
               (list && list->lineEdit() == widget);
    }
    void begin(QWidget *control) {
        control_ = control;
        window_ = control->window();
        // An editable list's own edit is named as the list.
        const auto *list = qobject_cast<const QComboBox *>(control->parentWidget());
        named_ = controlNamed(list && list->lineEdit() == control ? list : control);
        during_ = QStringLiteral("the focus was on ") + named_;
        holding_ = true;
        keptKeys().beginHold();
    }
    // What is held is shown at its control while it is held, so that no
    // key typed is out of sight until it is known to be a scan or a
    // person's: a note over the window just below the control (above it
    // at the window's foot), which takes no click and no focus.
    void showHeld() {
        if (!control_ || !window_) return;
        if (!shown_) {
            shown_ = new QLabel(window_);
            shown_->setObjectName(QString::fromLatin1(kHeldKeysNote));
            shown_->setForegroundRole(QPalette::ToolTipText);
            shown_->setBackgroundRole(QPalette::ToolTipBase);
            shown_->setAutoFillBackground(true);
            shown_->setFrameShape(QFrame::Box);
            shown_->setMargin(2);
            shown_->setTextFormat(Qt::PlainText);
            shown_->setFocusPolicy(Qt::NoFocus);
            shown_->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        QString text;
        for (const auto &key : held_) text += key->text();
        shown_->setText(QStringLiteral("Typed at %1: %2").arg(named_, text));
        shown_->resize(shown_->sizeHint());
        const QPoint at = control_->mapTo(window_.data(), QPoint(0, control_->height()));
        const int x = std::max(0, std::min(at.x(), window_->width() - shown_->width()));
        int y = at.y();
        if (y + shown_->height() > window_->height()) y = std::max(0, at.y() - control_->height() - shown_->height());
        shown_->move(x, y);
        shown_->raise();
        shown_->show();
    }
    // Ends the hold: the held keys were a scan, refused (named in one box,
    // with the sound), or a person's, given to their control as typed.
    void end(bool scan) {
        if (!holding_) return;
        holding_ = false;
        QPointer<QWidget> window = window_;
        QPointer<QWidget> control = control_;
        if (shown_) {
            shown_->hide();
            shown_->deleteLater();
            shown_ = nullptr;
        }
        control_ = nullptr;
        window_ = nullptr;
        pace_.reset();
        std::vector<std::unique_ptr<QKeyEvent>> held = std::exchange(held_, {});
        if (scan) {
            QString text;
            for (const auto &key : held) text += key->text();
            // An ISBT 128 scan at a window that reads scans by what they are.
            if (readsScan(window.data(), text)) {
                keptKeys().endHold();
                handOverIfLast(window, during_);
                readScanAt(window.data(), text);
                return;
            }
            keptKeys().type(window.data(), us(text));
            keptKeys().endScan();
        } else if (control) {
            replaying_ = true;
            for (const auto &key : held) {
                if (!control) break;
                QCoreApplication::sendEvent(control, key.get());
            }
            replaying_ = false;
        }
        keptKeys().endHold();
        handOverIfLast(window, during_);
    }
    void refuse() { end(true); }
    void letGo() { end(false); }

    bool holding_ = false;       // keys are held: this filter's hold is open
    bool replaying_ = false;     // a person's held keys go to their control
    QPointer<QWidget> control_;  // where they are typed
    QPointer<QWidget> window_;   // its window
    QString named_;  // the control as a box names it
    QString during_;
    std::vector<std::unique_ptr<QKeyEvent>> held_;  // as typed, in order
    KeyPace pace_{KeyPace::kAtControls};          // of the held keys
    QPointer<QLabel> shown_;                        // the note that shows them
};

}  // namespace

std::unique_ptr<QMessageBox> messageBox(QWidget *parent, BoxKind kind, const QString &text, BoxButtons buttons) {
    QMessageBox::Icon icon = QMessageBox::Critical;
    QString title = QStringLiteral("Error");
    switch (kind) {
    case BoxKind::kError: break;
    case BoxKind::kWarning: icon = QMessageBox::Warning, title = QStringLiteral("Warning"); break;
    case BoxKind::kInformation: icon = QMessageBox::Information, title = QStringLiteral("Information"); break;
    case BoxKind::kConfirmation: icon = QMessageBox::Question, title = QStringLiteral("Confirm"); break;
    }
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    if (buttons == BoxButtons::kYesNo) set = QMessageBox::Yes | QMessageBox::No;
    if (buttons == BoxButtons::kOkCancel) set = QMessageBox::Ok | QMessageBox::Cancel;
    if (buttons == BoxButtons::kRetry) set = QMessageBox::Retry;
    return std::make_unique<QMessageBox>(icon, title, text, set, parent);
}

namespace {

BoxAnswer realBox(QWidget *parent, BoxKind kind, const QString &text, BoxButtons buttons) {
    const std::unique_ptr<QMessageBox> shown = messageBox(parent, kind, text, buttons);
    QMessageBox &box = *shown;
    const bool asks = buttons == BoxButtons::kYesNo || buttons == BoxButtons::kOkCancel;
    // The log-in dialogs' failure box (Retry) opens before any scanning.
    const bool holds = buttons != BoxButtons::kRetry &&
                       KeptKeys::boxHoldsEnter(asks, windowScans(windowOf(parent)), !receivers().isEmpty(),
                                               keptKeys().any());
    int answer;
    if (holds) {
        // No button answers Enter; a box that tells says how it closes.
        if (!asks) box.setText(text + QStringLiteral("\n\n") + QString::fromStdU16String(std::u16string(kEnterHeldAtBox)));
        for (QAbstractButton *b : box.buttons())
            if (auto *push = qobject_cast<QPushButton *>(b)) {
                push->setAutoDefault(false);
                push->setDefault(false);
            }
        {
            // Only a window that takes scans gets them back (kept_keys.h);
            // elsewhere the box names them as not used, once.
            const bool goBack = KeptKeys::keysGoBack(windowScans(windowOf(parent)));
            BoxHold hold(&box, windowOf(parent), !goBack,
                         !goBack ? QStringLiteral("Typed meanwhile, not used here; %1 afterwards: %2")
                         : asks  ? QStringLiteral("Typed while this question is open, kept for after the answer: %1")
                                 : QStringLiteral("Typed meanwhile, kept for after this message: %1"));
            answer = box.exec();
        }
        handOverIfLast(parent, asks ? QStringLiteral("a question was open") : QStringLiteral("a message was open"));
    } else {
        answer = box.exec();
    }
    switch (answer) {
    case QMessageBox::Yes: return BoxAnswer::kYes;
    case QMessageBox::No: return BoxAnswer::kNo;
    case QMessageBox::Cancel: return BoxAnswer::kCancel;
    default: return buttons == BoxButtons::kYesNo ? BoxAnswer::kNo : BoxAnswer::kOk;
    }
}

}  // namespace

UiServices &uiServices() {
    static UiServices s{realBox, [] { QApplication::beep(); }, [] { std::exit(0); }, [](const QKeyEvent &key) {
                            if (key.timestamp() != 0) return std::chrono::milliseconds(key.timestamp());
                            return std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch());
                        }};
    return s;
}

void setScanReceiver(const QWidget *window, TypedMeanwhile take) {
    if (take) receivers().insert(window, std::move(take));
    else receivers().remove(window);
}

void markScannedAt(QWidget *window) { window->setProperty(kScannedAtProperty, true); }

void readScansAt(QWidget *window, std::function<void(const QString &scan)> read) {
    if (!scanReaders().contains(window))
        QObject::connect(window, &QObject::destroyed, qApp, [window] { scanReaders().remove(window); });
    scanReaders().insert(window, std::move(read));
}

bool readScanAt(const QWidget *window, const QString &scan) {
    if (!readsScan(window, scan)) return false;
    // A copy: the reader may close the window, which drops it.
    const std::function<void(const QString &)> read = scanReaders().value(window);
    read(scan);
    return true;
}

bool takesText(const QWidget *control) {
    if (!control || !control->isEnabled()) return false;
    if (auto *e = qobject_cast<const QLineEdit *>(control)) return !e->isReadOnly();
    if (auto *c = qobject_cast<const QComboBox *>(control)) return c->isEditable();
    if (auto *s = qobject_cast<const QAbstractSpinBox *>(control)) return !s->isReadOnly();
    if (auto *t = qobject_cast<const QTextEdit *>(control)) return !t->isReadOnly();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(control)) return !t->isReadOnly();
    // A grid whose current cell a key opens for typing.
    if (auto *v = qobject_cast<const QAbstractItemView *>(control)) {
        const QModelIndex at = v->currentIndex();
        return (v->editTriggers() & QAbstractItemView::AnyKeyPressed) && at.isValid() &&
               (at.flags() & Qt::ItemIsEditable);
    }
    return false;
}

void refuseScansAtControls() {
    static ScansAtControls *filter = nullptr;
    if (filter) return;
    filter = new ScansAtControls;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

void endOperatorSession() { keptKeys().endSession(); }

BoxAnswer showBox(QWidget *parent, BoxKind kind, const QString &text, BoxButtons buttons) {
    return uiServices().box(parent, kind, qs(operatorText(us(text))), buttons);
}

void playCloseSound() { uiServices().closeSound(); }

void printResultBox(QWidget *parent, const std::u16string &result, const TStringArray2D &ports,
                    std::u16string_view port) {
    showBox(parent, mayHavePrinted(result) ? BoxKind::kWarning : BoxKind::kError,
            qs(printResultText(result, ports, port)));
}

QString unusedScanMessage(const QStringList &scans, const QString &during) {
    QStringList quoted;
    for (const QString &s : scans) quoted << QLatin1Char('"') + s + QLatin1Char('"');
    return QStringLiteral("The scan %1 came while %2 and was not used; scan it again.")
        .arg(quoted.join(QStringLiteral(", ")), during);
}

// While run() waits: every key is kept, every other input that would act
// is refused, at whichever widget of the program it is aimed.
class InputHold::Filter : public QObject {
public:
    explicit Filter(const QWidget *w) : window(w) {}
    const QWidget *window;  // the window that waits
    bool waiting = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!waiting || !watched->isWidgetType()) return false;
        switch (event->type()) {
        case QEvent::KeyPress: return holdKey(static_cast<QKeyEvent *>(event), window, false);
        // Accepted, a key's shortcut does not act; the key then comes as a
        // key press, kept above.
        case QEvent::ShortcutOverride: event->accept(); return true;
        case QEvent::Close: event->ignore(); return true;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease: return true;
        default: return false;
        }
    }
};

InputHold::InputHold(QWidget *window, QString during) : window_(window), during_(std::move(during)) {
    keptKeys().beginHold();
    filter_ = new Filter(windowOf(window));
    qApp->installEventFilter(filter_);
}

InputHold::~InputHold() { end(); }

void InputHold::run(const std::function<void()> &work) {
    // The idle time-out would log the operator out under the request.
    IdleTimer *idle = logInTimer();
    const bool idleRunning = idle && idle->isActive();
    if (idle) idle->stop();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    filter_->waiting = true;
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create(work));
    // Queued: finished is emitted on the thread; a finish before exec()
    // still ends the loop.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec();
    thread->wait();
    filter_->waiting = false;
    QApplication::restoreOverrideCursor();
    if (idleRunning) idle->restart();
}

std::u16string sendWhilePrinting(InputHold &held, QPushButton *print, const std::function<std::u16string()> &send) {
    const bool enabled = print->isEnabled();
    print->setEnabled(false);
    print->setText(kPrintingCaption);
    std::u16string reply;
    held.run([&] { reply = send(); });
    print->setText(kPrintCaption);
    print->setEnabled(enabled);
    return reply;
}

void InputHold::end() {
    if (ended_) return;
    ended_ = true;
    qApp->removeEventFilter(filter_);
    delete filter_;
    filter_ = nullptr;
    keptKeys().endHold();
    handOverIfLast(window_, during_);
}

}  // namespace cv::client
