#include "client/labels/register_label_dialogs.h"

#include "client/labels/uLabelPrompts.h"
#include "client/labels/uRCATestText.h"
#include "client/labels/uSpecialTestDS.h"
#include "client/labels/uSpecialTestMessages.h"
#include "client/labels/codabar_widgets.h"
#include "client/labels/uCBABORhDateTime.h"
#include "client/labels/uCBAutologous.h"
#include "client/labels/uCBDonationID.h"
#include "client/labels/uCBExpirDateTime.h"
#include "client/labels/uCBProduct.h"
#include "client/labels/uFormatFileLabel.h"
#include "client/labels/uDIN_ColFac.h"
#include "client/labels/uExpDateTime.h"
#include "client/labels/uInstructionLabel.h"
#include "client/labels/uIntendedRecInfo.h"
#include "client/labels/uMatchUnitIntendedRec.h"
#include "client/labels/uUnitIDSet.h"
#include "client/labels/uWalletID.h"
#include "client/link/dialogs/opener.h"

namespace cv::client {

void registerLabelDialogs() {
    registerDialogClass<TUnknownVolumePrompt>(QStringLiteral("TUnknownVolumePrompt"));
    registerDialogClass<TDonationTypePrompt>(QStringLiteral("TDonationTypePrompt"));
    registerDialogClass<TSpecialTestNCodes>(QStringLiteral("TSpecialTestNCodes"));
    registerDialogClass<TNCodeEdit>(QStringLiteral("TNCodeEdit"));
    registerDialogClass<TSpecialTestGen>(QStringLiteral("TSpecialTestGen"));
    registerDialogClass<TTestMessage>(QStringLiteral("TTestMessage"));
    registerDialogClass<TSpecialTestDS12>(QStringLiteral("TSpecialTestDS12"));
    registerDialogClass<TSpecialTestDS14>(QStringLiteral("TSpecialTestDS14"));
    registerDialogClass<TRCATestTextBuilder>(QStringLiteral("TRCATestTextBuilder"));
    registerDialogClass<TRCATestTextPrintOrderSettings>(QStringLiteral("TRCATestTextPrintOrderSettings"));
    registerDialogClass<TInstructionLbl>(QStringLiteral("TInstructionLbl"));
    registerDialogClass<TcbABORhDateTime>(QStringLiteral("TcbABORhDateTime"));
    registerDialogClass<TcbAutologous>(QStringLiteral("TcbAutologous"));
    registerDialogClass<TCBProduct>(QStringLiteral("TCBProduct"));
    registerDialogClass<TCBDonationID>(QStringLiteral("TCBDonationID"));
    registerDialogClass<TCBExpirDateTime>(QStringLiteral("TCBExpirDateTime"));
    registerDialogClass<TunitIDSet>(QStringLiteral("TunitIDSet"));
    registerDialogClass<TintendedRecInfo>(QStringLiteral("TintendedRecInfo"));
    registerDialogClass<TpatientWB>(QStringLiteral("TpatientWB"));
    registerDialogClass<TcustomLabel>(QStringLiteral("TcustomLabel"));
    registerDialogClass<TWalletID>(QStringLiteral("TWalletID"));
    registerDialogClass<TmatchUnitIntendedRec>(QStringLiteral("TmatchUnitIntendedRec"));
    registerDialogClass<TDIN_ColFac>(QStringLiteral("TDIN_ColFac"));
    registerDialogClass<TExpDateTime>(QStringLiteral("TExpDateTime"));
    // The intended-recipient dialog shows the same help (topic set first).
    registerDialogClass<TformatHelp>(QStringLiteral("TformatHelp"));
}

}  // namespace cv::client
