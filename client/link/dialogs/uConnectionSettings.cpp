/*
 * Lets the operator test another print-server address before it is kept. Connect puts the typed
 * address and port into gRemoteIP and gRemotePort and asks the server for its version. On a failed
 * reply the previous values are put back. Otherwise writeClientSettings stores them in
 * Config/CVClient.ini below gDataPath.
 */
#include "client/link/dialogs/uConnectionSettings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "common/prot_ini.h"
#include "platform/cp1252.h"
#include "platform/paths.h"

namespace cv::client {

bool writeClientSettings(const std::u16string &dataPath, const std::u16string &ip, const std::u16string &port,
                         std::string *error) {
    std::string data = utf16ToCp1252(dataPath);
    // Checked first, so no folder or file is made without a data folder.
    if (data.empty()) {
        if (error) *error = "there is no data folder";
        return false;
    }
    std::string config = resolvePath(data, "Config");
    // Config is made before the ini file is opened, so the file has a folder to be written into.
    makeDirs(config);
    TProtIniFile ini(resolvePath(config, "CVClient.ini"), sharedWithDataFolder(data));
    ini.WriteString("CVPrtSrvr", "RemoteIP", utf16ToCp1252(ip));
    ini.WriteString("CVPrtSrvr", "RemotePort", utf16ToCp1252(port));
    // Both keys reach the disk together through UpdateFile; on failure the ini object's own error
    // text goes to the caller.
    if (ini.UpdateFile()) return true;
    if (error) *error = ini.Error();
    return false;
}

std::u16string settingsNotSavedMessage(const std::string &error) {
    return u"The connection settings could not be saved: " + cp1252ToUtf16(error) + u".";
}

TconnectionSettings::TconnectionSettings(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("connectionSettings"));
    setWindowTitle(QStringLiteral("Remote Server Connection"));
    setModal(true);
    btnConnect = new QPushButton(QStringLiteral("Connect"), this);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    memMessage = new QPlainTextEdit(this);
    memMessage->setReadOnly(true);
    address = new AddressEdits(this, btnConnect, true);
    auto *row = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        if (i) row->addWidget(new QLabel(QStringLiteral("."), this));
        row->addWidget(address->octets[i]);
    }
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Server IP Address:"), row);
    form->addRow(QStringLiteral("Server Port Number:"), address->port);
    auto *top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(btnConnect);
    top->addWidget(memMessage);
    // Starts from the address the session uses now, so Connect without edits retests it.
    address->setAddress(gRemoteIP, gRemotePort);
    connect(btnConnect, &QPushButton::clicked, this, &TconnectionSettings::btnConnectClick);
}

void TconnectionSettings::btnConnectClick() {
    restartIdleTimer();
    // GetServerVersion takes no address, so the typed one goes into the globals before the call
    // and the old one is kept to undo it.
    std::u16string oldIP = gRemoteIP, oldPort = gRemotePort;
    gRemoteIP = address->paddedAddress();
    gRemotePort = address->paddedPort();
    std::u16string result = GetServerVersion();
    memMessage->setPlainText(qs(result));
    // Failure is a reply starting with "ERR(" or one of three fixed texts; any other reply counts
    // as the server answering.
    bool failed = result.rfind(u"ERR(", 0) == 0 || result == kConnectionFailed ||
                  result == u"Transmission to the print server failed." ||
                  result == u"No response from the print server.";
    if (failed) {
        // The session goes back to the previous address; the failed reply stays shown.
        gRemoteIP = oldIP;
        gRemotePort = oldPort;
        return;
    }
    std::string error;
    // Saved only after a successful test; a failed save is appended under the reply while the new
    // address stays in use for this session.
    if (!writeClientSettings(gDataPath, gRemoteIP, gRemotePort, &error))
        memMessage->appendPlainText(qs(settingsNotSavedMessage(error)));
}

}  // namespace cv::client
