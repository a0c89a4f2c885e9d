#include "client/main/uCVSolvaneClientMain.h"

#include "client/main/menu_refresh.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/qt_routines.h"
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
        BoxQuestions questions(this);
        PromptSpecialStatements(StatementVariant::kPickList, l, {session.gQnTable, session.gSnTable, session.gSSTable},
                                questions);
    });
    // The printers of the label types change when the port window closes,
    // opened from the menu or from a label dialog's "Printer Set Up".
    setPortConfigurationClosedHandler([this] { printPanel->refreshPrinters(printPanel->chosenPort()); });
    // A client area of 792 x 549 below the menu, the frame held within
    // 800-808 x 600-608.
    setMinimumSize(792, 549 + menuBar()->sizeHint().height());
    setMaximumSize(808, 608);
    resize(792, 549 + menuBar()->sizeHint().height());
}

TCVSolvaneClientMain::~TCVSolvaneClientMain() {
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
        QDesktopServices::openUrl(QUrl::fromLocalFile(
            QDir(q(gClientDir)).filePath(QStringLiteral("Data/UsersGuide/CorvantaClientUserGuide.pdf"))));
        return;
    }
    if (spec.opens.empty()) return;
    openDialog(q(spec.opens), this);
    refreshAfterMenuDialog(spec.after, label, session);
    // The dialog may have changed the label.
    refreshLabel();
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

QWidget *TCVSolvaneClientMain::buildLeftPanel() {
    auto *panel = new QWidget(this);
    auto *box = new QVBoxLayout(panel);
    auto *select = new QGroupBox(QStringLiteral("Label and Printer"), panel);
    auto *grid = new QGridLayout(select);
    cbSelectLabel = new QComboBox(select);
    cbSelectLabel->setObjectName(QStringLiteral("cbSelectLabel"));
    cbSelectPrinter = new QComboBox(select);
    cbSelectPrinter->setObjectName(QStringLiteral("cbSelectPrinter"));
    edtXOffset = new QLineEdit(select);
    edtYOffset = new QLineEdit(select);
    btnSetOffsets = new QPushButton(QStringLiteral("Set"), select);
    auto *selectLabelCaption = new QLabel(QStringLiteral("Select Label"), select);
    auto *selectPrinterCaption = new QLabel(QStringLiteral("Select Printer"), select);
    grid->addWidget(selectLabelCaption, 0, 0);
    grid->addWidget(cbSelectLabel, 0, 1, 1, 3);
    grid->addWidget(selectPrinterCaption, 1, 0);
    grid->addWidget(cbSelectPrinter, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("X / Y Offset"), select), 2, 0);
    grid->addWidget(edtXOffset, 2, 1);
    grid->addWidget(edtYOffset, 2, 2);
    grid->addWidget(btnSetOffsets, 2, 3);
    for (QLineEdit *e : {edtXOffset, edtYOffset})
        connect(e, &QLineEdit::editingFinished, this, [e] { checkDecimalRange(e); });
    cbDivUnit = new QCheckBox(QStringLiteral("Divided Unit"), select);
    cbDivided1 = new QComboBox(select);
    cbDivided2 = new QComboBox(select);
    cbDivided1->addItem(QStringLiteral("0"));
    cbDivided2->addItem(QStringLiteral("0"));
    for (char c = 'A'; c <= 'Z'; ++c) cbDivided1->addItem(QString(QChar(c)));
    for (char c = 'a'; c <= 'z'; ++c) cbDivided2->addItem(QString(QChar(c)));
    // The division shows in the product quadrant and the first two 2-D
    // sections.
    const auto refreshDivision = [this] {
        preview->refresh(TLabelPreview::kQ3 | TLabelPreview::kS1 | TLabelPreview::kS2);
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
    auto *div1Caption = new QLabel(QStringLiteral("Div. 1"), select);
    auto *div2Caption = new QLabel(QStringLiteral("Div. 2"), select);
    grid->addWidget(cbDivUnit, 3, 0);
    grid->addWidget(div1Caption, 3, 1);
    grid->addWidget(cbDivided1, 3, 2);
    grid->addWidget(div2Caption, 4, 1);
    grid->addWidget(cbDivided2, 4, 2);
    edtScan = new QLineEdit(panel);
    edtScan->setObjectName(QStringLiteral("edtScan"));
    printPanel = new PrintPanel(this, {cbSelectLabel, cbSelectPrinter, edtXOffset, edtYOffset, btnSetOffsets, edtScan},
                                label, session);
    printPanel->showLabelType = [this](const QString &name) { showLabelType(name); };
    printPanel->facilityRows = readFacilityRows;
    QWidget *countGroup = printPanel->buildCountAndPrint(panel);
    box->addWidget(select);
    box->addWidget(countGroup);
    // A press on a caption or either group box is the operator's too.
    auto *presses = new PressWatcher(this, [this] { operatorActed(); });
    for (QWidget *w : {static_cast<QWidget *>(selectLabelCaption), static_cast<QWidget *>(selectPrinterCaption),
                       static_cast<QWidget *>(div1Caption), static_cast<QWidget *>(div2Caption),
                       static_cast<QWidget *>(select), countGroup}) {
        w->installEventFilter(presses);
    }
    box->addWidget(new QLabel(QStringLiteral("Scan"), panel));
    box->addWidget(edtScan);
    box->addWidget(buildClearInfo());
    box->addWidget(buildClearQuadrants());
    box->addStretch();
    return panel;
}

QGroupBox *TCVSolvaneClientMain::buildClearInfo() {
    auto *group = new QGroupBox(QStringLiteral("Clear Info"), this);
    auto *grid = new QGridLayout(group);
    const std::pair<const char *, std::function<void(LabelState &)>> buttons[] = {
        {"Clear DIN", [](LabelState &s) { clearDIN(s); }},
        {"Clear Coll Date", [](LabelState &s) { clearCollDate(s); }},
        {"Clear ABO/Rh", [](LabelState &s) { clearABORh(s); }},
        {"Clear Product", [](LabelState &s) { clearProduct(s); }},
        {"Clear Exp Date", [](LabelState &s) { clearExpDate(s); }},
        {"Clear Test Msg", [](LabelState &s) { clearTestMsg(s); }},
        {"Clear Proc Facility", [](LabelState &s) { clearProcFacility(s); }},
        {"Clear Other Text", [](LabelState &s) { clearOtherText(s); }},
        {"Clear All", [](LabelState &s) { clearAll(s); }},
    };
    int i = 0;
    for (const auto &[caption, clear] : buttons) {
        auto *b = new QPushButton(QString::fromUtf8(caption), group);
        connect(b, &QPushButton::clicked, this, [this, clear] { clearLabel(clear); });
        grid->addWidget(b, i / 3, i % 3);
        ++i;
    }
    return group;
}

QGroupBox *TCVSolvaneClientMain::buildClearQuadrants() {
    auto *group = new QGroupBox(QStringLiteral("Clear Quadrants"), this);
    auto *grid = new QGridLayout(group);
    const char *captions[] = {"Quadrant I (DIN/Facility)", "Quadrant II (ABO-Rh)", "Quadrant III (Product)",
                              "Quadrant IV (Date && Time/Spec Testing)", "All Quadrants"};
    for (int i = 0; i < 5; ++i) {
        rbQuadrants[i] = new QRadioButton(QString::fromUtf8(captions[i]), group);
        connect(rbQuadrants[i], &QRadioButton::clicked, this, [] { restartIdleTimer(); });
        grid->addWidget(rbQuadrants[i], i, 0);
    }
    auto *clear = new QPushButton(QStringLiteral("Clear"), group);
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
    preview->afterClick = [this] {
        if (menuItem(QStringLiteral("Set To Scan Mode"))->isChecked()) edtScan->setFocus();
    };
    return preview;
}

void TCVSolvaneClientMain::buildPanels() {
    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    QWidget *left = buildLeftPanel();
    left->setFixedWidth(250);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    row->addWidget(left);
    row->addWidget(buildPreview());
    setCentralWidget(central);
}

void TCVSolvaneClientMain::clearLabel(const std::function<void(LabelState &)> &clear) {
    restartIdleTimer();
    clear(label);
    refreshLabel();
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
}

void TCVSolvaneClientMain::refreshLabel() { preview->refresh(); }

void TCVSolvaneClientMain::showLabelType(const QString &labelType) {
    if (labelType == QStringLiteral("Full Face 2D")) preview->show2D();
    else preview->showLinear();
}

void TCVSolvaneClientMain::hideLabel() { preview->clearAll(); }

void TCVSolvaneClientMain::showLogIn() {
    gSecurityLvl.clear();
    if (usesRemoteLogIn(gServerType)) {
        openDialog(QStringLiteral("TlogInClient"), this);
        // In local mode the address in force is this machine's: storing it
        // would lose the central server's address.
        if (!gLocalMode) writeClientSettings(gDataPath, gRemoteIP, gRemotePort);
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
    if (config == ConfigResult::kOk && gSecurityLvl.empty()) showLogIn();
    std::u16string reply = GetServerVersion();
    if (!reply.empty()) setWindowTitle(qs(cv::client::windowTitle(gServerType, versionFromReply(reply))));
    applyRights();
    gMainFormCreated = true;
}

void TCVSolvaneClientMain::applyRights() {
    cbSelectLabel->clear();
    for (const auto &name : offeredLabelTypes(session.gLabelTypes)) cbSelectLabel->addItem(q(name));
    cbSelectLabel->setCurrentIndex(-1);
    for (size_t i = 0; i < kMainMenu.size(); ++i)
        menuItems[static_cast<int>(i)]->setVisible(menuItemShown(kMainMenu[i], {gServerType, gSecurityLvl, gMenuSet}));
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
    hideLabel();
    dropSession(session);
    ConfigResult config = loadConfiguration();
    if (config == ConfigResult::kBadMaxIdle) {
        cv::client::errorBox(this, qs(badMaxIdleMessage()));
        return;
    }
    if (config == ConfigResult::kOk) showLogIn();
    if (gSecurityLvl.empty()) {
        close();
        return;
    }
    cbSelectPrinter->clear();
    WindowSetupUi ui(this, [this] { applyRights(); });
    settle(setUpSession(session, label, optionsFor(false), ui));
    refreshLabel();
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
