#include "client/link/dialogs/opener.h"

#include <QHash>

#include "client/link/dialogs/ui_services.h"

namespace cv::client {

namespace {
QHash<QString, DialogOpener> &openers() {
    static QHash<QString, DialogOpener> map;
    return map;
}
}  // namespace

void registerOpener(const QString &className, DialogOpener opener) {
    if (opener) openers().insert(className, std::move(opener));
    else openers().remove(className);
}

bool hasOpener(const QString &className) { return openers().contains(className); }

DialogOpener openerOf(const QString &className) { return openers().value(className); }

QString notAvailableMessage(const QString &className) {
    return QStringLiteral("The window %1 is not available in this version of the client.").arg(className);
}

std::optional<int> openDialog(const QString &className, QWidget *parent) {
    auto it = openers().constFind(className);
    if (it == openers().constEnd()) {
        showBox(parent, BoxKind::kInformation, notAvailableMessage(className));
        return std::nullopt;
    }
    // Every window opened here refuses a scan at its buttons and lists.
    refuseScansAtControls();
    // A copy: the dialog may register openers itself while it is open.
    DialogOpener open = *it;
    return open(parent);
}

}  // namespace cv::client
