#include "client/labels/register_label_dialogs.h"

#include "client/link/dialogs/opener.h"

namespace cv::client {

void registerLabelDialogs() {}

}  // namespace cv::client
