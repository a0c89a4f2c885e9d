#include "client/labels/register_label_dialogs.h"

#include "client/labels/uLabelPrompts.h"
#include "client/labels/uSpecialTestMessages.h"
#include "client/link/dialogs/opener.h"

namespace cv::client {

void registerLabelDialogs() {
    registerDialogClass<TUnknownVolumePrompt>(QStringLiteral("TUnknownVolumePrompt"));
    registerDialogClass<TDonationTypePrompt>(QStringLiteral("TDonationTypePrompt"));
    registerDialogClass<TSpecialTestNCodes>(QStringLiteral("TSpecialTestNCodes"));
    registerDialogClass<TNCodeEdit>(QStringLiteral("TNCodeEdit"));
    registerDialogClass<TSpecialTestGen>(QStringLiteral("TSpecialTestGen"));
    registerDialogClass<TTestMessage>(QStringLiteral("TTestMessage"));
}

}  // namespace cv::client
