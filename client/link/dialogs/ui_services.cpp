#include "client/link/dialogs/ui_services.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdlib>

namespace cv::client {

namespace {

BoxAnswer realBox(QWidget *parent, BoxKind kind, const QString &text, BoxButtons buttons) {
    QMessageBox::Icon icon = QMessageBox::Critical;
    QString title = QStringLiteral("Error");
    switch (kind) {
    case BoxKind::kError: break;
    case BoxKind::kWarning: icon = QMessageBox::Warning, title = QStringLiteral("Warning"); break;
    case BoxKind::kInformation: icon = QMessageBox::Information, title = QStringLiteral("Information"); break;
    case BoxKind::kConfirmation: icon = QMessageBox::Question, title = QStringLiteral("Confirm"); break;
    }
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    if (buttons == BoxButtons::kYesNo) set = QMessageBox::Yes | QMessageBox::No;
    if (buttons == BoxButtons::kOkCancel) set = QMessageBox::Ok | QMessageBox::Cancel;
    if (buttons == BoxButtons::kRetry) set = QMessageBox::Retry;
    QMessageBox box(icon, title, text, set, parent);
    switch (box.exec()) {
    case QMessageBox::Yes: return BoxAnswer::kYes;
    case QMessageBox::No: return BoxAnswer::kNo;
    case QMessageBox::Cancel: return BoxAnswer::kCancel;
    default: return buttons == BoxButtons::kYesNo ? BoxAnswer::kNo : BoxAnswer::kOk;
    }
}

}  // namespace

UiServices &uiServices() {
    static UiServices s{realBox, [] { QApplication::beep(); }, [] { std::exit(0); }};
    return s;
}

BoxAnswer showBox(QWidget *parent, BoxKind kind, const QString &text, BoxButtons buttons) {
    return uiServices().box(parent, kind, text, buttons);
}

void playCloseSound() { uiServices().closeSound(); }

}  // namespace cv::client
