#include "client/labels/register_label_dialogs.h"

#include "client/labels/uInstructionLabel.h"
#include "client/link/dialogs/opener.h"

namespace cv::client {

void registerLabelDialogs() { registerDialogClass<TInstructionLbl>(QStringLiteral("TInstructionLbl")); }

}  // namespace cv::client
