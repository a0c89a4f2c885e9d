/*
 * Sends each label print as one request. A typed record becomes named fields. sendPrintRequest
 * checks the fields that the verb's table will send for refused characters, then opens one
 * RequestChannel, exchanges with re-login allowed, and closes it. The result is "ACK", the reply's
 * error text, or a connection or transmission message. mayHavePrinted picks out the one error that
 * means the label may already be out.
 */
#include "client/link/print_requests.h"

#include "client/link/requests.h"
#include "protocol/verbs.h"
#include "protocol/wire.h"

namespace cv::client {

std::u16string sendPrintRequest(std::u16string_view verb, const NamedFields &fields,
                                const RequestMessages &messages) {
    // Fields travel inside double quotes unescaped: a quote would end one
    // early and shift every field after it.  The print server refuses a
    // tilde, the printers' command prefix, in any print field; said here it
    // names the character instead of a bare bad-field error.  A field the
    // verb's table lacks is not sent and cannot.
    const wire::VerbFields *table = wire::verbFields(toWire(verb));
    // Only fields the verb's table names are checked, the same ones makeRequest sends. For a verb
    // with no table nothing is checked, and makeRequest sends the bare verb.
    for (const auto &[name, value] : fields) {
        if (!table || !table->find(name)) continue;
        // The first refused field ends the call before any connection is made, so nothing reaches
        // the server.
        if (std::optional<std::u16string> refused = printFieldRefusal(value)) return *refused;
    }
    RequestChannel channel;
    if (!channel.open()) return channel.openFailure();
    // Re-login is allowed: an 824 reply to the first attempt logs in again with the stored user
    // and resends once. The connection is closed whatever the outcome.
    RequestChannel::Result r = channel.exchange(makeRequest(verb, fields), messages, true);
    channel.close();
    if (!r.ok) return r.message;
    if (r.reply == u"ACK") return r.reply;
    return ReplyErrorText(r.reply);
}

bool mayHavePrinted(std::u16string_view result) {
    const std::string code = std::to_string(wire::kMayHavePrintedCode);
    // rfind from position 0 can only match at the start, so this is a prefix test on "ERR(" + code
    // + ")". The code is turned into its decimal text, and the parenthesis keeps a longer code
    // with the same leading digits from matching.
    return result.rfind(u"ERR(" + fromWire(code) + u")", 0) == 0;
}

namespace {
template <typename Record>
std::u16string send(std::u16string_view verb, const Record &r) {
    // The verb both picks the field table and names itself in the failure messages, e.g. "No PCA
    // response from the print server."
    return sendPrintRequest(verb, namedFieldsOf(r), messagesFor(verb));
}
}  // namespace

std::u16string SendPrintCBABORh(const PrintCBABORhStruct &r) { return send(u"PCA", r); }
std::u16string SendPrintCBABORhDate(const PrintCBABORhDateStruct &r) { return send(u"LCA", r); }
std::u16string SendPrintCBAutologous(const PrintCBAutologousStruct &r) { return send(u"CAL", r); }
std::u16string SendPrintCBDonationID(const PrintCBDonationIDStruct &r) { return send(u"PCD", r); }
std::u16string SendPrintCBExpirationDate(const PrintCBExpirationDateStruct &r) {
    return send(u"PCE", r);
}
std::u16string SendPrintCBProduct(const PrintCBProductStruct &r) { return send(u"PCP", r); }
std::u16string SendPrintABORh(const PrintABORhStruct &r) { return send(u"PAB", r); }
std::u16string SendPrintABORhDateTime(const PrintABORhDateTimeStruct &r) { return send(u"PAT", r); }
std::u16string SendPrintDate(const PrintDateStruct &r) { return send(u"PDL", r); }
std::u16string SendPrintFacility(const PrintFacilityStruct &r) { return send(u"PFC", r); }
std::u16string SendPrintFacilityProd(const PrintFacilityProdStruct &r) { return send(u"PFP", r); }
std::u16string SendPrintFullFace(const PrintFullFaceStruct &r) { return send(u"PFF", r); }
std::u16string SendPrint2DFullFace(const Print2DFullFaceStruct &r) { return send(u"PF2", r); }
// Same record as SendPrintFullFace under another verb; whatever fields PFT's table lacks are
// passed over.
std::u16string SendPrintFullFace2DTrans(const PrintFullFaceStruct &r) { return send(u"PFT", r); }
std::u16string SendPrintProduct(const PrintProductStruct &r) { return send(u"PPR", r); }
std::u16string SendPrintProductDate(const PrintProductDateStruct &r) { return send(u"PPD", r); }
std::u16string SendPrintInstrctLbl(const PrintInstrctLblStruct &r) { return send(u"PIN", r); }
std::u16string SendPrintIntendedRec(const PrintIntendedRecStruct &r) { return send(u"PIR", r); }
std::u16string SendPrintMatchUnitIntendedRec(const PrintMatchUnitIntendedRecStruct &r) {
    return send(u"MUR", r);
}
// The verb's table leaves FlagCharacters out.
std::u16string SendPrintUnitID(const PrintUnitIDStruct &r) { return send(u"PUN", r); }
std::u16string SendPrintWB(const PrintWBStruct &r) { return send(u"PWB", r); }
std::u16string SendPrintCustLbl(const PrintCustLblStruct &r) {
    // Same verb and field table as SendPrintWB; only the two failure messages differ.
    return sendPrintRequest(u"PWB", namedFieldsOf(r),
                            {u"Custom Label (PWB) transmission to print server failed.",
                             u"No Custom Label (PWB) response from the print server."});
}
std::u16string SendPrintWalletID(const PrintWalletIDStruct &r) { return send(u"PWC", r); }

}  // namespace cv::client
