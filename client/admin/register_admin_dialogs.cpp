#include "client/admin/register_admin_dialogs.h"

#include "client/admin/uPrinterPortConfiguration.h"
#include "client/link/dialogs/opener.h"

namespace cv::client {

void registerAdminDialogs() {
    if (!hasOpener(QStringLiteral("TPrinterPortConfiguration")))
        registerOpener(QStringLiteral("TPrinterPortConfiguration"), [](QWidget *parent) {
            int result = 0;
            {
                TPrinterPortConfiguration dlg(parent);
                result = dlg.exec();
            }
            portConfigurationClosed();
            return result;
        });
}

}  // namespace cv::client
