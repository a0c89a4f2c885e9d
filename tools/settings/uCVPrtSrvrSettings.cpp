#include "tools/settings/uCVPrtSrvrSettings.h"

#include <unistd.h>

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>
#include <QWindow>

#include "client/link/dialogs/screen_fit.h"
#include "platform/installation.h"
#include "platform/paths.h"
#include "tools/settings/qt_text.h"
#include "tools/settings/uLogOn.h"

namespace cv::settings {

#ifndef CV_BUILD_NUMBER
#define CV_BUILD_NUMBER "1.0"
#endif
const char *const kBuildNumber = CV_BUILD_NUMBER;

QString savedText(const std::string &file) {
    return QStringLiteral("The settings were saved in %1.\nThe idle time and the password time limit hold from each "
                          "operator's next log-in; the print server controls and the alternative texts take effect "
                          "once the Corvanta Print Server service is stopped and started again.")
        .arg(QString::fromLocal8Bit(file.c_str()));
}

QString registryNotFoundText(const std::string &why) {
    return QString::fromLatin1(kRegistryNotFound) + QLatin1Char('\n') + QString::fromLocal8Bit(why.c_str()) +
           QStringLiteral(" (CORVANTA_INSTALLATION names the file, else /etc/corvanta/installation.ini).");
}

namespace {
// Captions keep "&&", which Qt shows as one "&".
QString caption(const char *text) { return QString::fromLatin1(text); }

// A number field's keys: a character that could never make an integer
// text is refused as it is typed, while what else the field held (a file
// may hold anything) stays until taken out, Backspace and Delete taking
// it a character at a time.  Save checks the whole text.
class IntegerTyping : public QValidator {
public:
    explicit IntegerTyping(QLineEdit *field) : QValidator(field), held_(field->text()) {
        connect(field, &QLineEdit::textChanged, this, [this](const QString &text) { held_ = text; });
    }
    State validate(QString &input, int &) const override {
        static const QRegularExpression integer(QStringLiteral("[+-]?[0-9]*"));
        if (integer.match(input, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
                .capturedLength() == input.size())
            return Acceptable;
        // Other characters only as the field held them: each one of them,
        // in its order.
        return isSubsequence(strangers(input), strangers(held_)) ? Intermediate : Invalid;
    }

private:
    static QString strangers(const QString &text) {
        QString out;
        for (QChar c : text)
            if (!c.isDigit() && c != u'+' && c != u'-') out += c;
        return out;
    }
    // Whether the characters of part stand in whole, in its order.
    static bool isSubsequence(const QString &part, const QString &whole) {
        qsizetype at = 0;
        for (QChar c : part) {
            at = whole.indexOf(c, at);
            if (at < 0) return false;
            ++at;
        }
        return true;
    }
    QString held_;
};

// maxLength 0: no limit.  Number edits are drawn narrow.
QLineEdit *lineEdit(QWidget *parent, int maxLength, bool number = false) {
    auto *e = new QLineEdit(parent);
    if (maxLength > 0) e->setMaxLength(maxLength);
    if (number) e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8 + 12);
    return e;
}

void defaultSink(QMessageBox::Icon icon, const QString &text) {
    QMessageBox box(icon, QStringLiteral("Corvanta Print Server Settings"), text, QMessageBox::Ok);
    box.exec();
}
}  // namespace

TfCVPrtSrvrSettings::TfCVPrtSrvrSettings(MessageSink sink, QWidget *parent)
    : QWidget(parent), sink_(sink ? std::move(sink) : MessageSink(defaultSink)) {
    setWindowTitle(QStringLiteral("Corvanta Print Server Settings"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    auto *layout = new QVBoxLayout(this);
    // The groups scroll on a screen too low for them; Save and the note
    // below them stay in sight.
    auto *groups = new QWidget;
    auto *groupsLayout = new QVBoxLayout(groups);
    groupsLayout->setContentsMargins(0, 0, 0, 0);
    createGroups(groupsLayout);
    QWidget *form = cv::client::scrollingForm(groups, this);
    layout->addWidget(form, 1);

    btnSave = new QPushButton(QStringLiteral("&Save"), this);
    auto *savePanel = new QHBoxLayout;
    savePanel->addStretch();
    savePanel->addWidget(btnSave);
    savePanel->addStretch();

    // The client reads the idle time and the password time limit from the
    // server at each log-in; the library reads the controls and texts it
    // prints by only when the server starts.
    auto *note = new QLabel(QString::fromLatin1(kSaveNote), this);
    note->setAlignment(Qt::AlignCenter);

    lblSaveOff = new QLabel(this);
    lblSaveOff->setObjectName(QStringLiteral("lblSaveOff"));
    lblSaveOff->setWordWrap(true);
    lblSaveOff->setAlignment(Qt::AlignCenter);
    lblSaveOff->hide();

    layout->addLayout(savePanel);
    layout->addWidget(lblSaveOff);
    layout->addWidget(note);

    timerLogOn = new QTimer(this);
    timerLogOn->setInterval(10);
    timerLogOn->setSingleShot(true);
    connect(timerLogOn, &QTimer::timeout, this, &TfCVPrtSrvrSettings::timerLogOnTimer);
    connect(btnSave, &QPushButton::clicked, this, &TfCVPrtSrvrSettings::btnSaveClick);
    connect(cbFlags[kAltRhEnabled], &QCheckBox::clicked, this, &TfCVPrtSrvrSettings::cbAltRhEnabledClick);
    connect(cbFlags[kAltPIIRSeeCircularEnabled], &QCheckBox::clicked, this, &TfCVPrtSrvrSettings::cbAltPIIRClick);
    FormCreate();
    // Every group in sight where the screen has the room (Qt would open
    // the window at two thirds of the screen's height), with the text the
    // start put in the port's group (where the port comes from): its size
    // is passed on up by hand, through the scroll area, which passes on
    // nothing by itself before the window is shown.
    lblPortFrom->parentWidget()->updateGeometry();
    form->updateGeometry();
    resize(sizeHint());
    // After the file's values are in the fields, which the keys may take
    // out but never add to.
    for (QLineEdit *e : {edMaxIdle, edPasswordLease}) e->setValidator(new IntegerTyping(e));
}

TfCVPrtSrvrSettings::~TfCVPrtSrvrSettings() = default;

// The groups from the port to the time periods, top to bottom.
void TfCVPrtSrvrSettings::createGroups(QVBoxLayout *layout) {
    auto *tcp = new QGroupBox(QStringLiteral(" TCP/IP Setting "), this);
    lblPort = new QLabel(tcp);
    lblPort->setObjectName(QStringLiteral("lblPort"));
    lblPort->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblPortFrom = new QLabel(tcp);
    lblPortFrom->setObjectName(QStringLiteral("lblPortFrom"));
    lblPortFrom->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont plain = lblPortFrom->font();
    plain.setBold(false);
    lblPortFrom->setFont(plain);
    auto *tcpLayout = new QGridLayout(tcp);
    tcpLayout->addWidget(new QLabel(QStringLiteral(" Listening Port Number: "), tcp), 0, 0);
    tcpLayout->addWidget(lblPort, 0, 1);
    tcpLayout->setColumnStretch(2, 1);
    tcpLayout->addWidget(lblPortFrom, 1, 0, 1, 3);

    auto *controls = new QGroupBox(QStringLiteral(" Print Server Controls "), this);
    auto *controlsLayout = new QVBoxLayout(controls);
    auto *rh = new QGroupBox(QStringLiteral(" Alternative Rh Factor Text "), this);
    auto *piir = new QGroupBox(
        QStringLiteral(" Alternative Properly Identify Intended Recipient and See Circular Text "), this);
    for (int i = 0; i < kBoolKeys; ++i) {
        QWidget *group = i < kAltRhEnabled ? controls : i == kAltRhEnabled ? rh : piir;
        cbFlags[i] = new QCheckBox(caption(boolKeys()[i].caption), group);
        if (i < kAltRhEnabled) controlsLayout->addWidget(cbFlags[i]);
    }

    edAltRhNeg = lineEdit(rh, 20);
    edAltRhPos = lineEdit(rh, 20);
    auto *rhLayout = new QGridLayout(rh);
    rhLayout->addWidget(cbFlags[kAltRhEnabled], 0, 0, 1, 2);
    rhLayout->addWidget(new QLabel(QStringLiteral(" Rh Negative Line: "), rh), 1, 0);
    rhLayout->addWidget(edAltRhNeg, 1, 1);
    rhLayout->addWidget(new QLabel(QStringLiteral(" Rh Positive Line: "), rh), 2, 0);
    rhLayout->addWidget(edAltRhPos, 2, 1);

    memoAltPIIR = new QPlainTextEdit(piir);
    memoAltPIIR->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memoAltPIIR->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoAltPIIR->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoAltPIIR->setFixedHeight(110);
    auto *piirLayout = new QVBoxLayout(piir);
    piirLayout->addWidget(cbFlags[kAltPIIRSeeCircularEnabled]);
    piirLayout->addWidget(memoAltPIIR);

    auto *times = new QGroupBox(QStringLiteral(" Maximum Time Periods "), this);
    edMaxIdle = lineEdit(times, 0, true);
    edPasswordLease = lineEdit(times, 0, true);
    auto *timesLayout = new QGridLayout(times);
    timesLayout->addWidget(new QLabel(QStringLiteral(" Idle time until disconnect: "), times), 0, 0);
    timesLayout->addWidget(edMaxIdle, 0, 1);
    timesLayout->addWidget(new QLabel(QStringLiteral("minutes.  ( 0 (zero) no idle disconnect )"), times), 0, 2);
    timesLayout->addWidget(new QLabel(QStringLiteral(" Change password every: "), times), 1, 0);
    timesLayout->addWidget(edPasswordLease, 1, 1);
    timesLayout->addWidget(new QLabel(QStringLiteral("days.   ( 0 (zero) no password time limit )"), times), 1, 2);
    for (QWidget *w : {static_cast<QWidget *>(tcp), static_cast<QWidget *>(controls), static_cast<QWidget *>(rh),
                       static_cast<QWidget *>(piir), static_cast<QWidget *>(times)})
        layout->addWidget(w);
}

void TfCVPrtSrvrSettings::FormCreate() {
    setWindowTitle(QStringLiteral("Corvanta Print Server Settings -- Build Number: ") +
                   QString::fromLatin1(kBuildNumber));
    std::string unread;
    auto inst = readInstallation(&unread);
    // Without a data folder there is nothing to read and nowhere to save
    // (a relative DataPath names none: it would be this program's working
    // folder's).
    if (!inst || !inst->noDataPathBecause().empty()) {
        cbAltRhEnabledClick();
        cbAltPIIRClick();
        const QString why = registryNotFoundText(inst ? inst->noDataPathBecause() : unread);
        showPort({"", "Where the print server listens cannot be told without the installation file's DataPath."});
        saveOff(why.section(QLatin1Char('\n'), 1));
        sink_(QMessageBox::Critical, why);
        return;
    }
    folder_ = configFolder(inst->dataPath());
    makeDirs(folder_);
    std::string unreadable;
    shown_ = readSettings(iniPath(folder_), &unreadable);
    showControls(shown_);
    showPort(listeningPort(inst->dataPath(), *inst, installationFile()));
    if (!unreadable.empty()) {
        saveOff(fromBytes(unreadable));
        sink_(QMessageBox::Critical, fromBytes(unreadable));
    }
    rule_ = std::make_unique<LogOnRule>(folder_);
    logOnRequired_ = !installingTrusted(*inst, geteuid());
    if (logOnRequired_) timerLogOn->start();
}

void TfCVPrtSrvrSettings::saveOff(const QString &why) {
    btnSave->setEnabled(false);
    lblSaveOff->setText(QStringLiteral("Save is off: ") + why);
    lblSaveOff->show();
}

void TfCVPrtSrvrSettings::showPort(const ListeningPort &port) {
    lblPort->setText(port.port.empty() ? QStringLiteral("not known") : QString::fromStdString(port.port));
    lblPortFrom->setText(QString::fromLocal8Bit(port.from.c_str()));
}

void TfCVPrtSrvrSettings::showControls(const PrintServerSettings &s) {
    for (int i = 0; i < kBoolKeys; ++i) cbFlags[i]->setChecked(s.flags[i]);
    edAltRhNeg->setText(fromBytes(s.altRhNeg));
    edAltRhPos->setText(fromBytes(s.altRhPos));
    QStringList lines;
    for (const std::string &l : s.memo) lines << fromBytes(l);
    memoAltPIIR->setPlainText(lines.join(QLatin1Char('\n')));
    edMaxIdle->setText(fromBytes(s.maxIdle));
    edPasswordLease->setText(fromBytes(s.passwordLease));
    cbAltRhEnabledClick();
    cbAltPIIRClick();
}

PrintServerSettings TfCVPrtSrvrSettings::controlSettings() const {
    PrintServerSettings s;
    for (int i = 0; i < kBoolKeys; ++i) s.flags[i] = cbFlags[i]->isChecked();
    s.altRhNeg = toBytes(edAltRhNeg->text());
    s.altRhPos = toBytes(edAltRhPos->text());
    s.memo.clear();
    for (const QString &l : memoAltPIIR->toPlainText().split(QLatin1Char('\n'))) s.memo.push_back(toBytes(l));
    s.maxIdle = toBytes(edMaxIdle->text());
    s.passwordLease = toBytes(edPasswordLease->text());
    return s;
}

void TfCVPrtSrvrSettings::cbAltRhEnabledClick() {
    bool on = cbFlags[kAltRhEnabled]->isChecked();
    edAltRhNeg->setEnabled(on);
    edAltRhPos->setEnabled(on);
}

void TfCVPrtSrvrSettings::cbAltPIIRClick() { memoAltPIIR->setEnabled(cbFlags[kAltPIIRSeeCircularEnabled]->isChecked()); }

void TfCVPrtSrvrSettings::timerLogOnTimer() {
    timerLogOn->stop();
    // The log-on opens over this window once it is shown, never before it
    // (where the window, shown after, would cover it).
    if (!isVisible() || !windowHandle() || !windowHandle()->isExposed()) {
        timerLogOn->start();
        return;
    }
    {
        TfLogOn logOn(*rule_, this);
        logOn.exec();
    }
    if (!rule_->loggedOn()) close();
}

void TfCVPrtSrvrSettings::btnSaveClick() {
    if (folder_.empty()) return;
    // The log-on window is no guard on its own: Save may be reached before
    // it opens.  Nothing is written for anyone the log-on did not admit.
    if (logOnRequired_ && !administratorLoggedOn()) {
        sink_(QMessageBox::Warning, QString::fromLatin1(kLogOnBeforeSave));
        return;
    }
    PrintServerSettings s = controlSettings();
    if (auto failure = checkSettings(s)) {
        QLineEdit *field = failure->field == Field::kMaxIdle ? edMaxIdle : edPasswordLease;
        sink_(QMessageBox::Warning, QString::fromLatin1(failure->message));
        field->setFocus();
        return;
    }
    std::string error;
    if (!saveSettings(folder_, shown_, s, writer, &error)) {
        sink_(QMessageBox::Critical, fromBytes(error));
        return;
    }
    // Save ends the program: the administrator is told that it saved, and
    // when the settings hold, before the window goes.
    sink_(QMessageBox::Information, savedText(iniPath(folder_)));
    close();
}

}  // namespace cv::settings
