#include "client/link/dialogs/uLogIn.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/escape_stays.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/login_rules.h"
#include "client/link/requests.h"
#include "client/link/session.h"

namespace cv::client {

namespace {
const QString kConnectionLocal = QStringLiteral(
    "A connection to the Corvanta Print Server failed. Please make sure the service is running. ");
// A remote server that did not answer: where the log-in went, and what the
// operator can do about it.  The address and port are typed only at the
// first log-in; afterwards (greyed) they are the administrator's to change.
QString connectionRemote(const std::u16string &ip, const std::u16string &port, bool addressTyped) {
    return QStringLiteral("A connection to the Corvanta Print Server at %1, port %2, failed. ")
               .arg(qs(shownAddress(ip)), qs(portShown(port))) +
           (addressTyped ? QStringLiteral("Please make sure the address and port above are those of your "
                                          "central print server and try again. ")
                         : QStringLiteral("Please try again in a moment. ")) +
           QStringLiteral("If it still fails, tell your administrator: that print server may be down or out of "
                          "this workstation's reach.");
}
QString offerLocalAfterFailure(const std::u16string &ip, const std::u16string &port) {
    return QStringLiteral("A connection to the Corvanta Print Server at %1, port %2, failed: it may be down or out "
                          "of this workstation's reach. You may choose to connect locally but any data base "
                          "changes will not be saved. Would you like to connect to the local server?")
        .arg(qs(shownAddress(ip)), qs(portShown(port)));
}
const QString kOfferLocal = QStringLiteral(
    "You are attempting to connect in local mode by using the local IP address on a remote client. Please "
    "note that any database changes will not be saved. Would you like to run in local mode?");
// One text for every refusal of the user ID and password (unknown ID,
// wrong password, disabled user): it tells nothing of which IDs exist.
const QString kLogInFailed = QStringLiteral(
    "Log in failed. Please make sure you entered your log in information correctly. If you did, your user ID "
    "may be disabled: ask an administrator.");
const std::u16string kErr703 = u"ERR(703) Log in failed";
// This machine's server knows a user's password only from a central log-in
// made here (the synchronisation copies no password).
const QString kNoLocalPassword = QStringLiteral(
    "Local mode cannot log you in yet: this workstation's print server learns your password only when you "
    "log in at the central print server through this workstation, and you have not done so. Please log in "
    "once at the central server from this workstation while it is up; from then on local mode accepts your "
    "password here.");
const std::u16string kErr708 = u"ERR(708)";

bool failed(const TStringArray &r) { return !r.empty() && r[0] == u"ERROR"; }
std::u16string cell(const TStringArray &r, size_t i) { return i < r.size() ? r[i] : std::u16string(); }
}  // namespace

namespace {
void warn(QWidget *parent, const QString &text, bool retry) {
    showBox(parent, BoxKind::kWarning, text, retry ? BoxButtons::kRetry : BoxButtons::kOk);
}
bool askYesNo(QWidget *parent, const QString &text) {
    return showBox(parent, BoxKind::kWarning, text, BoxButtons::kYesNo) == BoxAnswer::kYes;
}
}  // namespace

TlogInBase::TlogInBase(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Corvanta Log-In"));
    setModal(true);
    edtUserName = new QLineEdit(this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtUserName->setMaxLength(10);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setMaxLength(10);
    edtPassword->setEchoMode(QLineEdit::Password);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnQuit = new QPushButton(QStringLiteral("&Quit"), this);  // Alt+Q, as a click
    btnQuit->setObjectName(QStringLiteral("btnQuit"));
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnOK->setAutoDefault(false);
    btnQuit->setAutoDefault(false);
    btnHelp->setAutoDefault(false);
    connect(btnQuit, &QPushButton::clicked, this, &TlogInBase::btnQuitClick);
    connect(btnHelp, &QPushButton::clicked, this, &TlogInBase::btnHelpClick);
    escapeStaysOpen(this);
}

void TlogInBase::buildForm(QWidget *extra) {
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("User ID:"), edtUserName);
    form->addRow(QStringLiteral("Password:"), edtPassword);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnQuit);
    buttons->addWidget(btnHelp);
    auto *top = new QVBoxLayout(this);
    if (extra) top->addWidget(extra);
    top->addLayout(form);
    top->addLayout(buttons);
}

void TlogInBase::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    btnOK->setDefault(true);
    edtUserName->setFocus();
}

void TlogInBase::btnQuitClick() {
    gSecurityLvl.clear();
    uiServices().quit();
}

void TlogInBase::btnHelpClick() {
    QString guide = QDir(qs(gClientDir)).filePath(QStringLiteral("Data/UsersGuide/CorvantaClientUserGuide.pdf"));
    QDesktopServices::openUrl(QUrl::fromLocalFile(guide));
}

void TlogInBase::completeLogIn(const std::u16string &user, const std::u16string &password) {
    TStringArray rec = GetUser(user);
    gUserID = user;
    gUserPassword = password;
    // A user record that cannot be read leaves no level and no rights: the
    // session then allows nothing.
    if (!failed(rec)) {
        gSecurityLvl = cell(rec, 6);
        gMenuSet = cell(rec, 12);
    }
    accept();
}

void TlogInBase::reportFailure(const std::u16string &message, const QString &connectionText, bool retryOnOther) {
    if (message == kConnectionFailed) {
        warn(this, connectionText, false);
    } else if (message == kErr703) {
        warn(this, kLogInFailed, true);
        edtUserName->setFocus();
    } else if (message.rfind(kErr708, 0) == 0) {
        warn(this, kNoLocalPassword, true);
        edtUserName->setFocus();
    } else {
        warn(this, qs(message), retryOnOther);
        if (retryOnOther) edtUserName->setFocus();
    }
}

TlogIn::TlogIn(QWidget *parent) : TlogInBase(parent) {
    setObjectName(QStringLiteral("logIn"));
    buildForm(nullptr);
    connect(btnOK, &QPushButton::clicked, this, &TlogIn::btnOKClick);
}

void TlogIn::btnOKClick() {
    gMenuSet.clear();
    gSecurityLvl.clear();
    std::u16string user = us(edtUserName->text()), password = us(edtPassword->text());
    gUserID = user;
    TStringArray r = LogInUser(user, password);
    if (failed(r)) {
        reportFailure(cell(r, 1), kConnectionLocal, false);
        return;
    }
    completeLogIn(user, password);
}

TlogInClient::TlogInClient(QWidget *parent) : TlogInBase(parent) {
    setObjectName(QStringLiteral("logInClient"));
    auto *box = new QWidget(this);
    address = new AddressEdits(box, btnOK, false);
    auto *row = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        if (i) row->addWidget(new QLabel(QStringLiteral("."), box));
        row->addWidget(address->octets[i]);
    }
    auto *form = new QFormLayout(box);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Server IP Address:"), row);
    form->addRow(QStringLiteral("Server Port Number:"), address->port);
    buildForm(box);
    connect(btnOK, &QPushButton::clicked, this, &TlogInClient::btnOKClick);
    // Each edit selects its whole text when the focus enters it, also when
    // a full octet moves the focus on: the operator types over it.
    for (QLineEdit *e : {address->octets[0], address->octets[1], address->octets[2], address->octets[3],
                         address->port, edtUserName, edtPassword})
        e->installEventFilter(this);
}

bool TlogInClient::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusIn)
        if (auto *edit = qobject_cast<QLineEdit *>(watched)) edit->selectAll();
    return TlogInBase::eventFilter(watched, event);
}

void TlogInClient::focusAddress() {
    QLineEdit *first = address->octets[0]->isEnabled() ? address->octets[0] : edtUserName;
    first->setFocus(Qt::OtherFocusReason);
    first->selectAll();
}

void TlogInClient::showEvent(QShowEvent *e) {
    address->setAddress(gRemoteIP, gRemotePort);
    address->setEnabled(!gMainFormCreated);
    TlogInBase::showEvent(e);
}

void TlogInClient::switchToLocalMode() {
    gLocalMode = true;
    // The print server of this machine listens on loop-back by default, so
    // local mode reaches it there rather than at an interface address.
    const std::u16string own = u"127.000.000.001";
    address->setAddress(own, padLeft(gPort, 5));
    gRemoteIP = own;
    gRemotePort = gPort;
}

void TlogInClient::leaveLocalMode(const std::u16string &ip, const std::u16string &port) {
    gLocalMode = false;
    address->setAddress(ip, port);
    gRemoteIP = ip;
    gRemotePort = port;
}

void TlogInClient::btnOKClick() {
    gMenuSet.clear();
    gSecurityLvl.clear();
    std::u16string user = us(edtUserName->text()), password = us(edtPassword->text());
    gUserID = user;
    std::array<std::u16string, 4> octets;
    gRemoteIP = address->paddedAddress();
    gRemotePort = address->paddedPort();
    const std::u16string typedIP = gRemoteIP, typedPort = gRemotePort;
    for (int i = 0; i < 4; ++i) octets[i] = us(address->octets[i]->text());

    bool blocked = false;
    if (user.size() < 4) {
        warn(this, QStringLiteral("The user name must contain at least 4 characters."), true);
        blocked = true;
    }
    if (password.size() < 4) {
        warn(this, QStringLiteral("The password must contain at least 4 characters."), true);
        blocked = true;
    }
    if (blocked) return;

    // "No" to local mode: the operator meant another server, so the
    // address is where the dialog goes on.
    if (!gLocalMode && isLocalModeCandidate(gServerType, octets, gRemotePort, ownAddresses(), gPort)) {
        if (!askYesNo(this, kOfferLocal)) {
            focusAddress();
            return;
        }
        switchToLocalMode();
    }
    for (;;) {
        TStringArray r = LogInUser(user, password);
        if (!failed(r)) break;
        std::u16string message = cell(r, 1);
        if (message == kConnectionFailed && gServerType == u"Client" && !gLocalMode) {
            if (!askYesNo(this, offerLocalAfterFailure(gRemoteIP, gRemotePort))) {
                focusAddress();
                return;
            }
            switchToLocalMode();
            continue;
        }
        // Local mode holds only for a log-in it admits: the next attempt
        // goes to the server the operator chose, as this one did, and asks
        // again before it goes local (that server may be back by then).
        const QString connectionText = connectionRemote(gRemoteIP, gRemotePort, address->octets[0]->isEnabled());
        if (gLocalMode) leaveLocalMode(typedIP, typedPort);
        reportFailure(message, connectionText, true);
        return;
    }
    completeLogIn(user, password);
}

}  // namespace cv::client
