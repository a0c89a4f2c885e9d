#include "client/admin/register_admin_dialogs.h"

#include "client/admin/uAbout.h"
#include "client/admin/uActivityLog.h"
#include "client/admin/uAuditLog.h"
#include "client/link/dialogs/opener.h"

namespace cv::client {

void registerAdminDialogs() {
    registerDialogClass<TActivityLog>(QStringLiteral("TActivityLog"));
    registerDialogClass<TAuditLog>(QStringLiteral("TAuditLog"));
    registerDialogClass<TAbout>(QStringLiteral("TAbout"));
}

}  // namespace cv::client
