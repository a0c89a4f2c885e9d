#pragma once
// The print requests: one record in, one verb out, "ACK" back when the
// server printed, and "ERR(707) ..." when the label went to the printer but
// the printer never confirmed it (mayHavePrinted).  Any other result says
// why nothing was printed: the error
// text of the server's reply ("ERR(" code ") " text), an empty text for a
// reply that is neither "ACK" nor an error, or one of the sender's messages
// (connection, "<VERB> transmission to print server failed.",
// "No <VERB> response from the print server.").  Fields travel as they
// stand, without escapes.  The 824 reply to the first attempt logs in again
// once and repeats the request.
#include <string>

#include "client/link/containers.h"
#include "client/link/requests.h"
#include "client/link/session.h"

namespace cv::client {

std::u16string SendPrintCBABORh(const PrintCBABORhStruct &r);
std::u16string SendPrintCBABORhDate(const PrintCBABORhDateStruct &r);
std::u16string SendPrintCBAutologous(const PrintCBAutologousStruct &r);
std::u16string SendPrintCBDonationID(const PrintCBDonationIDStruct &r);
std::u16string SendPrintCBExpirationDate(const PrintCBExpirationDateStruct &r);
std::u16string SendPrintCBProduct(const PrintCBProductStruct &r);
std::u16string SendPrintABORh(const PrintABORhStruct &r);
std::u16string SendPrintABORhDateTime(const PrintABORhDateTimeStruct &r);
std::u16string SendPrintDate(const PrintDateStruct &r);
std::u16string SendPrintFacility(const PrintFacilityStruct &r);
std::u16string SendPrintFacilityProd(const PrintFacilityProdStruct &r);
std::u16string SendPrintFullFace(const PrintFullFaceStruct &r);
std::u16string SendPrint2DFullFace(const Print2DFullFaceStruct &r);
std::u16string SendPrintFullFace2DTrans(const PrintFullFaceStruct &r);
std::u16string SendPrintProduct(const PrintProductStruct &r);
std::u16string SendPrintProductDate(const PrintProductDateStruct &r);
std::u16string SendPrintInstrctLbl(const PrintInstrctLblStruct &r);
std::u16string SendPrintIntendedRec(const PrintIntendedRecStruct &r);
std::u16string SendPrintMatchUnitIntendedRec(const PrintMatchUnitIntendedRecStruct &r);
// Six fields: FlagCharacters is not sent.
std::u16string SendPrintUnitID(const PrintUnitIDStruct &r);
std::u16string SendPrintWB(const PrintWBStruct &r);
// Verb "PWB" like the wristband, with messages of its own.
std::u16string SendPrintCustLbl(const PrintCustLblStruct &r);
std::u16string SendPrintWalletID(const PrintWalletIDStruct &r);

inline constexpr std::u16string_view kQuoteRefused =
    u"The double quote (\") is a reserved character and is not permitted.";
inline constexpr std::u16string_view kTildeRefused =
    u"The tilde (~) is a reserved character and is not permitted.";

// The request of any print verb: its fields by name, laid out once by the
// verb's table, quoted, unescaped; names the table lacks are passed over.  A
// field the verb sends holding a double quote or a tilde is refused: nothing
// is sent and the result is kQuoteRefused or kTildeRefused.
std::u16string sendPrintRequest(std::u16string_view verb, const NamedFields &fields,
                                const RequestMessages &messages);

// True for the result of a print whose label went to its printer without
// the printer confirming it ("ERR(707) Label may have printed: ..."): no
// failure, a warning to look at the printer before printing it again.
bool mayHavePrinted(std::u16string_view result);

}  // namespace cv::client
