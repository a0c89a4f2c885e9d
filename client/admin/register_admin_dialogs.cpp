#include "client/admin/register_admin_dialogs.h"

#include "client/admin/uEditSelvix.h"
#include "client/admin/uProductLookUp.h"
#include "client/admin/uProductLookUpEdit.h"
#include "client/admin/uSelvix.h"
#include "client/link/dialogs/opener.h"

namespace cv::client {

void registerAdminDialogs() {
    registerDialogClass<TProductLookUp>(QStringLiteral("TProductLookUp"));
    registerDialogClass<TProductLookUpEdit>(QStringLiteral("TProductLookUpEdit"));
    registerDialogClass<TSelvix>(QStringLiteral("TSelvix"));
    registerDialogClass<TEditSelvix>(QStringLiteral("TEditSelvix"));
}

}  // namespace cv::client
