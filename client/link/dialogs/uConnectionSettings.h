#pragma once
// TconnectionSettings: tests another print-server address with a version
// request and, when it answers, takes it over and stores it in
// "Config/CVClient.ini".
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>

namespace cv::client {

class AddressEdits;

class TconnectionSettings : public QDialog {
    Q_OBJECT
public:
    explicit TconnectionSettings(QWidget *parent = nullptr);
    void btnConnectClick();
    AddressEdits *address;
    QPushButton *btnConnect;
    QPlainTextEdit *memMessage;
};

// Writes RemoteIP and RemotePort into "Config/CVClient.ini" below the data
// folder, shared with the data folder's group (common/prot_ini.h); false
// when the file cannot be written, or is there and cannot be read (it is
// then left as it is), with *error naming it and why.
bool writeClientSettings(const std::u16string &dataPath, const std::u16string &ip, const std::u16string &port,
                         std::string *error = nullptr);
// What the operator is told when the connection settings were not saved.
std::u16string settingsNotSavedMessage(const std::string &error);

}  // namespace cv::client
