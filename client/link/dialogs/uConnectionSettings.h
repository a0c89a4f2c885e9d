#pragma once
// TconnectionSettings: tests another print-server address with a version
// request and, when it answers, takes it over and stores it in
// "Config/CVClient.ini".
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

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
// folder; false when the file cannot be written.
bool writeClientSettings(const std::u16string &dataPath, const std::u16string &ip, const std::u16string &port);

}  // namespace cv::client
