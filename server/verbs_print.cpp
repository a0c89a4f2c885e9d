// Print verbs: each fills the library's label record from the request's
// text fields and calls its print function.  "~" is refused in every field
// before any of this runs (the dispatcher), the port must be 1..64 and
// numbers must be numbers (702 otherwise).
#include "client/link/wire.h"
#include "cv_print.h"
#include "server/dispatcher.h"
#include "server/library_api.h"
#include "server/print_fields.h"
#include "server/rights.h"

namespace cv::server {
namespace {

template <typename F>
F exportOf(const char *name) {
    return reinterpret_cast<F>(findExport(name));
}

std::string result(int rc) { return rc == 0 ? wire::ackReply() : libraryError(rc); }

// PortNmbr, BloodTypeCode, DonCode, KellTestCode, AntiCcCode, AntiEeCode,
// MiltTestCode, NmbrOfLbls
std::string pab(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    ABOStruct abo{};
    abo.BloodType = r.u16(1, 0, 99);
    r.text(2, abo.DonationCode);
    abo.Kell = r.u16(3, 0, 2);
    abo.AntiCc = r.u16(4, 0, 4);
    abo.AntiEe = r.u16(5, 0, 4);
    abo.Miltenberger = r.u16(6, 0, 2);
    uint16_t quantity = r.count(7);
    if (!r.ok()) return serverError(kBadField);
    return result(exportOf<decltype(&CVPrintABO)>("CVPrintABO")(&abo, quantity, port));
}

struct PrintVerb {
    const char *verb;
    size_t fields;
    int right, orRight;
    const char *logCode;
    const char *exportName = nullptr;  // the print function it calls
    Handler handler = nullptr;
};
// Field counts as the client sends them; rights positions of the label
// kinds; activity codes of the activity key.
constexpr PrintVerb kPrintVerbs[] = {
    {"PAB", 8, right::kAboRh, 0, "009", "CVPrintABO", pab},
    {"PAT", 24, right::kAboRhDateTime, 0, "040"},
    {"PDL", 18, right::kDateTime, 0, "041"},
    {"PFC", 8, right::kFacility, 0, "018"},
    {"PFP", 30, right::kFacilityProduct, 0, "035"},
    {"PFF", 52, right::kFullFace, 0, "019"},
    {"PF2", 54, right::kFullFace2D, 0, "045"},
    {"PFT", 52, right::kFullFace2DTrans, 0, "044"},
    {"PPR", 18, right::kProduct, 0, "037"},
    {"PPD", 33, right::kProductDateTime, 0, "036"},
    {"PCA", 16, right::kCbAboRh, 0, "012"},
    {"LCA", 16, right::kCbAboRh, 0, "013"},
    {"CAL", 20, right::kCbAutologous, 0, "011"},
    {"PCD", 4, right::kCbDonationId, 0, "014"},
    {"PCE", 4, right::kCbExpiration, 0, "031"},
    {"PCP", 12, right::kCbProduct, 0, "016"},
    {"PIN", 14, right::kInstruction, 0, "020"},
    {"PIR", 13, right::kIntendedRecipient, 0, "028"},
    {"MUR", 12, right::kMatchUnit, 0, "004"},
    {"PUN", 6, right::kUnitIdSet, 0, "022"},
    {"PWB", 3, right::kWristband, right::kCustom, "033"},
    {"PWC", 19, right::kWalletCard, 0, "024"},
};

}  // namespace

void addPrintVerbs(VerbTable &t) {
    for (const PrintVerb &p : kPrintVerbs) {
        VerbSpec s;
        s.verb = p.verb;
        s.minFields = s.maxFields = p.fields;
        s.permission = {Permission::kRight, p.right, p.orRight};
        s.logCode = p.logCode;
        s.printVerb = true;
        s.handler = p.handler;
        s.available = p.handler && p.exportName && findExport(p.exportName);
        t.add(s);
    }
}

}  // namespace cv::server
