#pragma once
// A scan into a window's donation number whose parts (the facility's five
// characters, the collection year, the serial number, and the flag
// characters where the window has them) are fields of their own that move
// on by themselves when full.  A scan there is one donation number, never
// a run of keys spread over the fields and the controls after them:
// - the "=" that begins it (no part takes one) holds the keys that follow
//   in the field it was typed into, shown there as typed, until the
//   scanner's Enter or Tab, another key that types nothing, or the focus
//   leaving the field ends it (Backspace takes one back, Escape takes the
//   whole scan back);
// - the number is then read as a scan at the main window reads it
//   (donationNumberParts: "=", five facility characters, two year digits,
//   six serial digits, two flag digits or none), its facility as the
//   window's facility field takes one (din::facilityCharAccepted), each
//   part into its field with no box, the focus staying in the field (a
//   scan ends where it was made, as in any field of a label window, so
//   that the next scan there replaces it), and the window takes it
//   (taken).  A window without a flags field takes the number without its
//   flags: its labels carry flags of their own;
// - a text that is no donation number is refused with the sound and the
//   scan's own message ("... is not a valid Donation Identification
//   Number."), the fields as they were before the "=", the focus back in
//   its field.
// A window whose donation number is one field (Match Unit / Intended
// Recipient) takes the scan there the same way, whole, as that field keeps
// a number: its thirteen characters, its two flags and its check character
// (a number scanned without flags goes in without a check character, which
// would stand in their place).  No part moves on by itself there, so the
// key that ends the scan then does what it does in the field: the
// scanner's Tab moves on to the next field, its Enter stays.
// Built after the parts' leaving checks (onLeaving), so that the scan is in
// its fields before they look at them.
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace cv::client {

class DonationNumberScan : public QObject {
public:
    struct Fields {
        QLineEdit *facility, *year, *serial;
        QLineEdit *flags = nullptr;  // none where the window has no flags field
    };
    // taken: the window's own work on a number put into its fields (its
    // check character shown, its facility looked up).
    DonationNumberScan(QWidget *window, const Fields &fields, std::function<void()> taken);
    // The donation number in one field, kept whole.
    DonationNumberScan(QWidget *window, QLineEdit *whole);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QLineEdit *> parts() const;
    void begin(QLineEdit *at);
    void show(const QString &text);
    void takeBack();
    // Reads the scan into the fields; false when it was refused (or none
    // was under way).
    bool finish();

    QWidget *window_;
    Fields fields_;
    QLineEdit *whole_ = nullptr;  // the one field of a number kept whole; null: fields_
    std::function<void()> taken_;
    QPointer<QLineEdit> at_;  // the field the scan is typed into, while it is
    int atMaxLength_ = 0;
    QString typed_;
    QStringList before_;  // the parts' texts before the scan
};

}  // namespace cv::client
