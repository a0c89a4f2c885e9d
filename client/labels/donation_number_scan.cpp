#include "client/labels/donation_number_scan.h"

#include <QEvent>
#include <QKeyEvent>

#include <vector>

#include "client/labels/core/additional_labels.h"
#include "client/labels/core/din_entry.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/field_leaving.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/ui_services.h"
#include "client/model/scan_decoder.h"

namespace cv::client {

namespace {

// Room for any scan typed into a part while it is typed: a donation number
// and more, so that a longer misread is shown whole and refused whole.
constexpr int kScanRoom = 64;

// A structure of a kind a window reading by identifier has no field for.
constexpr std::u16string_view kNotReadHere =
    u" is no Donation Identification Number or Product Code, the scans this window reads.";

bool facilityAccepted(const std::u16string &facility) {
    for (size_t i = 0; i < facility.size(); ++i)
        if (!din::facilityCharAccepted(int(i), facility[i])) return false;
    return true;
}

}  // namespace

DonationNumberScan::DonationNumberScan(QWidget *window, const Fields &fields, std::function<void()> taken)
    : QObject(window), window_(window), fields_(fields), taken_(std::move(taken)) {
    for (QLineEdit *part : parts()) part->installEventFilter(this);
}

DonationNumberScan::DonationNumberScan(QWidget *window, const ScanFields &fields)
    : QObject(window), window_(window), byIdentifier_(true), scanFields_(fields) {
    for (QLineEdit *field : parts()) field->installEventFilter(this);
    // A scan held at a button or a list is read as in a field.
    readScansAt(window, [this](const QString &scan) { tell(readByIdentifier(nullptr, scan)); });
}

QList<QLineEdit *> DonationNumberScan::parts() const {
    if (byIdentifier_) return QList<QLineEdit *>{scanFields_.donationNumber, scanFields_.productCode} + scanFields_.freeText;
    QList<QLineEdit *> all{fields_.facility, fields_.year, fields_.serial};
    if (fields_.flags) all << fields_.flags;
    return all;
}

bool DonationNumberScan::begins(QLineEdit *field, const QString &text) const {
    if (field->isReadOnly()) return false;
    if (!byIdentifier_) return text == QStringLiteral("=");
    if (field == scanFields_.donationNumber || field == scanFields_.productCode)
        return text == QStringLiteral("=") || text == QStringLiteral("&");
    // A free-text field: only a text typed over all it holds (it is empty,
    // or all of it selected) may be a scan; an "=" within a person's text
    // is the person's.
    return text == QStringLiteral("=") && field->selectedText() == field->text();
}

bool DonationNumberScan::eventFilter(QObject *watched, QEvent *event) {
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (!field) return false;
    if (event->type() == QEvent::FocusOut) {
        if (at_ && field == at_) finish();
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool commanded = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    const QString text = key->text();
    const bool typed = !commanded && !text.isEmpty() && text.at(0).isPrint();
    if (!at_) {
        if (!typed || !begins(field, text)) return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        begin(field);
        show(text);
        return true;
    }
    if (field != at_) return false;
    // While a scan is typed, no shortcut acts on its keys.
    if (event->type() == QEvent::ShortcutOverride) {
        if (onlyModifies(key->key())) return false;
        event->accept();
        return true;
    }
    if (onlyModifies(key->key())) return false;
    restartIdleTimer();
    if (typed) {
        show(typed_ + text);
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Backspace:
        if (typed_.size() > 1) show(typed_.chopped(1));
        else takeBack();
        return true;
    case Qt::Key_Escape: takeBack(); return true;
    default:
        // Fields read by identifier move on as any field does; parts that
        // move on by themselves keep the scan where it was made, and a
        // refused scan stays for the operator to mend.
        return !(finish() && byIdentifier_);
    }
}

void DonationNumberScan::begin(QLineEdit *at) {
    before_.clear();
    for (QLineEdit *part : parts()) before_ << part->text();
    at_ = at;
    atMaxLength_ = at->maxLength();
    at->setMaxLength(kScanRoom);
}

void DonationNumberScan::show(const QString &text) {
    typed_ = text;
    at_->setText(text);
}

void DonationNumberScan::restore() {
    const QList<QLineEdit *> all = parts();
    for (int i = 0; i < all.size(); ++i) all[i]->setText(before_.value(i));
}

void DonationNumberScan::takeBack() {
    if (!at_) return;
    QLineEdit *at = at_;
    at_ = nullptr;
    at->setMaxLength(atMaxLength_);
    restore();
    at->selectAll();
}

bool DonationNumberScan::finish() {
    if (!at_) return false;
    QLineEdit *at = at_;
    const QString scan = typed_;
    at_ = nullptr;
    at->setMaxLength(atMaxLength_);
    restore();
    QStringList refusals;
    if (byIdentifier_) {
        refusals = readByIdentifier(at, scan);
    } else {
        const std::optional<DonationNumberParts> number = donationNumberParts(us(scan));
        if (number && facilityAccepted(number->facility)) {
            fields_.facility->setText(qs(number->facility));
            fields_.year->setText(qs(number->year));
            fields_.serial->setText(qs(number->serial));
            if (fields_.flags) fields_.flags->setText(qs(number->flags));
            if (taken_) taken_();
        } else {
            refusals << scan + qs(additional::kDinNotValid);
        }
    }
    if (refusals.isEmpty()) return true;
    tell(refusals);
    focusForCheck(at);
    at->selectAll();
    return false;
}

void DonationNumberScan::tell(const QStringList &refusals) {
    if (refusals.isEmpty()) return;
    playCloseSound();
    showBox(window_, BoxKind::kError, refusals.join(QLatin1Char('\n')));
}

QStringList DonationNumberScan::readByIdentifier(QLineEdit *at, const QString &scan) {
    const std::u16string whole = us(scan);
    // Each structure's field and text there, or its refusal.
    struct Read {
        QLineEdit *into = nullptr;
        QString text;
    };
    std::vector<Read> reads;
    QStringList refusals;
    for (const std::u16string_view s : scanStructures(whole)) {
        switch (scanKind(s)) {
        case ScanKind::kDonationNumber:
            if (const std::optional<DonationNumberParts> number = donationNumberParts(s);
                number && facilityAccepted(number->facility)) {
                const std::u16string check = number->flags.empty()
                                                 ? std::u16string()
                                                 : din::checkCharacter(number->facility, number->year, number->serial);
                reads.push_back({scanFields_.donationNumber,
                                 qs(number->facility + number->year + number->serial + number->flags + check)});
            } else {
                refusals << qs(s) + qs(additional::kDinNotValid);
            }
            break;
        case ScanKind::kProduct:
            if (productCodeValid(s)) reads.push_back({scanFields_.productCode, qs(s.substr(2))});
            else refusals << qs(s) + qs(additional::kProductNotValid);
            break;
        default: refusals << qs(s) + qs(kNotReadHere); break;
        }
    }
    // In a free-text field only a scan read whole is one: any other text
    // there is the person's, as typed.
    if (scanFields_.freeText.contains(at) && !refusals.isEmpty()) {
        at->setText(scan);
        return {};
    }
    for (const Read &r : reads) r.into->setText(r.text);
    return refusals;
}

}  // namespace cv::client
