#pragma once
// The two small prompts of the label: the value of a product's variable
// volume (TUnknownVolumePrompt, "Unknown Volume Prompt") and the intended
// use of a scanned blood group (TDonationTypePrompt, "Intended Use").
// Neither has a Cancel button; the close box leaves the label as it was.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <string>

#include "client/link/containers.h"

namespace cv::client {

class TUnknownVolumePrompt : public QDialog {
    Q_OBJECT
public:
    // Asks for the group of the current label's product at its
    // gUnknownVolumeField; OK stores the value in gUnknownVolume.
    explicit TUnknownVolumePrompt(QWidget *parent);
    TUnknownVolumePrompt(QWidget *parent, const TStringArray &productRecord, int volumeField);
    void btnOKClick();
    // The value OK accepted.
    std::u16string value() const { return value_; }

    QLabel *lblUnknownVolumePrompt;
    QLineEdit *edtUnknownVolume;
    // The value check's refusal, shown below the edit until the next OK
    // (hidden while there is none).
    QLabel *lblVolumeError;
    QPushButton *btnOK;

private:
    void build();
    TStringArray record_;
    int field_;
    std::u16string value_;
};

// The value of the volume group at volumeField (11, 15, ... 31) of a
// product record; nullopt when the prompt was closed without OK.
std::optional<std::u16string> askUnknownVolume(QWidget *parent, const TStringArray &productRecord, int volumeField);

class TDonationTypePrompt : public QDialog {
    Q_OBJECT
public:
    // Offers the intended uses of the label's gABOOffset; OK stores the
    // chosen one in gDonationType and empties gABOOffset.
    explicit TDonationTypePrompt(QWidget *parent);
    void btnOKClick();

    QComboBox *cbIntendedUse;
    QPushButton *btnOK;
};

}  // namespace cv::client
