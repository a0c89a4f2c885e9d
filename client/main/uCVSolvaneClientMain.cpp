#include "client/main/uCVSolvaneClientMain.h"

#include "client/main/menu_refresh.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/field_leaving.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/qt_routines.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/uConnectionSettings.h"
#include "client/link/dialogs/uLogIn.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/login_rules.h"
#include "client/main/uSync.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/special_statements.h"
#include "client/admin/product_search_group.h"
#include "client/admin/register_admin_dialogs.h"
#include "client/admin/uPrinterPortConfiguration.h"
#include "client/labels/register_label_dialogs.h"
#include "client/main/label_preview.h"
#include "client/main/menu_table.h"
#include "client/main/print_panel.h"
#include "client/model/rights.h"
#include "client/main/scan_entry.h"
#include "client/model/startup.h"
#include "client/main/uAboRh.h"
#include "client/main/uOtherRegText.h"
#include "platform/paths.h"

namespace cv::client {

namespace {

QString q(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Calls back when a watched widget is pressed with the mouse (captions and
// group boxes take no focus, so nothing else tells of the operator there).
class PressWatcher : public QObject {
public:
    PressWatcher(QObject *parent, std::function<void()> pressed) : QObject(parent), pressed_(std::move(pressed)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonPress) pressed_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> pressed_;
};

// The inner margin of the left panel's groups: the panel is narrow.
constexpr int kGroupMargin = 4;
// The characters a list of the left panel shows at least.
// The window's client area is 792 pixels wide, its frame at most 808,
// unless its lists need more (holdWidth).
constexpr int kClientWidth = 792;
constexpr int kWidestFrame = 808;
// What the lists ask for beyond their longest item's width.
constexpr int kListCharacters = 6;

// A radio button whose caption breaks between words (or after a "/") to fit
// the width the layout gives it, so that a long caption stays whole in the
// narrow left panel.  Its height follows the lines of the caption shown.
class WrappingRadioButton : public QRadioButton {
public:
    WrappingRadioButton(const QString &caption, QWidget *parent) : QRadioButton(caption, parent), caption_(caption) {
        setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    }
    // As narrow as its longest word.
    QSize minimumSizeHint() const override {
        int widest = 0;
        for (const QString &word : words()) widest = std::max(widest, widthFor(word.trimmed()));
        return {widest, QRadioButton::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *e) override {
        if (const QString text = wrapped(width()); text != this->text()) setText(text);
        QRadioButton::resizeEvent(e);
    }

private:
    // The button's width for a caption (its indicator and spacing with it).
    int widthFor(const QString &caption) const {
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.text = caption;
        return style()
            ->sizeFromContents(QStyle::CT_RadioButton, &opt, fontMetrics().size(Qt::TextShowMnemonic, caption), this)
            .width();
    }
    // The caption's pieces: each word with its blank, a "/" closing one.
    QStringList words() const {
        QStringList out;
        QString word;
        for (QChar c : caption_) {
            word += c;
            if (c == u' ' || c == u'/') {
                out << word;
                word.clear();
            }
        }
        if (!word.isEmpty()) out << word;
        return out;
    }
    QString wrapped(int width) const {
        QStringList lines{QString()};
        for (const QString &word : words()) {
            const QString longer = lines.back() + word;
            if (!lines.back().isEmpty() && widthFor(longer.trimmed()) > width) lines << word;
            else lines.back() = longer;
        }
        for (QString &line : lines) line = line.trimmed();
        return lines.join(u'\n');
    }
    QString caption_;
};

// The statement questions of a scanned product, in boxes; while scan mode
// is on each says how it is answered, for no key of a scan answers it.
class ScanStatementQuestions : public StatementQuestions {
public:
    ScanStatementQuestions(QWidget *parent, bool scanning) : boxes_(parent), scanning_(scanning) {}
    bool ask(const std::u16string &question) override {
        return boxes_.ask(scanning_ ? question + u"\n\n" + std::u16string(kAnswerWhileScanning) : question);
    }

private:
    BoxQuestions boxes_;
    bool scanning_;
};

// The window's side of the session set-up.
class WindowSetupUi : public SetupUi {
public:
    WindowSetupUi(TCVSolvaneClientMain *window, std::function<void()> rights)
        : window_(window), rights_(std::move(rights)) {}
    void errorBox(const std::u16string &text) override { cv::client::errorBox(window_, q(text)); }
    void applyRights(const SessionData &) override { rights_(); }
    bool openChangePassword() override { return openDialog(QStringLiteral("TChangePassword"), window_).has_value(); }

private:
    TCVSolvaneClientMain *window_;
    std::function<void()> rights_;
};

SetupOptions optionsFor(bool first) {
    SetupOptions o;
    o.firstActivation = first;
    o.today = localNow().date;
    return o;
}

}  // namespace

TCVSolvaneClientMain::TCVSolvaneClientMain(QWidget *parent)
    : QMainWindow(parent), label((resetClientContext(), clientContext().label)), session(clientContext().session) {
    setObjectName(QStringLiteral("CVSolvaneClientMain"));
    setWindowTitle(QStringLiteral("Corvanta"));
    registerDialogClass<TlogIn>(QStringLiteral("TlogIn"));
    registerDialogClass<TlogInClient>(QStringLiteral("TlogInClient"));
    registerDialogClass<TconnectionSettings>(QStringLiteral("TconnectionSettings"));
    registerDialogClass<TAboRh>(QStringLiteral("TAboRh"));
    registerDialogClass<TOtherRegText>(QStringLiteral("TOtherRegText"));
    registerAdminDialogs();
    registerLabelDialogs();
    logInTimer = new IdleTimer(this);
    setLogInTimer(logInTimer);
    connect(logInTimer, &IdleTimer::expired, this, &TCVSolvaneClientMain::logInTimerTimer);
    buildMenu();
    buildPanels();
    printPanel->scanMode = [this] { return scanMode(); };
    scanEntry = new ScanEntry(this, [this] { refreshLabel(); });
    // A scanned product asks its statement questions in boxes, from the
    // session's statement tables.
    setSpecialStatementsPrompt([this](LabelState &l) {
        ScanStatementQuestions questions(this, scanMode());
        PromptSpecialStatements(StatementVariant::kPickList, l, {session.gQnTable, session.gSnTable, session.gSSTable},
                                questions);
    });
    // The printers of the label types change when the port window closes,
    // opened from the menu or from a label dialog's "Printer Set Up".
    setPortConfigurationClosedHandler([this] { printPanel->refreshPrinters(printPanel->chosenPort()); });
    // A client area of 792 x 549 below the menu, the frame held within
    // 800-808 x 600-608.
    setMinimumSize(kClientWidth, 549 + menuBar()->sizeHint().height());
    setMaximumSize(kWidestFrame, 608);
    resize(kClientWidth, 549 + menuBar()->sizeHint().height());
    holdWidth();
}

bool TCVSolvaneClientMain::event(QEvent *e) {
    const bool handled = QMainWindow::event(e);
    if (e->type() == QEvent::LayoutRequest) holdWidth();
    return handled;
}

void TCVSolvaneClientMain::holdWidth() {
    const int need = layout()->totalMinimumSize().width();
    setMaximumWidth(std::max(kWidestFrame, need));
    setMinimumWidth(std::max(kClientWidth, need));
}

TCVSolvaneClientMain::~TCVSolvaneClientMain() {
    // The dialogs restart the idle timer through this pointer: none may
    // reach the window's timer once it is gone.
    if (cv::client::logInTimer() == logInTimer) setLogInTimer(nullptr);
    setSpecialStatementsPrompt(nullptr);
    setPortConfigurationClosedHandler(nullptr);
}

QAction *TCVSolvaneClientMain::menuItem(const QString &caption) const {
    for (QAction *a : menuItems)
        if (a->text() == caption) return a;
    return nullptr;
}

void TCVSolvaneClientMain::buildMenu() {
    QMenu *current = nullptr;
    std::u16string_view currentName;
    for (const MenuItemSpec &spec : kMainMenu) {
        if (spec.caption.empty()) {  // a command in the menu bar itself
            QAction *a = menuBar()->addAction(q(spec.menu));
            connect(a, &QAction::triggered, this, [this, &spec] { menuCommand(spec); });
            menuItems.append(a);
            continue;
        }
        if (!current || spec.menu != currentName) {
            current = menuBar()->addMenu(q(spec.menu));
            currentName = spec.menu;
        }
        QAction *a = current->addAction(q(spec.caption));
        bool toggle = spec.menu == u"&Options" || spec.menu == u"Scanning &Options";
        a->setCheckable(toggle);
        // Windows not yet in the client stay disabled.
        a->setEnabled(toggle || spec.opens.empty() || hasOpener(q(spec.opens)));
        a->setVisible(!spec.nonproduction);
        connect(a, &QAction::triggered, this, [this, &spec] { menuCommand(spec); });
        menuItems.append(a);
    }
    mnuSetup = menuBar()->actions()[0]->menu();
    // Opening these menus is an operator action; "&Options" is not.
    for (QAction *title : menuBar()->actions()) {
        const QString name = title->text();
        if (title->menu() && (name == QStringLiteral("&Maintenance") || name == QStringLiteral("&Reports") ||
                              name == QStringLiteral("&Help")))
            connect(title->menu(), &QMenu::aboutToShow, this, &TCVSolvaneClientMain::operatorActed);
    }
    mnuLogOut = menuItem(QStringLiteral("&Log Out"));
    // Scanning options are set by the scan entry, not offered in the menu.
    for (QAction *a : menuBar()->actions())
        if (a->text() == QStringLiteral("Scanning &Options")) a->setVisible(false);
}

void TCVSolvaneClientMain::menuCommand(const MenuItemSpec &spec) {
    // The options are settings of the window, not operator actions.
    if (spec.menu == u"&Options") return;
    restartIdleTimer();
    runMenuCommand(spec);
    focusScanBox();
}

void TCVSolvaneClientMain::operatorActed() {
    restartIdleTimer();
    focusScanBox();
}

void TCVSolvaneClientMain::runMenuCommand(const MenuItemSpec &spec) {
    if (spec.menu == u"&Log Out") {
        LogOut1Click();
        return;
    }
    if (spec.caption == u"&Corvanta Client User Guide") {
        openUserGuide();
        return;
    }
    if (spec.opens.empty()) return;
    openDialog(q(spec.opens), this);
    refreshAfterMenuDialog(spec.after, label, session);
    // The dialog may have changed the label.
    refreshLabel();
}

void TCVSolvaneClientMain::openUserGuide() {
    const std::string path = cv::resolvePath(toWire(gClientDir), kUserGuideFile);
    const QString shown = QString::fromLocal8Bit(path.c_str());
    if (!cv::fileExists(path)) {
        errorBox(this, QStringLiteral("The Corvanta Client User Guide was not found (%1).").arg(shown));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(shown)))
        errorBox(this, QStringLiteral("No program could be started to show the Corvanta Client User Guide (%1).")
                           .arg(shown));
}

bool TCVSolvaneClientMain::scanMode() const { return menuItem(QStringLiteral("Set To Scan Mode"))->isChecked(); }

void TCVSolvaneClientMain::focusScanBox() {
    if (scanMode()) edtScan->setFocus(Qt::OtherFocusReason);
}

bool TCVSolvaneClientMain::focusNextPrevChild(bool next) {
    // In scan mode Tab from anywhere in the window goes to the scan box.
    if (scanMode()) {
        edtScan->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QMainWindow::focusNextPrevChild(next);
}

// The left panel, top to bottom: the label type and the printer under
// their captions, the group "Offsets", the divided-unit lists, the group
// "Number of Labels" with "Print", scan mode with the scan box, and the
// clear group of the preview in front.  Laid out from the captions, so
// that each stays whole at any font and scale.
QWidget *TCVSolvaneClientMain::buildLeftPanel() {
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("leftPanel"));
    auto *box = new QVBoxLayout(panel);
    box->setContentsMargins(0, 2, 0, 2);
    box->setSpacing(3);
    cbSelectLabel = new QComboBox(panel);
    cbSelectLabel->setObjectName(QStringLiteral("cbSelectLabel"));
    cbSelectPrinter = new QComboBox(panel);
    cbSelectPrinter->setObjectName(QStringLiteral("cbSelectPrinter"));
    // Each list takes the panel's width, and is never narrower than its
    // longest item: the printers are named for their stock, in names longer
    // than the panel of an 800-pixel window holds, and the window widens for
    // them (holdWidth), for every printer of the site from the log-in on
    // (keepRoomForPrinters), so that no choice moves "Print".
    for (QComboBox *list : {cbSelectLabel, cbSelectPrinter}) {
        fitItems(list);
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(kListCharacters);
    }
    // Each list has a key of its own, Alt and the letter its caption
    // underlines: in scan mode Tab stays in the scan box and a letter goes
    // there, so these keys are the keyboard's way to the lists (then F4 or
    // Alt+Down opens one, the arrows and Enter choose).  No menu title
    // shares them.
    auto *selectLabelCaption = new QLabel(QStringLiteral("Select La&bel"), panel);
    auto *selectPrinterCaption = new QLabel(QStringLiteral("Select Prin&ter"), panel);
    selectLabelCaption->setBuddy(cbSelectLabel);
    selectPrinterCaption->setBuddy(cbSelectPrinter);
    box->addWidget(selectLabelCaption);
    box->addWidget(cbSelectLabel);
    box->addWidget(selectPrinterCaption);
    box->addWidget(cbSelectPrinter);

    auto *offsets = new QGroupBox(QStringLiteral("Offsets"), panel);
    offsets->setObjectName(QStringLiteral("grpOffsets"));
    auto *offsetRow = new QHBoxLayout(offsets);
    offsetRow->setContentsMargins(kGroupMargin, kGroupMargin, kGroupMargin, kGroupMargin);
    edtXOffset = new QLineEdit(offsets);
    edtXOffset->setObjectName(QStringLiteral("edtXOffset"));
    edtYOffset = new QLineEdit(offsets);
    edtYOffset->setObjectName(QStringLiteral("edtYOffset"));
    btnSetOffsets = new QPushButton(QStringLiteral("Set"), offsets);
    btnSetOffsets->setObjectName(QStringLiteral("btnSetXYOffest"));
    fitToCaption(btnSetOffsets);
    offsetRow->addWidget(new QLabel(QStringLiteral("X:"), offsets));
    offsetRow->addWidget(edtXOffset, 1);
    offsetRow->addWidget(new QLabel(QStringLiteral("Y:"), offsets));
    offsetRow->addWidget(edtYOffset, 1);
    offsetRow->addWidget(btnSetOffsets);
    box->addWidget(offsets);
    for (QLineEdit *e : {edtXOffset, edtYOffset}) onLeaving(e, [e] { return checkDecimalRange(e); });

    cbDivUnit = new QCheckBox(QStringLiteral("&Divided Unit"), panel);
    cbDivUnit->setObjectName(QStringLiteral("cbDivUnit"));
    cbDivided1 = new QComboBox(panel);
    cbDivided1->setObjectName(QStringLiteral("cbDivided1"));
    cbDivided2 = new QComboBox(panel);
    cbDivided2->setObjectName(QStringLiteral("cbDivided2"));
    cbDivided1->addItem(QStringLiteral("0"));
    cbDivided2->addItem(QStringLiteral("0"));
    for (char c = 'A'; c <= 'Z'; ++c) cbDivided1->addItem(QString(QChar(c)));
    for (char c = 'a'; c <= 'z'; ++c) cbDivided2->addItem(QString(QChar(c)));
    // The division shows in the product quadrant and the first two 2-D
    // sections.
    const auto refreshDivision = [this] {
        preview->refresh(TLabelPreview::kQ3 | TLabelPreview::kS1 | TLabelPreview::kS2);
        focusScanBox();
    };
    connect(cbDivUnit, &QCheckBox::toggled, this, [this, refreshDivision](bool on) {
        label.divUnit = on;
        refreshDivision();
    });
    connect(cbDivided1, &QComboBox::currentTextChanged, this, [this, refreshDivision](const QString &t) {
        label.divided1 = t.toStdU16String();
        refreshDivision();
    });
    connect(cbDivided2, &QComboBox::currentTextChanged, this, [this, refreshDivision](const QString &t) {
        label.divided2 = t.toStdU16String();
        refreshDivision();
    });
    for (QComboBox *list : {cbDivided1, cbDivided2}) {
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(1);
        connect(list, &QComboBox::activated, this, [this] { operatorActed(); });
    }
    auto *div1Caption = new QLabel(QStringLiteral("Div. &1"), panel);
    auto *div2Caption = new QLabel(QStringLiteral("Div. &2"), panel);
    div1Caption->setBuddy(cbDivided1);
    div2Caption->setBuddy(cbDivided2);
    auto *division = new QGridLayout;
    division->setHorizontalSpacing(4);
    division->setVerticalSpacing(2);
    division->addWidget(cbDivUnit, 0, 0);
    division->addWidget(div1Caption, 0, 1, Qt::AlignRight);
    division->addWidget(cbDivided1, 0, 2);
    division->addWidget(div2Caption, 1, 1, Qt::AlignRight);
    division->addWidget(cbDivided2, 1, 2);
    box->addLayout(division);

    edtScan = new QLineEdit(panel);
    edtScan->setObjectName(QStringLiteral("edtScan"));
    printPanel = new PrintPanel(this, {cbSelectLabel, cbSelectPrinter, edtXOffset, edtYOffset, btnSetOffsets, edtScan},
                                label, session);
    printPanel->showLabelType = [this](const QString &name) { showLabelType(name); };
    printPanel->facilityRows = readFacilityRows;
    QWidget *countGroup = printPanel->buildCountAndPrint(panel);
    box->addWidget(countGroup);
    for (QLineEdit *e : {edtXOffset, edtYOffset}) fitCharacters(e);
    fitToCaption(printPanel->btnPrint, {kPrintingCaption});
    // A press on a caption or either group box is the operator's too.
    auto *presses = new PressWatcher(this, [this] { operatorActed(); });
    for (QWidget *w : {static_cast<QWidget *>(selectLabelCaption), static_cast<QWidget *>(selectPrinterCaption),
                       static_cast<QWidget *>(div1Caption), static_cast<QWidget *>(div2Caption),
                       static_cast<QWidget *>(offsets), countGroup}) {
        w->installEventFilter(presses);
    }
    // Scan mode's switch and button go above the box (ScanEntry).
    box->addWidget(edtScan);
    clearGroups = new QStackedWidget(panel);
    clearGroups->setObjectName(QStringLiteral("clearGroups"));
    clearGroups->addWidget(buildClearQuadrants());
    clearGroups->addWidget(buildClearInfo());
    box->addWidget(clearGroups);
    box->addStretch();
    return panel;
}

QGroupBox *TCVSolvaneClientMain::buildClearInfo() {
    auto *group = new QGroupBox(QStringLiteral("Clear Info"), this);
    group->setObjectName(QStringLiteral("grpClearInfo"));
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(kGroupMargin, kGroupMargin, kGroupMargin, kGroupMargin);
    grid->setSpacing(3);
    const struct {
        const char *name, *caption;
        std::function<void(LabelState &)> clear;
    } buttons[] = {
        {"btnDINClear", "Clear DIN", [](LabelState &s) { clearDIN(s); }},
        {"btnCollDateClear", "Clear Coll Date", [](LabelState &s) { clearCollDate(s); }},
        {"btnABOClear", "Clear ABO/Rh", [](LabelState &s) { clearABORh(s); }},
        {"btnProductClear", "Clear Product", [](LabelState &s) { clearProduct(s); }},
        {"btnExpDateClear", "Clear Exp Date", [](LabelState &s) { clearExpDate(s); }},
        {"btnTestMsgClear", "Clear Test Msg", [](LabelState &s) { clearTestMsg(s); }},
        {"btnProcFacilityClear", "Clear Proc Facility", [](LabelState &s) { clearProcFacility(s); }},
        {"btnClearOtherText", "Clear Other Text", [](LabelState &s) { clearOtherText(s); }},
        {"btnClearAll", "Clear All", [](LabelState &s) { clearAll(s); }},
    };
    // Two columns; "Clear All" alone across both.
    int i = 0;
    for (const auto &b : buttons) {
        auto *button = new QPushButton(QString::fromUtf8(b.caption), group);
        button->setObjectName(QString::fromUtf8(b.name));
        fitToCaption(button);
        connect(button, &QPushButton::clicked, this, [this, clear = b.clear] { clearLabel(clear); });
        if (i < 8) grid->addWidget(button, i / 2, i % 2);
        else grid->addWidget(button, i / 2, 0, 1, 2);
        ++i;
    }
    return group;
}

QGroupBox *TCVSolvaneClientMain::buildClearQuadrants() {
    auto *group = new QGroupBox(QStringLiteral("Clear Quadrants"), this);
    group->setObjectName(QStringLiteral("grpClearQuadrants"));
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(kGroupMargin, kGroupMargin, kGroupMargin, kGroupMargin);
    grid->setVerticalSpacing(2);
    const char *names[] = {"rbQ1", "rbQ2", "rbQ3", "rbQ4", "rbAll"};
    const char *captions[] = {"Quadrant I (DIN/Facility)", "Quadrant II (ABO-Rh)", "Quadrant III (Product)",
                              "Quadrant IV (Date && Time/Spec Testing)", "All Quadrants"};
    for (int i = 0; i < 5; ++i) {
        rbQuadrants[i] = new WrappingRadioButton(QString::fromUtf8(captions[i]), group);
        rbQuadrants[i]->setObjectName(QString::fromUtf8(names[i]));
        // Picking one changes nothing yet: the idle time starts again.
        connect(rbQuadrants[i], &QRadioButton::clicked, this, [this] { operatorActed(); });
        if (i < 4) grid->addWidget(rbQuadrants[i], i, 0, 1, 2);
        else grid->addWidget(rbQuadrants[i], i, 0);
    }
    auto *clear = new QPushButton(QStringLiteral("Clear"), group);
    clear->setObjectName(QStringLiteral("btnClear"));
    fitToCaption(clear);
    connect(clear, &QPushButton::clicked, this, &TCVSolvaneClientMain::clearQuadrantsClick);
    grid->addWidget(clear, 4, 1);
    return group;
}

QWidget *TCVSolvaneClientMain::buildPreview() {
    preview = new TLabelPreview(label, session, this);
    preview->options = [this] {
        auto checked = [this](const char *caption) { return menuItem(QString::fromUtf8(caption))->isChecked(); };
        PreviewOptions o;
        o.selvixOnProductClick = checked("Quad III (Product) Click Brings Up Selvix List");
        o.resolveIntendedUseOnProduct = checked("Unknown Intended Use Resolved on Product Code Scan");
        o.promptDonationType = checked("Prompt for Unknown Intended Use on Scan");
        o.labelType = cbSelectLabel->currentText();
        return o;
    };
    preview->afterClick = [this] { focusScanBox(); };
    // The clear group of the preview in front comes to the front with it.
    connect(preview, &TLabelPreview::frontChanged, this,
            [this](bool linear) { clearGroups->setCurrentIndex(linear ? 0 : 1); });
    connect(preview, &TLabelPreview::buttonPressed, this, [this] { focusScanBox(); });
    return preview;
}

void TCVSolvaneClientMain::buildPanels() {
    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    row->addWidget(buildLeftPanel(), 1);
    row->addWidget(buildPreview(), 0, Qt::AlignTop);
    setCentralWidget(central);
}

void TCVSolvaneClientMain::clearLabel(const std::function<void(LabelState &)> &clear) {
    restartIdleTimer();
    clear(label);
    refreshLabel();
    focusScanBox();
}

void TCVSolvaneClientMain::clearQuadrantsClick() {
    restartIdleTimer();
    const QuadrantGroup groups[] = {QuadrantGroup::kQuadrantI, QuadrantGroup::kQuadrantII,
                                    QuadrantGroup::kQuadrantIII, QuadrantGroup::kQuadrantIV, QuadrantGroup::kAll};
    QuadrantGroup chosen = QuadrantGroup::kNone;
    for (int i = 0; i < 5; ++i)
        if (rbQuadrants[i]->isChecked()) chosen = groups[i];
    clearQuadrants(label, chosen);
    // Unchecking every radio button needs the group's exclusivity off.
    for (QRadioButton *rb : rbQuadrants) {
        rb->setAutoExclusive(false);
        rb->setChecked(false);
        rb->setAutoExclusive(true);
    }
    refreshLabel();
    focusScanBox();
}

void TCVSolvaneClientMain::refreshLabel() { preview->refresh(); }

void TCVSolvaneClientMain::showLabelType(const QString &labelType) {
    if (labelType == QStringLiteral("Full Face 2D")) preview->show2D();
    else preview->showLinear();
    preview->showTransitionPicture(labelType == QStringLiteral("Full Face 2D Transition"));
}

void TCVSolvaneClientMain::hideLabel() { preview->clearAll(); }

void TCVSolvaneClientMain::showLogIn() {
    gSecurityLvl.clear();
    if (usesRemoteLogIn(gServerType)) {
        openDialog(QStringLiteral("TlogInClient"), this);
        // In local mode the address in force is this machine's: storing it
        // would lose the central server's address.
        std::string error;
        if (!gLocalMode && !gDataPath.empty() && !writeClientSettings(gDataPath, gRemoteIP, gRemotePort, &error))
            cv::client::errorBox(this, qs(settingsNotSavedMessage(error)));
        runStartUpSync(this);
    } else {
        openDialog(QStringLiteral("TlogIn"), this);
    }
}

void TCVSolvaneClientMain::FormCreate() {
    mnuSetup->menuAction()->setVisible(false);
    gMainFormCreated = false;
    gClientDir = us(QDir::currentPath());
    ConfigResult config = loadConfiguration();
    if (config == ConfigResult::kBadMaxIdle) {
        cv::client::errorBox(this, qs(badMaxIdleMessage()));
        return;
    }
    if (config == ConfigResult::kServerSettingsUnreadable) {
        cv::client::errorBox(this, qs(serverSettingsUnreadableMessage(gServerSettingsError)));
        return;
    }
    if (config == ConfigResult::kBadAddress) {
        cv::client::errorBox(this, qs(badAddressMessage(gAddressError)));
        return;
    }
    if (config == ConfigResult::kOk && !gClientSettingsError.empty())
        cv::client::errorBox(this, qs(clientSettingsUnreadableMessage(gClientSettingsError)));
    if (config == ConfigResult::kOk && !gAddressNotices.empty())
        cv::client::showBox(this, cv::client::BoxKind::kWarning, qs(tellAddressNotices(gAddressNotices)));
    if (config == ConfigResult::kOk && gSecurityLvl.empty()) showLogIn();
    showServerInTitle();
    applyRights();
    gMainFormCreated = true;
}

void TCVSolvaneClientMain::showServerInTitle() {
    const std::u16string reply = GetServerVersion();
    if (!reply.empty())
        setWindowTitle(qs(cv::client::windowTitle(gServerType, versionFromReply(reply), gLocalMode)));
}

void TCVSolvaneClientMain::applyRights() {
    printPanel->keepRoomForPrinters(session.gPortList);
    cbSelectLabel->clear();
    for (const auto &name : offeredLabelTypes(session.gLabelTypes)) cbSelectLabel->addItem(q(name));
    cbSelectLabel->setCurrentIndex(-1);
    for (size_t i = 0; i < kMainMenu.size(); ++i)
        menuItems[static_cast<int>(i)]->setVisible(menuItemShown(kMainMenu[i], {gServerType, gSecurityLvl, gMenuSet}));
    // A menu that would open on nothing is not offered (the set-up menu
    // stays hidden, the scanning options follow scan mode).
    for (QAction *title : menuBar()->actions()) {
        QMenu *menu = title->menu();
        if (!menu || menu == mnuSetup || title == scanEntry->ScanningOptions1) continue;
        const QList<QAction *> items = menu->actions();
        title->setVisible(std::any_of(items.begin(), items.end(), [](QAction *a) { return a->isVisible(); }));
    }
    const bool offsets = rightAllowed(gMenuSet, 12);
    btnSetOffsets->setVisible(offsets);
    edtXOffset->setReadOnly(!offsets);
    edtYOffset->setReadOnly(!offsets);
}

void TCVSolvaneClientMain::startIdleTimer() { logInTimer->setIntervalMs(idleIntervalMs(gMaxIdle)); }

void TCVSolvaneClientMain::settle(SetupOutcome outcome) {
    switch (outcome) {
    case SetupOutcome::kReady: startIdleTimer(); break;
    case SetupOutcome::kStopped: break;
    case SetupOutcome::kNoUser:
    case SetupOutcome::kPasswordExpired: QTimer::singleShot(0, this, &QWidget::close); break;
    }
}

void TCVSolvaneClientMain::FormActivate() {
    if (activated_) return;
    activated_ = true;
    WindowSetupUi ui(this, [this] { applyRights(); });
    settle(setUpSession(session, label, optionsFor(true), ui));
    refreshLabel();
}

void TCVSolvaneClientMain::showEvent(QShowEvent *e) {
    QMainWindow::showEvent(e);
    if (!activated_) QTimer::singleShot(0, this, &TCVSolvaneClientMain::FormActivate);
}

void TCVSolvaneClientMain::LogOut1Click() {
    logInTimer->setIntervalMs(0);
    // Nothing the operator typed reaches whoever logs in next.
    endOperatorSession();
    scanEntry->endSession();
    hideLabel();
    dropSession(session);
    // Nobody is logged in, at the central server or here: the caption
    // names no local mode while the log-in window asks who comes next.
    setWindowTitle(QStringLiteral("Corvanta"));
    ConfigResult config = loadConfiguration();
    if (config == ConfigResult::kBadMaxIdle) {
        cv::client::errorBox(this, qs(badMaxIdleMessage()));
        return;
    }
    if (config == ConfigResult::kServerSettingsUnreadable) {
        cv::client::errorBox(this, qs(serverSettingsUnreadableMessage(gServerSettingsError)));
        return;
    }
    if (config == ConfigResult::kBadAddress) {
        cv::client::errorBox(this, qs(badAddressMessage(gAddressError)));
        return;
    }
    if (config == ConfigResult::kOk) showLogIn();
    if (gSecurityLvl.empty()) {
        close();
        return;
    }
    showServerInTitle();
    cbSelectPrinter->clear();
    WindowSetupUi ui(this, [this] { applyRights(); });
    settle(setUpSession(session, label, optionsFor(false), ui));
    refreshLabel();
    focusScanBox();
}

void TCVSolvaneClientMain::logInTimerTimer() {
    // The operator has gone: whatever a modal dialog holds is dropped
    // unwritten before somebody else logs in over it.
    while (QWidget *modal = QApplication::activeModalWidget()) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!dialog) break;
        dialog->reject();
    }
    LogOut1Click();
}

void TCVSolvaneClientMain::closeEvent(QCloseEvent *e) {
    if (!gSecurityLvl.empty()) LogOutUser();
    gSecurityLvl.clear();
    QMainWindow::closeEvent(e);
}

}  // namespace cv::client
