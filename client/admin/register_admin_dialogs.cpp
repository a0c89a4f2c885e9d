#include "client/admin/register_admin_dialogs.h"

#include "client/link/dialogs/opener.h"

namespace cv::client {

void registerAdminDialogs() {}

}  // namespace cv::client
