#include "client/labels/donation_number_scan.h"

#include <QEvent>
#include <QKeyEvent>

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

DonationNumberScan::DonationNumberScan(QWidget *window, QLineEdit *whole)
    : QObject(window), window_(window), whole_(whole) {
    whole->installEventFilter(this);
}

QList<QLineEdit *> DonationNumberScan::parts() const {
    if (whole_) return {whole_};
    QList<QLineEdit *> all{fields_.facility, fields_.year, fields_.serial};
    if (fields_.flags) all << fields_.flags;
    return all;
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
        if (field->isReadOnly() || !typed || text != QStringLiteral("=")) return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        begin(field);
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
        // A number kept whole moves on as any field does; parts that move
        // on by themselves keep the scan where it was made, and a refused
        // scan stays for the operator to mend.
        return !(finish() && whole_);
    }
}

void DonationNumberScan::begin(QLineEdit *at) {
    before_.clear();
    for (QLineEdit *part : parts()) before_ << part->text();
    at_ = at;
    atMaxLength_ = at->maxLength();
    at->setMaxLength(kScanRoom);
    show(QStringLiteral("="));
}

void DonationNumberScan::show(const QString &text) {
    typed_ = text;
    at_->setText(text);
}

void DonationNumberScan::takeBack() {
    if (!at_) return;
    QLineEdit *at = at_;
    at_ = nullptr;
    at->setMaxLength(atMaxLength_);
    const QList<QLineEdit *> all = parts();
    for (int i = 0; i < all.size(); ++i) all[i]->setText(before_.value(i));
    at->selectAll();
}

bool DonationNumberScan::finish() {
    if (!at_) return false;
    QLineEdit *at = at_;
    const QString scan = typed_;
    at_ = nullptr;
    at->setMaxLength(atMaxLength_);
    const std::optional<DonationNumberParts> number = donationNumberParts(us(scan));
    if (!number || !facilityAccepted(number->facility)) {
        const QList<QLineEdit *> all = parts();
        for (int i = 0; i < all.size(); ++i) all[i]->setText(before_.value(i));
        playCloseSound();
        showBox(window_, BoxKind::kError, qs(notADonationNumberMessage(us(scan))));
        focusForCheck(at);
        at->selectAll();
        return false;
    }
    if (whole_) {
        const std::u16string check =
            number->flags.empty() ? std::u16string() : din::checkCharacter(number->facility, number->year, number->serial);
        whole_->setText(qs(number->facility + number->year + number->serial + number->flags + check));
        return true;
    }
    fields_.facility->setText(qs(number->facility));
    fields_.year->setText(qs(number->year));
    fields_.serial->setText(qs(number->serial));
    if (fields_.flags) fields_.flags->setText(qs(number->flags));
    if (taken_) taken_();
    return true;
}

}  // namespace cv::client
