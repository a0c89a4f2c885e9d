#include "client/admin/register_admin_dialogs.h"

#include "client/admin/uChangePassword.h"
#include "client/admin/uSecurityLvlDefaults.h"
#include "client/admin/uUserMaintenance.h"
#include "client/link/dialogs/opener.h"

namespace cv::client {

void registerAdminDialogs() {
    registerDialogClass<TChangePassword>(QStringLiteral("TChangePassword"));
    registerDialogClass<TSecurityLvlDefaults>(QStringLiteral("TSecurityLvlDefaults"));
    registerDialogClass<TUserMaintenance>(QStringLiteral("TUserMaintenance"));
}

}  // namespace cv::client
