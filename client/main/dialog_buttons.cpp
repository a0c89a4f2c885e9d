/*
 * Appends a right-aligned OK and Cancel row to a dialog's layout and hands both buttons back; only
 * Cancel is wired here, restarting the idle timer and rejecting, and the layout then pins the
 * dialog's size.
 */
#include "client/main/dialog_buttons.h"

#include "client/link/dialogs/idle_timer.h"

namespace cv::client {

void addOkCancel(QDialog *dialog, QBoxLayout *box, QPushButton **ok, QPushButton **cancel) {
    auto *row = new QHBoxLayout;
    *ok = new QPushButton(QStringLiteral("OK"), dialog);
    (*ok)->setDefault(true);
    *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    row->addStretch();
    row->addWidget(*ok);
    row->addWidget(*cancel);
    box->addLayout(row);
    QObject::connect(*cancel, &QPushButton::clicked, dialog, [dialog] {
        restartIdleTimer();
        dialog->reject();
    });
    box->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace cv::client
