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
// - a text that is no donation number is refused with the sound and a
//   box that names it whole, as scanned ("=W0001261234 is not a valid
//   Donation Identification Number."), the fields as they were before the
//   "=", the focus back in its field.
// A window whose donation number and product code are each one field
// (Match Unit / Intended Recipient) reads a scan by its data identifiers,
// as the main window does (scanKind), wherever it is typed there: into
// either field (an "=" or "&" begins it) or into a free-text field whose
// text it types over whole (an "=" begins it); a scanner's burst into a
// free-text field that holds text is read as one at an empty field, the
// field keeping its text, any refusal named in a box (line_scans.h).  Each structure goes to its
// own field, whichever field it was typed into, that field keeping what it
// held: a donation number whole, as that field keeps one (its thirteen
// characters, its two flags and its check character; a number scanned
// without flags goes in without a check character, which would stand in
// their place), a product code ("=<" and its eight characters, as
// productCodeValid reads them) without its "=<", whole however long the
// field's own typing may be.  A structure of another kind, or one its
// kind's rule refuses, is named in a box as scanned, with the sound, the
// fields as before; but in a free-text field only a scan read whole is
// one: any other text there (a line a person begins with "=") goes in as
// typed, with no box.  No part moves on by itself there, so
// the key that ends the scan then does what it does in the field: the
// scanner's Tab moves on to the next field, its Enter stays.  A scan held
// at a button or a list of the window (refuseScansAtControls) is read the
// same way (readScansAt), the focus staying there.
// A box names a refused scan whole, as it was scanned, its "=" included.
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
    // The fields of a window that reads a scan by its data identifiers.
    struct ScanFields {
        QLineEdit *donationNumber;  // kept whole
        QLineEdit *productCode;
        QList<QLineEdit *> freeText;
    };
    DonationNumberScan(QWidget *window, const ScanFields &fields);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QLineEdit *> parts() const;
    // Whether key text typed into field begins a scan.
    bool begins(QLineEdit *field, const QString &text) const;
    void begin(QLineEdit *at);
    void show(const QString &text);
    void restore();
    void takeBack();
    // Reads the scan into the fields; false when it was refused (or none
    // was under way).
    bool finish();
    // The scan's structures into their fields (at: the field it was typed
    // into; null at a control); the refusals' messages.
    QStringList readByIdentifier(QLineEdit *at, const QString &scan);
    // The refusals in one box, with the sound.
    void tell(const QStringList &refusals);

    QWidget *window_;
    Fields fields_;
    bool byIdentifier_ = false;  // scanFields_, not fields_
    ScanFields scanFields_{};
    std::function<void()> taken_;
    QPointer<QLineEdit> at_;  // the field the scan is typed into, while it is
    int atMaxLength_ = 0;
    QString typed_;
    QStringList before_;  // the parts' texts before the scan
};

}  // namespace cv::client
