#pragma once
// Pieces the Codabar label dialogs share: the format help window, the
// licensee and facility fields of the ABO/Rh and autologous labels, and the
// pickers' date and time as the pattern formatter takes them.
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>

#include "client/labels/core/codabar_rules.h"
#include "client/labels/core/date_patterns.h"

namespace cv::client {

class TLabelPrintFrame;

// TformatHelp: the codes of date or time patterns for the topic in
// gFormatHelpTopic, set by the opener just before.
class TformatHelp : public QDialog {
    Q_OBJECT
public:
    explicit TformatHelp(QWidget *parent = nullptr);
    QLabel *lblHelp;
};
// Sets gFormatHelpTopic and shows the help window modally.
void showFormatHelp(QWidget *parent, std::u16string_view topic);

patterns::DateTime pickedDateTime(const QDate &date, const QTime &time);
QDateEdit *makeDatePicker(QWidget *parent, const char *name);
QTimeEdit *makeTimePicker(QWidget *parent, const char *name);
// A pattern box's edit as the operator typed it: when the text is not as
// the pattern is shown (date "m" read as "M", time "M" as "m"), puts the
// shown form in with the caret where it was and returns true (the box's
// change signal then comes again with the shown text).
bool showPatternAsShown(QComboBox *box, bool timePattern);

// The licensee, facility, registration number, processing message and
// "Expiration Date Bar Code" of the ABO/Rh and autologous dialogs, with the
// digit and reserved-character rules of their edits.
class LicenseeFields : public QObject {
    Q_OBJECT
public:
    // The edits are made children of dialog and added to form.
    LicenseeFields(TLabelPrintFrame *dialog, QFormLayout *form);
    codabar::Licensee value() const;
    void clear();

    QLineEdit *edtLicenseeName, *edtLicenseeAddress, *edtLicenseNumber, *edtFacilityName, *edtFacilityAddress,
        *edtRegistrationNumber, *edtProcessingMsg;
    QButtonGroup *rgExpDateBarCode;  // id 0 "Yes", id 1 "No"

private:
    void registrationEdited(const QString &text);
};

}  // namespace cv::client
