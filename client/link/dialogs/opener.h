#pragma once
// Dialogs open other dialogs by class name through this registry, so that
// a dialog does not include the one it opens (folders stay layered: main,
// labels, admin, widgets, link) and tests can put a fake in a slot.  A slot
// that no dialog has filled yet answers that the window is not available.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "client/link/dialogs/ui_services.h"

namespace cv::client {

// Creates the dialog, shows it modally, frees it; returns its result.
using DialogOpener = std::function<int(QWidget *parent)>;

void registerOpener(const QString &className, DialogOpener opener);
bool hasOpener(const QString &className);
// The opener in a slot (empty when there is none), so that a test's fake
// can wrap the real window.
DialogOpener openerOf(const QString &className);
// The dialog's result, or nullopt after the "not available" box.
std::optional<int> openDialog(const QString &className, QWidget *parent);
QString notAvailableMessage(const QString &className);

// Fills the slot with a dialog class built as Dialog(parent) and shown
// modally, unless a test has already put a fake there.
template <typename Dialog>
void registerDialogClass(const QString &className) {
    if (hasOpener(className)) return;
    registerOpener(className, [](QWidget *parent) {
        Dialog dlg(parent);
        return dlg.exec();
    });
}

// The same for a label window, at which the operator may scan while the
// main window scans (markScannedAt in ui_services.h).
template <typename Dialog>
void registerScannedAtDialogClass(const QString &className) {
    if (hasOpener(className)) return;
    registerOpener(className, [](QWidget *parent) {
        Dialog dlg(parent);
        markScannedAt(&dlg);
        return dlg.exec();
    });
}

}  // namespace cv::client
