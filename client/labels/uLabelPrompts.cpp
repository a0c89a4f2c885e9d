#include "client/labels/uLabelPrompts.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QVBoxLayout>

#include "client/model/label_prompts.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/ui_services.h"
#include "client/model/client_context.h"

namespace cv::client {

namespace {

// The width of the prompt's texts (its range and its error wrap in it).
constexpr int kTextWidth = 217;

}  // namespace

TUnknownVolumePrompt::TUnknownVolumePrompt(QWidget *parent)
    : TUnknownVolumePrompt(parent,
                           clientContext().label.gProductRec.empty() ? TStringArray()
                                                                     : clientContext().label.gProductRec[0],
                           clientContext().label.gUnknownVolumeField) {
    connect(this, &QDialog::accepted, this, [this] { clientContext().label.gUnknownVolume = value_; });
}

TUnknownVolumePrompt::TUnknownVolumePrompt(QWidget *parent, const TStringArray &productRecord, int volumeField)
    : QDialog(parent), record_(productRecord), field_(volumeField) {
    build();
}

void TUnknownVolumePrompt::build() {
    setObjectName(QStringLiteral("UnknownVolumePrompt"));
    setWindowTitle(QStringLiteral("Unknown Volume Prompt"));
    lblUnknownVolumePrompt = new QLabel(qs(unknownVolumePromptText(record_, field_)), this);
    lblUnknownVolumePrompt->setWordWrap(true);
    lblUnknownVolumePrompt->setFixedWidth(kTextWidth);
    edtUnknownVolume = new QLineEdit(this);
    edtUnknownVolume->setObjectName(QStringLiteral("edtUnknownVolume"));
    lblVolumeError = new QLabel(this);
    lblVolumeError->setObjectName(QStringLiteral("lblVolumeError"));
    lblVolumeError->setWordWrap(true);
    lblVolumeError->setFixedWidth(kTextWidth);
    QPalette alarm = lblVolumeError->palette();
    alarm.setColor(QPalette::WindowText, Qt::darkRed);
    lblVolumeError->setPalette(alarm);
    lblVolumeError->hide();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    auto *box = new QVBoxLayout(this);
    // The prompt grows to hold its error.
    box->setSizeConstraint(QLayout::SetFixedSize);
    box->addWidget(lblUnknownVolumePrompt);
    box->addWidget(edtUnknownVolume);
    box->addWidget(lblVolumeError);
    box->addWidget(btnOK, 0, Qt::AlignHCenter);
    connect(edtUnknownVolume, &QLineEdit::textEdited, this, [] { restartIdleTimer(); });
    connect(btnOK, &QPushButton::clicked, this, &TUnknownVolumePrompt::btnOKClick);
}

// The edit and OK are the prompt's only controls: leaving the edit is
// pressing OK, so the value is checked once, here.  A refusal is shown in
// the prompt, not in a box: the keyboard stays at the edit, the refused
// text selected, so that the corrected value is typed over it at once and
// Enter takes it, also while the main window scans (a box there would hold
// Enter and keep the keys typed at it).
void TUnknownVolumePrompt::btnOKClick() {
    const std::u16string text = us(edtUnknownVolume->text());
    VolumeCheck check = checkUnknownVolume(text, record_, field_);
    if (!check.ok) {
        playCloseSound();
        lblVolumeError->setText(qs(check.message));
        lblVolumeError->show();
        edtUnknownVolume->setFocus(Qt::OtherFocusReason);
        edtUnknownVolume->selectAll();
        return;
    }
    value_ = text;
    accept();
}

std::optional<std::u16string> askUnknownVolume(QWidget *parent, const TStringArray &productRecord, int volumeField) {
    TUnknownVolumePrompt prompt(parent, productRecord, volumeField);
    // Asked on the way to a print: the operator may be scanning at it.
    markScannedAt(&prompt);
    if (prompt.exec() != QDialog::Accepted) return std::nullopt;
    return prompt.value();
}

TDonationTypePrompt::TDonationTypePrompt(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DonationTypePrompt"));
    setWindowTitle(QStringLiteral("Intended Use"));
    cbIntendedUse = new QComboBox(this);
    cbIntendedUse->setObjectName(QStringLiteral("cbIntendedUse"));
    cbIntendedUse->setEditable(true);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    auto *box = new QVBoxLayout(this);
    box->addWidget(new QLabel(QStringLiteral("Intended Use"), this));
    box->addWidget(cbIntendedUse);
    box->addWidget(btnOK, 0, Qt::AlignHCenter);
    for (const auto &choice :
         intendedUseChoices(clientContext().session.gDonationTypes, clientContext().label.gABOOffset))
        cbIntendedUse->addItem(qs(choice));
    if (cbIntendedUse->count() > 0) cbIntendedUse->setCurrentIndex(0);
    connect(cbIntendedUse, &QComboBox::editTextChanged, this, [] { restartIdleTimer(); });
    connect(btnOK, &QPushButton::clicked, this, &TDonationTypePrompt::btnOKClick);
}

void TDonationTypePrompt::btnOKClick() {
    restartIdleTimer();
    LabelState &label = clientContext().label;
    label.gDonationType = intendedUseChosen(clientContext().session.gDonationTypes, us(cbIntendedUse->currentText()));
    label.gABOOffset.clear();
    accept();
}

}  // namespace cv::client
