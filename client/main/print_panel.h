#pragma once
// The main window's print controls: the label type, the printers loaded
// with its stock, the chosen printer's X/Y offsets and "Set", the number of
// labels and "Print".  The widgets show and pass texts; the rules are in
// label_print.h.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <functional>
#include <string>

#include "client/model/label_print.h"

namespace cv::client {

class PrintPanel : public QObject {
    Q_OBJECT
public:
    // The window's controls the panel drives.
    struct Controls {
        QComboBox *cbSelectLabel;
        QComboBox *cbSelectPrinter;
        QLineEdit *edtXOffset;
        QLineEdit *edtYOffset;
        QPushButton *btnSetXYOffset;
        QLineEdit *edtScan;
    };
    PrintPanel(QWidget *window, const Controls &controls, LabelState &label, SessionData &session);

    // The group "Number of Labels" with its edit, and "Print" (room for
    // either caption).
    QWidget *buildCountAndPrint(QWidget *parent);
    QLineEdit *edtNumberOfLabels = nullptr;
    QPushButton *btnPrint = nullptr;

    // Hooks the window fills.
    // Shows the on-screen form of a label type (the 2-D sections for "Full
    // Face 2D", the quadrants otherwise).
    std::function<void(const QString &labelType)> showLabelType;
    // "Set To Scan Mode" is checked.
    std::function<bool()> scanMode = [] { return false; };
    // Asks one variable volume (gUnknownVolumeField -> gUnknownVolume).
    AskVolume askVolume;
    // The rows of table "Facility" as the label was drawn with them.
    std::function<TStringArray2D()> facilityRows;

    void cbSelectLabelChange();
    void cbSelectPrinterChange();
    void btnSetXYOffestClick();
    void btnPrintClick();

    // The port number of the chosen printer; "" when none is chosen.
    std::u16string chosenPort() const;
    // After the printer port configuration: the printer list read again
    // for the chosen label type, the remembered port chosen again under its
    // description of now.  Without a label type nothing is refreshed.
    void refreshPrinters(const std::u16string &rememberedPort);
    // The printer list keeps room for every printer of the whole port
    // list, listed for the chosen label type or not, so that the window
    // holds its width, and "Print" its place, whichever label type and
    // printer are chosen.
    void keepRoomForPrinters(const TStringArray2D &portList);

private:
    // In scan mode the first character of a scan typed into an edit goes
    // to the scan box, and so does the focus when the edit holds length
    // characters (0: never).
    void scanModeEdit(QLineEdit *edit, int length);
    void focusScanBoxInScanMode();
    void fillPrinters();
    // The chosen label type's printers of the whole port list read now.
    void takePrinters(const TStringArray2D &portList);
    // The label form code of the chosen label type.
    std::u16string chosenFormCode() const;

    QWidget *window_;
    Controls c_;
    LabelState &label_;
    SessionData &session_;
};

// The value of a variable volume, asked with the unknown-volume prompt;
// false when the prompt closed without an answer.
bool askVolumeInBox(QWidget *parent, LabelState &label);

}  // namespace cv::client
