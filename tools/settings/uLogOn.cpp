/*
 * Builds the administrator log-on dialog and passes each Log On click to the shared LogOnRule,
 * whose outcome either closes the dialog (accepted when logged on, rejected when the rule gives
 * up) or clears the fields for another try. Abort rejects the dialog without asking the rule, so
 * the caller reads the result from the dialog's accept or reject and the rule's own state.
 */
#include "tools/settings/uLogOn.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "tools/settings/qt_text.h"

namespace cv::settings {

TfLogOn::TfLogOn(LogOnRule &rule, QWidget *parent) : QDialog(parent), rule_(rule) {
    // A dialog of its own window, with its caption: the window manager keeps
    // it over the settings window, which takes nothing while it is open.
    setObjectName(QStringLiteral("fLogOn"));
    setWindowTitle(QStringLiteral("Administrator Log On Required"));
    setWindowModality(Qt::WindowModal);
    auto *header = new QLabel(QStringLiteral("Corvanta Print Server Administrator Log On Required"), this);
    header->setAlignment(Qt::AlignCenter);
    header->setFrameShape(QFrame::Panel);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);

    edUserID = new QLineEdit(this);
    edUserID->setMaxLength(12);
    edPassword = new QLineEdit(this);
    edPassword->setMaxLength(12);
    edPassword->setEchoMode(QLineEdit::Password);
    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral(" User ID: "), this), 0, 0);
    fields->addWidget(edUserID, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral(" Password: "), this), 1, 0);
    fields->addWidget(edPassword, 1, 1);

    btnLogOn = new QPushButton(QStringLiteral("Log On"), this);
    // As the default button, Log On is pressed by Enter in either field.
    btnLogOn->setDefault(true);
    btnAbort = new QPushButton(QStringLiteral("Abort"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLogOn);
    buttons->addWidget(btnAbort);

    pnlStatus = new QLabel(this);
    pnlStatus->setAlignment(Qt::AlignCenter);
    pnlStatus->setFont(bold);
    pnlStatus->setStyleSheet(QStringLiteral("color: red"));
    pnlStatus->setWordWrap(true);
    // Room for two lines of the wrapped bold message plus a margin, so the dialog does not grow
    // when the status first appears.
    pnlStatus->setMinimumHeight(pnlStatus->fontMetrics().height() * 2 + 4);
    setMinimumWidth(440);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(pnlStatus);

    connect(btnLogOn, &QPushButton::clicked, this, &TfLogOn::btnLogOnClick);
    connect(btnAbort, &QPushButton::clicked, this, &QDialog::reject);
}

void TfLogOn::btnLogOnClick() {
    // Both fields go to the rule as bytes; only its outcome, not the text, decides what the dialog
    // does next.
    switch (rule_.attempt(toBytes(edUserID->text()), toBytes(edPassword->text()))) {
    case LogOnRule::Outcome::kLoggedOn:
        accept();
        return;
    // The rule ends the attempts here, so the dialog closes as Abort would.
    case LogOnRule::Outcome::kGiveUp:
        reject();
        return;
    case LogOnRule::Outcome::kTryAgain:
        // The fields are cleared and focus returned to the user ID, so each retry starts empty.
        pnlStatus->setText(QString::fromLatin1(LogOnRule::kNotFound));
        edUserID->clear();
        edPassword->clear();
        edUserID->setFocus();
        return;
    }
}

}  // namespace cv::settings
