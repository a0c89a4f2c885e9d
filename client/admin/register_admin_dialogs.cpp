/*
 * Makes the admin windows openable by their class names: each dialog class is registered under a
 * text spelt exactly as the class, so a caller holding only that text can open the window through
 * the opener table. The printer port window is the one exception: its opener is built here by
 * hand, added only when no opener of that name exists yet, and does extra work after the window
 * has closed.
 */
#include "client/admin/register_admin_dialogs.h"

#include "client/admin/uChangePassword.h"
#include "client/admin/uSecurityLvlDefaults.h"
#include "client/admin/uUserMaintenance.h"
#include "client/admin/uVerification.h"
#include "client/admin/uEditSelvix.h"
#include "client/admin/uFacilityMaintenance.h"
#include "client/admin/uFindFacility.h"
#include "client/admin/uLicensedProducts.h"
#include "client/admin/uProductLookUp.h"
#include "client/admin/uProductEdit.h"
#include "client/admin/uProductLookUpEdit.h"
#include "client/admin/uProductPreview.h"
#include "client/admin/uSelvix.h"
#include "client/admin/uAbout.h"
#include "client/admin/uActivityLog.h"
#include "client/admin/uAuditLog.h"
#include "client/admin/uDatabaseReports.h"
#include "client/admin/uPrinterPortConfiguration.h"
#include "client/link/dialogs/opener.h"

namespace cv::client {

void registerAdminDialogs() {
    // Each key is spelt exactly as its class, lower-case letters included, as in TproductPreview
    // and TlicensedProducts.
    registerDialogClass<TChangePassword>(QStringLiteral("TChangePassword"));
    registerDialogClass<TSecurityLvlDefaults>(QStringLiteral("TSecurityLvlDefaults"));
    registerDialogClass<TUserMaintenance>(QStringLiteral("TUserMaintenance"));
    registerDialogClass<TProductLookUp>(QStringLiteral("TProductLookUp"));
    registerDialogClass<TProductLookUpEdit>(QStringLiteral("TProductLookUpEdit"));
    registerDialogClass<TProductEdit>(QStringLiteral("TProductEdit"));
    registerDialogClass<TproductPreview>(QStringLiteral("TproductPreview"));
    registerDialogClass<TSelvix>(QStringLiteral("TSelvix"));
    registerDialogClass<TEditSelvix>(QStringLiteral("TEditSelvix"));
    registerDialogClass<TActivityLog>(QStringLiteral("TActivityLog"));
    registerDialogClass<TAuditLog>(QStringLiteral("TAuditLog"));
    registerDialogClass<TDatabaseReports>(QStringLiteral("TDatabaseReports"));
    registerDialogClass<TAbout>(QStringLiteral("TAbout"));
    registerDialogClass<TFacilityMaintenance>(QStringLiteral("TFacilityMaintenance"));
    registerDialogClass<TFindFacility>(QStringLiteral("TFindFacility"));
    registerDialogClass<TlicensedProducts>(QStringLiteral("TlicensedProducts"));
    registerDialogClass<TVerification>(QStringLiteral("TVerification"));
    // The guard leaves any opener already registered under this name in place, so this one is only
    // a default.
    if (!hasOpener(QStringLiteral("TPrinterPortConfiguration")))
        registerOpener(QStringLiteral("TPrinterPortConfiguration"), [](QWidget *parent) {
            int result = 0;
            {
                // The inner block destroys the dialog before portConfigurationClosed runs, so that
                // call happens with the window gone; the exec result is kept and returned as the
                // opener's result.
                TPrinterPortConfiguration dlg(parent);
                result = dlg.exec();
            }
            portConfigurationClosed();
            return result;
        });
}

}  // namespace cv::client
