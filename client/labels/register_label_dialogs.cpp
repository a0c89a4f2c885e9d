/*
 * Registers each label dialog class through registerScannedAtDialogClass, pairing every C++ type
 * with a string spelled exactly as its class name, twenty-five registrations in all. The headers
 * included above supply the prompt, special-test, RCA test-text, codabar, set, recipient, wallet,
 * collection-facility and expiration dialogs that are registered here. Nothing in this function
 * depends on the order of the calls; each pairs one type with one name.
 */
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
    // Each string must match its class name letter for letter, including odd capitalisation such
    // as TunitIDSet or TcbABORhDateTime, because the registration takes the name exactly as
    // written here.
    registerScannedAtDialogClass<TUnknownVolumePrompt>(QStringLiteral("TUnknownVolumePrompt"));
    registerScannedAtDialogClass<TDonationTypePrompt>(QStringLiteral("TDonationTypePrompt"));
    registerScannedAtDialogClass<TSpecialTestNCodes>(QStringLiteral("TSpecialTestNCodes"));
    registerScannedAtDialogClass<TNCodeEdit>(QStringLiteral("TNCodeEdit"));
    registerScannedAtDialogClass<TSpecialTestGen>(QStringLiteral("TSpecialTestGen"));
    registerScannedAtDialogClass<TTestMessage>(QStringLiteral("TTestMessage"));
    registerScannedAtDialogClass<TSpecialTestDS12>(QStringLiteral("TSpecialTestDS12"));
    registerScannedAtDialogClass<TSpecialTestDS14>(QStringLiteral("TSpecialTestDS14"));
    registerScannedAtDialogClass<TRCATestTextBuilder>(QStringLiteral("TRCATestTextBuilder"));
    registerScannedAtDialogClass<TRCATestTextPrintOrderSettings>(QStringLiteral("TRCATestTextPrintOrderSettings"));
    // The codabar dialogs follow in the block below, one registration for each class from the uCB
    // headers and uCBABORhDateTime.
    registerScannedAtDialogClass<TInstructionLbl>(QStringLiteral("TInstructionLbl"));
    registerScannedAtDialogClass<TcbABORhDateTime>(QStringLiteral("TcbABORhDateTime"));
    registerScannedAtDialogClass<TcbAutologous>(QStringLiteral("TcbAutologous"));
    registerScannedAtDialogClass<TCBProduct>(QStringLiteral("TCBProduct"));
    registerScannedAtDialogClass<TCBDonationID>(QStringLiteral("TCBDonationID"));
    registerScannedAtDialogClass<TCBExpirDateTime>(QStringLiteral("TCBExpirDateTime"));
    registerScannedAtDialogClass<TunitIDSet>(QStringLiteral("TunitIDSet"));
    registerScannedAtDialogClass<TintendedRecInfo>(QStringLiteral("TintendedRecInfo"));
    registerScannedAtDialogClass<TpatientWB>(QStringLiteral("TpatientWB"));
    registerScannedAtDialogClass<TcustomLabel>(QStringLiteral("TcustomLabel"));
    registerScannedAtDialogClass<TWalletID>(QStringLiteral("TWalletID"));
    registerScannedAtDialogClass<TmatchUnitIntendedRec>(QStringLiteral("TmatchUnitIntendedRec"));
    registerScannedAtDialogClass<TDIN_ColFac>(QStringLiteral("TDIN_ColFac"));
    registerScannedAtDialogClass<TExpDateTime>(QStringLiteral("TExpDateTime"));
    // The intended-recipient dialog shows the same help (topic set first).
    registerScannedAtDialogClass<TformatHelp>(QStringLiteral("TformatHelp"));
}

}  // namespace cv::client
