/*
 * Declares the intended-recipient label frame: public widget pointers set by its constructor, the
 * frame's overrides for activation, checking, building the request, the printed message and
 * clearing, and private DateGroup helpers that treat both dates alike.
 */
#pragma once
// TintendedRecInfo: the intended-recipient label of a blood unit ("PIR") on
// label stock "4", with birth and collection dates in a pattern the
// operator chooses.
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include "client/labels/label_print_frame.h"

namespace cv::client {

class TintendedRecInfo : public TLabelPrintFrame {
    Q_OBJECT
public:
    explicit TintendedRecInfo(QWidget *parent = nullptr);

    QLineEdit *edtPatient, *edtIDNmbr, *edtHospital, *edtOtherProduct;
    QDateEdit *dtpBirthDate, *dtpColDate;
    QComboBox *cbBDateFormat, *cbCDateFormat;
    QLineEdit *edtBirthDate, *edtColDate;
    QPushButton *btnFormatHelp1, *btnFormatHelp2;
    QButtonGroup *rgProductCode, *rgIrradiated, *rgLeukoReduced, *rgBloodRelative, *rgDonationType;

protected:
    void activateOwn() override;
    bool checkFields() override;
    PrintSend printRequest(const std::u16string &port, const std::u16string &count) override;
    void printed(const std::u16string &count) override;
    void clearFields() override;

private:
    // One date's picker, pattern combo and text edit, with its too-long message. It holds pointers
    // only, so copies in connections refer to the same widgets; tooLong views a message that must
    // outlive the group.
    struct DateGroup {
        QDateEdit *picker;
        QComboBox *pattern;
        QLineEdit *edit;
        std::u16string_view tooLong;
    };
    DateGroup birth() const;
    DateGroup collection() const;
    QWidget *makeDateGroup(const QString &title, const DateGroup &g, QPushButton *help);
    void patternChanged(const DateGroup &g, const QString &text);
    void formatDate(const DateGroup &g);
    bool dateFits(const DateGroup &g);
    void resetDates();
};

}  // namespace cv::client
