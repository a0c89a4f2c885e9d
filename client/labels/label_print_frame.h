#pragma once
// The frame every label print dialog shares: the printers of the dialog's
// label stock, "Printer Set Up", the X/Y offsets with "Set", "Number of
// Labels", the format-file list, Print/Clear/Exit and the reply handling.
// A dialog adds its own controls to body(), its checks, its request and
// what "Clear" resets.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QDateTime>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/labels/core/print_frame.h"

namespace cv::client {

// "Now" for the dialogs' date and time pickers; tests set a fixed clock.
std::function<QDateTime()> &labelClock();

class TLabelPrintFrame : public QDialog {
    Q_OBJECT
public:
    struct Options {
        QString caption;
        std::u16string formCode;
        bool numberOfLabels = true;
        bool formatFile = false;
        bool clearKeepsCount = false;  // "Clear" leaves "Number of Labels" as it is
        // A set dialog's format files: only those laying out its kind of set;
        // without one, the templates (files laying out no set).
        std::optional<SetKind> formatSet = std::nullopt;
        // The format file's row above body() rather than below it: the
        // template chosen there names the values typed below it.
        bool formatFileFirst = false;
    };
    TLabelPrintFrame(QWidget *parent, const Options &options);

    // The printers, offsets, rights and format files; runs once per opening
    // (when first shown).
    void FormActivate();
    void cbPrintersChange();
    void btnPrinterSetUpClick();
    void btnSetXYOffestClick();
    void btnPrintClick();
    void btnClearClick();
    void btnExitClick();

    QComboBox *cbPrinters;
    QPushButton *btnPrinterSetUp, *btnSetXYOffest;
    QLineEdit *edtXOffset, *edtYOffset;
    QLineEdit *edtNumberOfLabels = nullptr;  // dialogs with a label count
    QComboBox *cbFormatFile = nullptr;       // format-file dialogs
    QPushButton *btnPrint, *btnClear, *btnExit;

    // Building the dialogs' own fields.  caption: the field's caption, which
    // a refusal at Print names.
    // A digit field: other characters are dropped with the sound; a full
    // field moves the focus to next.
    void makeDigitField(QLineEdit *edit, int maxLength, QWidget *next);
    // A rule the field's text keeps, checked each time the operator leaves
    // the field (the message naming the field by its caption, the focus
    // back) and again by Print before the dialog's own checks, in the order
    // of the fields.  sound: the sound
    // "Close" comes before the message.
    void checkOnLeaving(QLineEdit *edit, const QString &caption, frame::FieldRule rule, bool sound = false);
    // An edit whose typing stops at maxLength while the program may put a
    // longer text into it (a computed date the checks then report).
    void limitTyping(QLineEdit *edit, int maxLength);
    // A free-text field: the double quote and the tilde are refused on
    // leaving it, and at Print naming the field (frame::noReservedCharacter);
    // a scan typed into it where it holds text is read as at an empty
    // field (line_scans.h).
    void makeFreeText(QLineEdit *edit, const QString &caption, int maxLength);
    void checkReservedOnLeaving(QLineEdit *edit, const QString &caption);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QVBoxLayout *body() { return body_; }

    // The dialog's own activation, after the frame's, which has put the
    // focus in the dialog's first field (the first control of body() that
    // takes the focus); it may put it elsewhere.
    virtual void activateOwn() {}
    // The dialog's checks in its order; false after the first failure's box.
    virtual bool checkFields() = 0;
    // The request of the fields as they stand, as a send that touches no
    // widget: the frame sends it while the window waits for the reply (see
    // sendWhilePrinting).  The send answers "ACK" when printed, otherwise
    // the text to show.
    using PrintSend = std::function<std::u16string()>;
    virtual PrintSend printRequest(const std::u16string &port, const std::u16string &count) = 0;
    // What the dialog does once the printer has confirmed the label.
    virtual void printed(const std::u16string &count) { (void)count; }
    // Resets the dialog's own fields.
    virtual void clearFields() = 0;

    // Check helpers: the error box with the focus on the field.
    bool fail(QWidget *focus, const QString &message);
    // The same for the control of that object name.
    bool failAt(std::string_view objectName, const std::u16string &message);
    bool requirePrinter();
    // The port of the chosen printer ("" when none).
    std::u16string selectedPort() const;
    // The chosen format file's name as sent ("" when none).
    std::u16string selectedFormat() const;
    // The chosen format file's names (nullptr when none).
    const frame::FormatFile *selectedFormatFile() const;
    // "The format file NAME can not be read: WHY": the operator's box for a
    // format file the dialog cannot read (frame::readFormatFile).
    static QString unreadFormatText(const frame::UnreadFormatFile &file);
private:
    struct FieldCheck {
        QLineEdit *edit;
        std::u16string caption;
        frame::FieldRule rule;
        bool sound;
    };
    // The rule on the edit's text; field as the rule takes it.
    bool keeps(const FieldCheck &check, std::u16string_view field);
    // Every field's rules, as at its leaving but with its caption named;
    // false after the first refusal's box.
    bool fieldsKeepTheirRules();
    // The caption of "Number of Labels" as the dialog shows it.
    QString countCaption() const;
    void loadPorts();
    // Tab in the order the window shows its controls: the printer and the
    // offsets, the format file where it stands above the dialog's fields,
    // those fields in their own order, the label count and the format file
    // below them, then Print, Clear and Exit.
    void orderTabs();
    static QWidget *firstField(const QLayout *layout);
    void showOffsets(const std::u16string &port);
    void clearPrinter();

    Options options_;
    QVBoxLayout *body_;
    TStringArray2D printers_, offsets_;
    std::vector<frame::FormatFile> formats_;
    std::vector<FieldCheck> fieldChecks_;
    bool activated_ = false;
};

}  // namespace cv::client
