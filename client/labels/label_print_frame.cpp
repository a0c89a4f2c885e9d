/*
 * Builds the dialog frame that every label print dialog shares, and drives it. The constructor
 * lays out the printer row, the offsets group, the empty body_ that a subclass fills, the optional
 * count and format-file rows, and the buttons, then connects them. On the first show, FormActivate
 * orders the tab chain, loads the printers and offsets, applies the rights, fills the format-file
 * list, focuses the first body field and only then calls the subclass's activateOwn. Print runs
 * endEditing, the label count, the rules registered through checkOnLeaving (fieldChecks_) and the
 * subclass's checkFields, in that order, before it sends the subclass's printRequest while input
 * is held.
 */
#include "client/labels/label_print_frame.h"

#include <algorithm>

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include "client/labels/count_field.h"
#include "client/labels/line_scans.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/edit_ending.h"
#include "client/link/dialogs/field_leaving.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/qt_routines.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/typing_filter.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/print_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/label_print.h"
#include "client/link/dialogs/moving_on.h"

namespace cv::client {

// The static is made on the first call and returned by reference, so a test that assigns a fixed
// clock changes what every later call returns; by default it gives the current local date and
// time.
std::function<QDateTime()> &labelClock() {
    static std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    return clock;
}

// Widgets that Options leaves out (the count field, the format-file list) are never created and
// stay null, and later code tests for that null.
TLabelPrintFrame::TLabelPrintFrame(QWidget *parent, const Options &options)
    : QDialog(parent), options_(options) {
    setWindowTitle(options.caption);
    setModal(true);
    cbPrinters = new QComboBox(this);
    cbPrinters->setObjectName(QStringLiteral("cbPrinters"));
    cbPrinters->setEditable(false);
    cbPrinters->setMinimumWidth(220);
    fitItems(cbPrinters);
    // A description is also in the hint.
    connect(cbPrinters, &QComboBox::currentTextChanged, cbPrinters, &QWidget::setToolTip);
    btnPrinterSetUp = new QPushButton(QStringLiteral("Printer Set Up"), this);
    edtXOffset = new QLineEdit(this);
    edtYOffset = new QLineEdit(this);
    for (QLineEdit *e : {edtXOffset, edtYOffset}) {
        e->setMaxLength(7);
        e->setMaximumWidth(80);
    }
    btnSetXYOffest = new QPushButton(QStringLiteral("Set"), this);
    btnPrint = new QPushButton(kPrintCaption, this);
    btnClear = new QPushButton(QStringLiteral("Clear"), this);
    btnExit = new QPushButton(QStringLiteral("Exit"), this);
    // A click on a button leaves the focus in the field: Print and Set make
    // the field checks themselves, and Clear and Exit need none, so no
    // click brings a field's message and the button's own one after it.
    for (QPushButton *b : {btnSetXYOffest, btnPrint, btnClear, btnExit}) b->setFocusPolicy(Qt::TabFocus);
    fitToCaption(btnPrint, {kPrintingCaption});

    auto *printerRow = new QHBoxLayout;
    auto *printerCaption = new QLabel(QStringLiteral("Select Printer"), this);
    printerCaption->setBuddy(cbPrinters);
    printerRow->addWidget(printerCaption);
    printerRow->addWidget(cbPrinters, 1);
    printerRow->addWidget(btnPrinterSetUp);
    auto *offsets = new QGroupBox(QStringLiteral("Offsets"), this);
    auto *offsetRow = new QHBoxLayout(offsets);
    offsetRow->addWidget(new QLabel(QStringLiteral("X:"), offsets));
    offsetRow->addWidget(edtXOffset);
    offsetRow->addWidget(new QLabel(QStringLiteral("Y:"), offsets));
    offsetRow->addWidget(edtYOffset);
    offsetRow->addWidget(btnSetXYOffest);
    offsetRow->addStretch();
    // The frame only places body_, between the offsets and the buttons; the subclass adds its
    // fields through body() after this constructor returns.
    body_ = new QVBoxLayout;
    auto *extra = new QFormLayout;
    if (options.numberOfLabels) {
        edtNumberOfLabels = new QLineEdit(this);
        makeCountField(edtNumberOfLabels, TypingFilter::digits());
        // The maximum width is set to the minimum width the field already has, so the row cannot
        // stretch it.
        edtNumberOfLabels->setMaximumWidth(edtNumberOfLabels->minimumWidth());
        connect(edtNumberOfLabels, &QLineEdit::textEdited, this, [] { restartIdleTimer(); });
        extra->addRow(QStringLiteral("Number of Labels"), edtNumberOfLabels);
    }
    if (options.formatFile) {
        cbFormatFile = new QComboBox(this);
        cbFormatFile->setEditable(false);  // only a listed file can be chosen
        fitItems(cbFormatFile);
        extra->addRow(QStringLiteral("Format File"), cbFormatFile);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {btnPrint, btnClear, btnExit}) buttons->addWidget(b);
    auto *top = new QVBoxLayout(this);
    top->addLayout(printerRow);
    top->addWidget(offsets);
    if (options.formatFileFirst) top->addLayout(extra);
    top->addLayout(body_);
    if (!options.formatFileFirst) top->addLayout(extra);
    top->addLayout(buttons);

    // QComboBox::activated fires only on the operator's choice, not on setCurrentIndex, so the
    // programmatic selections in btnPrinterSetUpClick and clearPrinter do not come here and have
    // to show the offsets themselves.
    connect(cbPrinters, &QComboBox::activated, this, [this] { cbPrintersChange(); });
    connect(btnPrinterSetUp, &QPushButton::clicked, this, &TLabelPrintFrame::btnPrinterSetUpClick);
    connect(btnSetXYOffest, &QPushButton::clicked, this, &TLabelPrintFrame::btnSetXYOffestClick);
    connect(btnPrint, &QPushButton::clicked, this, &TLabelPrintFrame::btnPrintClick);
    connect(btnClear, &QPushButton::clicked, this, &TLabelPrintFrame::btnClearClick);
    connect(btnExit, &QPushButton::clicked, this, &TLabelPrintFrame::btnExitClick);
    for (QLineEdit *e : {edtXOffset, edtYOffset}) {
        connect(e, &QLineEdit::textEdited, this, [] { restartIdleTimer(); });
        onLeaving(e, [e] { return checkDecimalRange(e); });
    }
    if (cbFormatFile) {
        // The object name lets failAt find this list by the name "cbFormatFile", in the same way
        // cbPrinters is named above.
        cbFormatFile->setObjectName(QStringLiteral("cbFormatFile"));
        connect(cbFormatFile, &QComboBox::activated, this, [] { restartIdleTimer(); });
    }
}

// activated_ makes FormActivate run only on the first show; showing the dialog again reloads
// neither the printers nor the format files.
void TLabelPrintFrame::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!activated_) FormActivate();
}

void TLabelPrintFrame::FormActivate() {
    activated_ = true;
    orderTabs();
    loadPorts();
    // The dialog starts with no printer chosen and empty offsets; the operator must pick a
    // printer, and requirePrinter enforces that at Print.
    clearPrinter();
    // Rights: only "0" leaves the set-up and the offsets to the operator.
    btnPrinterSetUp->setVisible(frame::rightShown(gMenuSet, frame::kRightPrinterSetUp));
    const bool offsetsAllowed = frame::rightShown(gMenuSet, frame::kRightOffsets);
    btnSetXYOffest->setVisible(offsetsAllowed);
    edtXOffset->setReadOnly(!offsetsAllowed);
    edtYOffset->setReadOnly(!offsetsAllowed);
    std::vector<frame::UnreadFormatFile> unread;
    if (cbFormatFile) {
        // unread collects the files the listing skipped; they are reported in one box at the end
        // of activation.
        formats_ = options_.formatSet ? frame::setFormatFiles(gDataPath, *options_.formatSet, &unread)
                                      : frame::templateFormatFiles(gDataPath, &unread);
        cbFormatFile->clear();
        for (const frame::FormatFile &f : formats_) cbFormatFile->addItem(qs(f.name));
        // Index -1 preselects no file, so selectedFormatFile returns nullptr until the operator
        // chooses one.
        cbFormatFile->setCurrentIndex(-1);
    }
    // The dialog opens ready for its first field: a scan lands there, not
    // at a button or a list of the frame.
    if (QWidget *first = firstField(body_)) first->setFocus(Qt::OtherFocusReason);
    // The subclass runs after the frame has set the focus, so it can move the focus elsewhere.
    activateOwn();
    // A file the list leaves out for what it is (too large to be a format
    // file, a link, a pipe) is named: the operator would otherwise look
    // for it in vain.
    if (!unread.empty()) {
        QStringList lines;
        for (const frame::UnreadFormatFile &f : unread) lines << unreadFormatText(f);
        // All skipped files appear in one box, one line each.
        errorBox(this, lines.join(QLatin1Char('\n')));
    }
}

void TLabelPrintFrame::orderTabs() {
    // Made before the dialog's own fields, the frame's controls would come
    // first in the chain; they stand above and below those fields.
    std::vector<QWidget *> extra;
    for (QWidget *w : {static_cast<QWidget *>(edtNumberOfLabels), static_cast<QWidget *>(cbFormatFile)})
        if (w) extra.push_back(w);
    std::vector<QWidget *> head{cbPrinters, btnPrinterSetUp, edtXOffset, edtYOffset, btnSetXYOffest};
    std::vector<QWidget *> tail{btnPrint, btnClear, btnExit};
    // The count and format-file rows join the chain where the layout shows them: at the end of
    // head when they stand above body_, otherwise at the start of tail.
    if (options_.formatFileFirst) head.insert(head.end(), extra.begin(), extra.end());
    else tail.insert(tail.begin(), extra.begin(), extra.end());
    for (size_t i = 1; i < head.size(); ++i) setTabOrder(head[i - 1], head[i]);
    // After the last control that takes the focus, from the head round the
    // chain, but for the tail: the dialog's fields stand between the two.
    QWidget *last = head.back();
    // The walk goes forward from the last head control until the chain wraps back to the first
    // one. It remembers the last widget that takes focus and is neither the dialog nor a tail
    // control, which is the last body field in its creation order. For example, with body fields A
    // and B and no extras, last becomes B and the tail is chained B→Print→Clear→Exit.
    for (QWidget *w = head.back()->nextInFocusChain(); w && w != head.front(); w = w->nextInFocusChain())
        if (w != this && w->focusPolicy() != Qt::NoFocus && std::find(tail.begin(), tail.end(), w) == tail.end())
            last = w;
    for (QWidget *w : tail) {
        // This guard keeps a widget from being chained to itself.
        if (w != last) setTabOrder(last, w);
        last = w;
    }
}

// The leading "cannot be read: " is removed from the reason so the message does not say it twice.
// For example, a why of "cannot be read: too large" for file F gives "The format file F can not be
// read: too large"; a why without that prefix is used whole.
QString TLabelPrintFrame::unreadFormatText(const frame::UnreadFormatFile &file) {
    constexpr std::string_view kUnread = "cannot be read: ";
    const std::string reason = file.why.starts_with(kUnread) ? file.why.substr(kUnread.size()) : file.why;
    return QStringLiteral("The format file %1 can not be read: %2")
        .arg(qs(file.fileName), QString::fromLocal8Bit(reason.c_str()));
}

// The search is depth first, in layout order, and descends into nested layouts and into a widget's
// own layout, such as a group box's. Hidden and disabled widgets are skipped. It returns nullptr
// when nothing qualifies, and the caller then leaves the focus where it is.
QWidget *TLabelPrintFrame::firstField(const QLayout *layout) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        QWidget *w = item->widget();
        if (!w) {
            if (QWidget *found = item->layout() ? firstField(item->layout()) : nullptr) return found;
            continue;
        }
        if (w->isHidden() || !w->isEnabled()) continue;
        // The TabFocus bit is also part of StrongFocus and WheelFocus, so any of those policies
        // counts as a field.
        if (w->focusPolicy() & Qt::TabFocus) return w;
        if (QWidget *found = w->layout() ? firstField(w->layout()) : nullptr) return found;
    }
    return nullptr;
}

void TLabelPrintFrame::keyPressEvent(QKeyEvent *event) {
    // An Enter that the focused field or list leaves presses no button (a
    // dialog's default one would take it): a scanner ends its data with it.
    // A person's Enter on a focused button presses that button, which takes
    // the key before the dialog sees it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepting the key stops it here, so it reaches neither a default button nor the parent.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TLabelPrintFrame::loadPorts() {
    // Only printers for this dialog's formCode are listed, while offsets_ holds the whole offset
    // list. Combo rows follow printers_ in order, showing each row's description column.
    printers_ = frame::printersOfForm(GetPortList(), options_.formCode);
    offsets_ = GetPortOffsetList();
    cbPrinters->clear();
    for (const TStringArray &row : printers_) cbPrinters->addItem(qs(row[kPortColDescription]));
}

void TLabelPrintFrame::clearPrinter() {
    cbPrinters->setCurrentIndex(-1);
    edtXOffset->clear();
    edtYOffset->clear();
}

std::u16string TLabelPrintFrame::selectedPort() const {
    // The port is looked up by the shown description, and it is "" while no row is chosen.
    return cbPrinters->currentIndex() < 0 ? std::u16string() : frame::portOfPrinter(printers_, us(cbPrinters->currentText()));
}

const frame::FormatFile *TLabelPrintFrame::selectedFormatFile() const {
    int i = cbFormatFile ? cbFormatFile->currentIndex() : -1;
    // The index is checked against formats_ so that -1, or a list and vector that have diverged,
    // yields nullptr rather than an out-of-range element.
    return i >= 0 && static_cast<size_t>(i) < formats_.size() ? &formats_[i] : nullptr;
}

std::u16string TLabelPrintFrame::selectedFormat() const {
    const frame::FormatFile *f = selectedFormatFile();
    return f ? f->name : std::u16string();
}

void TLabelPrintFrame::showOffsets(const std::u16string &port) {
    frame::Offsets o = frame::offsetsOfPort(offsets_, port);
    edtXOffset->setText(qs(o.x));
    edtYOffset->setText(qs(o.y));
}

void TLabelPrintFrame::cbPrintersChange() {
    restartIdleTimer();
    showOffsets(selectedPort());
}

void TLabelPrintFrame::btnPrinterSetUpClick() {
    restartIdleTimer();
    // The port and description are captured before the configuration dialog because loadPorts
    // rebuilds the combo afterwards. reselectedPrinter then finds the same printer's new row, and
    // a negative row (the printer is gone) clears the choice and the offsets.
    const std::u16string port = selectedPort();
    const std::u16string description = cbPrinters->currentIndex() < 0 ? u"" : us(cbPrinters->currentText());
    openDialog(QStringLiteral("TPrinterPortConfiguration"), this);
    loadPorts();
    int row = frame::reselectedPrinter(printers_, port, description);
    if (row < 0) {
        clearPrinter();
        return;
    }
    cbPrinters->setCurrentIndex(row);
    // setCurrentIndex does not emit activated, so the offsets are shown here directly.
    showOffsets(port);
}

void TLabelPrintFrame::btnSetXYOffestClick() {
    restartIdleTimer();
    const std::u16string x = us(edtXOffset->text()), y = us(edtYOffset->text());
    // The server would refuse the record without saying which edit is wrong.
    if (OffsetEdit bad = firstBadOffset(x, y); bad != OffsetEdit::kNone) {
        playCloseSound();
        fail(bad == OffsetEdit::kX ? edtXOffset : edtYOffset, kOffsetRangeMessage);
        return;
    }
    std::u16string result = SetPortOffsets(offsetsRecord(selectedPort(), x, y));
    // A non-empty result is the server's refusal text; it is shown with the focus on X.
    if (!result.empty()) {
        fail(edtXOffset, qs(result));
        return;
    }
    // The list is reloaded so a later printer change shows the values just saved rather than the
    // old ones.
    offsets_ = GetPortOffsetList();
    showBox(this, BoxKind::kInformation, qs(std::u16string(frame::kOffsetsSet)));
}

// It always returns false, so a check can end with return fail(...).
bool TLabelPrintFrame::fail(QWidget *focus, const QString &message) {
    errorBox(this, message);
    focusForCheck(focus);
    return false;
}

bool TLabelPrintFrame::keeps(const FieldCheck &check, std::u16string_view field) {
    // A rule returns nullopt when the text passes and the refusal message otherwise; the optional
    // sound comes before the box.
    const std::optional<std::u16string> message = check.rule(us(check.edit->text()), field);
    if (!message) return true;
    if (check.sound) playCloseSound();
    return fail(check.edit, qs(*message));
}

bool TLabelPrintFrame::fieldsKeepTheirRules() {
    // In the order the operator meets the fields.
    std::vector<const FieldCheck *> ordered;
    // The walk starts after the dialog and stops when the chain returns to it, collecting checks
    // in focus order; an edit with several checks keeps their registration order.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        for (const FieldCheck &c : fieldChecks_)
            if (c.edit == w) ordered.push_back(&c);
    // Checks whose edit the walk did not meet still run, appended in registration order.
    for (const FieldCheck &c : fieldChecks_)
        if (std::find(ordered.begin(), ordered.end(), &c) == ordered.end()) ordered.push_back(&c);
    for (const FieldCheck *c : ordered)
        if (!keeps(*c, c->caption)) return false;
    return true;
}

bool TLabelPrintFrame::failAt(std::string_view objectName, const std::u16string &message) {
    return fail(findChild<QWidget *>(QString::fromLatin1(objectName.data(), static_cast<int>(objectName.size()))),
                qs(message));
}

bool TLabelPrintFrame::requirePrinter() {
    if (cbPrinters->currentIndex() >= 0) return true;
    return fail(cbPrinters, qs(std::u16string(frame::kPrinterRequired)));
}

void TLabelPrintFrame::btnPrintClick() {
    restartIdleTimer();
    if (!endEditing(this)) return;
    // Without a count field, one label is sent.
    std::u16string sent = u"1";
    if (edtNumberOfLabels) {
        const std::optional<std::u16string> count = countToPrint(this, edtNumberOfLabels, countCaption());
        // A nullopt from countToPrint ends the print.
        if (!count) return;
        sent = *count;
    }
    // The || stops at the first failure, so checkFields runs only when every registered rule has
    // passed.
    if (!fieldsKeepTheirRules() || !checkFields()) return;
    // The send is built while the widgets still hold the operator's values, before InputHold takes
    // the input; it runs during printing without touching any widget.
    const PrintSend send = printRequest(selectedPort(), sent);
    InputHold held(this, kWhilePrinting);
    const std::u16string result = sendWhilePrinting(held, btnPrint, send);
    // Only the exact reply "ACK" counts as printed; any other text goes to printResultBox together
    // with the printer list and port.
    if (result == u"ACK") printed(sent);
    else printResultBox(this, result, printers_, selectedPort());
}

QString TLabelPrintFrame::countCaption() const {
    // QFormLayout::addRow with a text makes a label whose buddy is the field, so a caption a
    // subclass has changed is the one found; the literal is the fallback.
    for (const QLabel *label : findChildren<QLabel *>())
        if (label->buddy() == edtNumberOfLabels) return label->text();
    return QStringLiteral("Number of Labels");
}

void TLabelPrintFrame::btnClearClick() {
    restartIdleTimer();
    clearFields();
    clearPrinter();
    // With clearKeepsCount the count survives Clear, so repeated prints keep the same number.
    if (edtNumberOfLabels && !options_.clearKeepsCount) edtNumberOfLabels->clear();
}

void TLabelPrintFrame::btnExitClick() {
    restartIdleTimer();
    accept();
}

void TLabelPrintFrame::makeDigitField(QLineEdit *edit, int maxLength, QWidget *next) {
    edit->setMaxLength(maxLength);
    new TypingFilter(edit, TypingFilter::digits(), false);
    // textEdited fires only on the operator's edits, so text the program sets never moves the
    // focus. For example, with maxLength 4 the fourth digit typed moves the focus to next, unless
    // next is null.
    connect(edit, &QLineEdit::textEdited, this, [edit, maxLength, next] {
        restartIdleTimer();
        if (edit->text().size() >= maxLength && next) moveOnWhenFull(next);
    });
}

void TLabelPrintFrame::checkOnLeaving(QLineEdit *edit, const QString &caption, frame::FieldRule rule, bool sound) {
    fieldChecks_.push_back({edit, us(caption), std::move(rule), sound});
    // The lambda keeps an index rather than a pointer because a later push_back may reallocate
    // fieldChecks_; it looks the check up again each time the field is left.
    const size_t index = fieldChecks_.size() - 1;
    // The box covers the window: it names the field it is about, as at
    // Print, so that no operator hunts for it among fields alike.
    onLeaving(edit, [this, index] { return keeps(fieldChecks_[index], fieldChecks_[index].caption); });
}

void TLabelPrintFrame::limitTyping(QLineEdit *edit, int maxLength) {
    // The edit's maxLength is left unset so the program can put a longer text in, but the
    // operator's typing is cut back. For example, with maxLength 8, a 9-character text with the
    // caret at 9 becomes the first 8 characters with the caret at 8. Because the left part is
    // kept, a character inserted mid-text pushes the last character off.
    connect(edit, &QLineEdit::textEdited, this, [edit, maxLength](const QString &text) {
        restartIdleTimer();
        if (text.size() <= maxLength) return;
        int caret = std::min<int>(edit->cursorPosition(), maxLength);
        edit->setText(text.left(maxLength));
        edit->setCursorPosition(caret);
    });
}

void TLabelPrintFrame::makeFreeText(QLineEdit *edit, const QString &caption, int maxLength) {
    edit->setMaxLength(maxLength);
    connect(edit, &QLineEdit::textEdited, this, [] { restartIdleTimer(); });
    checkReservedOnLeaving(edit, caption);
    // LineScans is a child of the edit and is destroyed with it.
    new LineScans(edit);
}

void TLabelPrintFrame::checkReservedOnLeaving(QLineEdit *edit, const QString &caption) {
    checkOnLeaving(edit, caption, frame::noReservedCharacter());
}

}  // namespace cv::client
