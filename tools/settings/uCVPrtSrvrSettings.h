#pragma once
// TfCVPrtSrvrSettings: the window that edits "CVPrintServer.ini".  Thin:
// reading, checks and saving live in settings_model.
#include <QMessageBox>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "tools/settings/logon_rule.h"
#include "tools/settings/settings_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace cv::settings {

extern const char *const kBuildNumber;
constexpr const char *kRegistryNotFound = "Registry entry not found";
constexpr const char *kLogOnBeforeSave = "The settings are saved only after a print server administrator has logged on.";
// The note at the window's foot.
constexpr const char *kSaveNote =
    "\nAfter making changes click on \"Save\" to record your changes.\nThe idle time and the password time limit "
    "hold from each operator's next log-in.\nThe print server controls and the alternative texts take effect only "
    "after you stop and then\nstart the Corvanta Print Server service.";
// What Save tells before it ends the program: the settings file written
// and when the settings hold.
QString savedText(const std::string &file);
// The box at start without a data folder: kRegistryNotFound, then a line
// saying why, naming the installation file looked for (why: what
// readInstallation said, or Installation::noDataPathBecause).
QString registryNotFoundText(const std::string &why);

class TfCVPrtSrvrSettings : public QWidget {
    Q_OBJECT
public:
    // Shows a message box; tests replace it to read the text.
    using MessageSink = std::function<void(QMessageBox::Icon, const QString &)>;

    // Start-up: reads the installation file and the settings.
    explicit TfCVPrtSrvrSettings(MessageSink sink = {}, QWidget *parent = nullptr);
    ~TfCVPrtSrvrSettings() override;

    bool logOnRequired() const { return logOnRequired_; }
    bool administratorLoggedOn() const { return rule_ && rule_->loggedOn(); }
    LogOnRule *logOnRule() { return rule_.get(); }
    // The settings as the controls hold them.
    PrintServerSettings controlSettings() const;
    // Writes the settings file (tests put a failing writer here).
    FileWriter writer = atomicWriter();

    // Where the print server listens, shown, not edited (listeningPort).
    QLabel *lblPort;
    QLabel *lblPortFrom;
    std::array<QCheckBox *, kBoolKeys> cbFlags;
    QLineEdit *edAltRhNeg;
    QLineEdit *edAltRhPos;
    QPlainTextEdit *memoAltPIIR;
    QLineEdit *edMaxIdle;
    QLineEdit *edPasswordLease;
    QPushButton *btnSave;
    // Beside Save while it is off: why (no installation file, settings
    // that cannot be read), after the box that told it has gone.
    QLabel *lblSaveOff;
    QTimer *timerLogOn;

public slots:
    void btnSaveClick();
    void timerLogOnTimer();
    void cbAltRhEnabledClick();
    void cbAltPIIRClick();

private:
    void createGroups(QVBoxLayout *layout);
    void FormCreate();
    void showControls(const PrintServerSettings &s);
    void showPort(const ListeningPort &port);
    // Save off, the window saying why (the box's text).
    void saveOff(const QString &why);

    MessageSink sink_;
    std::string folder_;
    // The settings as the window read them: Save writes only what differs.
    PrintServerSettings shown_;
    bool logOnRequired_ = false;
    std::unique_ptr<LogOnRule> rule_;
};

}  // namespace cv::settings
