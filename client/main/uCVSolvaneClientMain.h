#pragma once
// The main labelling window.  Its creation reads the configuration, shows
// the log-in dialog and titles the window with the print server's version;
// its first activation sets up the session; "&Log Out" and the idle
// time-out log in again in place and rebuild the session, keeping the label
// being composed (the scan box is emptied and what was typed meanwhile is
// dropped: it was the last operator's); closing it logs the user out.  The label and the session
// live in widget-free objects (LabelState, SessionData); the widgets only
// show and bind them.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <functional>
#include <string_view>

#include "client/model/client_context.h"

namespace cv::client {

class IdleTimer;
class PrintPanel;
class ScanEntry;
class TLabelPreview;
struct MenuItemSpec;

// The user guide, below the client's start folder (gClientDir).
inline constexpr std::string_view kUserGuideFile = "Data/UsersGuide/CorvantaClientUserGuide.pdf";

class TCVSolvaneClientMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TCVSolvaneClientMain(QWidget *parent = nullptr);
    ~TCVSolvaneClientMain() override;
    // The creation handler: configuration, log-in, version in the title.
    void FormCreate();
    // The first activation: the session set-up.  Runs once.
    void FormActivate();
    // "&Log Out", and the idle time-out after it has rejected open modal
    // dialogs.
    void LogOut1Click();
    void logInTimerTimer();

    // The running client's label and session (clientContext()).
    LabelState &label;
    SessionData &session;

    IdleTimer *logInTimer;
    QMenu *mnuSetup;
    QAction *mnuLogOut;
    // Every item of the menu table, in its order.
    QList<QAction *> menuItems;
    QAction *menuItem(const QString &caption) const;

    QComboBox *cbSelectLabel;
    QComboBox *cbSelectPrinter;
    QLineEdit *edtXOffset;
    QLineEdit *edtYOffset;
    QPushButton *btnSetOffsets;
    QCheckBox *cbDivUnit;
    QComboBox *cbDivided1;
    QComboBox *cbDivided2;
    QLineEdit *edtScan;
    // Label type, printer, offsets, number of labels and "Print".
    PrintPanel *printPanel;
    ScanEntry *scanEntry;  // scan mode, the scan box and its options
    TLabelPreview *preview;
    QRadioButton *rbQuadrants[5];  // I, II, III, IV, All
    // "Clear Quadrants" (with the linear preview in front) or "Clear Info"
    // (with the 2-D preview), in one place.
    QStackedWidget *clearGroups;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool focusNextPrevChild(bool next) override;
    // Whenever the layout changes: the window's width bounds follow what
    // its lists need (holdWidth).
    bool event(QEvent *e) override;

private:
    // The window is held 800 to 808 pixels wide (a client area 792 wide),
    // but never narrower than its panels need to show every label type and
    // printer name of their lists whole.
    void holdWidth();
    void buildMenu();
    void buildPanels();
    QWidget *buildLeftPanel();
    QGroupBox *buildClearInfo();
    QGroupBox *buildClearQuadrants();
    QWidget *buildPreview();
    // A menu command: the idle time restarts (not for "&Options") and the
    // focus returns to the scan box in scan mode.
    void menuCommand(const MenuItemSpec &spec);
    void runMenuCommand(const MenuItemSpec &spec);
    // The user guide below the start folder, in the desktop's PDF viewer; a
    // missing guide or viewer is said in a box.
    void openUserGuide();
    bool scanMode() const;
    void focusScanBox();
    // An operator action: the idle time starts again and, in scan mode, the
    // focus goes back to the scan box.
    void operatorActed();
    // Shows the log-in dialog of the installation type; on a remote log-in
    // outside local mode the server address is stored for the next start.
    void showLogIn();
    // Titles the window with the version of the server logged in at, and
    // says so in local mode (after every log-in: Log Out may go from the
    // central server to local mode or back).
    void showServerInTitle();
    // Shows the rights: label types, menu items, offset controls.
    void applyRights();
    void startIdleTimer();
    // What a set-up's outcome means for the window.
    void settle(SetupOutcome outcome);
    void clearLabel(const std::function<void(LabelState &)> &clear);
    void clearQuadrantsClick();
    // Redraws the label being composed from the label state.
    void refreshLabel();
    // Brings the on-screen form of the chosen label type to the front (the
    // 2-D sections for "Full Face 2D", the quadrants for the others).
    void showLabelType(const QString &labelType);
    void hideLabel();
    bool activated_ = false;
};

}  // namespace cv::client
