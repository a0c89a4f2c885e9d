// Products: look-up, search, set and remove over the library's product
// exports, always in the current layout.
//
//   GPD  code             the product's 38 values as data fields, unescaped
//   FPM  12-char key      the matching product codes as escaped data fields,
//                         ">MORE" last when not all of them fit one reply
//   SPD  38 values        the product record, in the order of its columns
//   DPR  code             removes the product
//
// The sub-folder the exports take is never read from a request: every verb
// works on "Data/AltPCode" (and reads "Data/PCode" where the library does),
// so no request can reach the older layout or any other folder.
#include <array>
#include <cstring>

#include "protocol/wire.h"
#include "cv_products.h"
#include "server/dispatcher.h"
#include "server/library_api.h"
#include "server/rights.h"

namespace cv::server {
namespace {

// The current layout's sub-folder argument.
constexpr const char *kCurrentLayout = "";
// Buffers that receive product row texts (the exports' contract).
constexpr size_t kRowBuffer = 4097;
constexpr int kNoMatch = 36;
constexpr int kNoSearch = 37;
constexpr int kClosed = 99;
// The library keeps at most this many codes of one search.
constexpr size_t kMaxSearchCodes = 2001;
constexpr const char *kMore = ">MORE";

// The columns of the product table "AltPCode", in order: the record the
// client sends with "SPD" and reads from "GPD".
constexpr std::array<const char *, 38> kProductColumns = {
    "ICCBBAProdCode", "CorvProdCode", "ProdDescription", "Modifier",       "ComponentClass",
    "AdditiveSolution", "Attributes", "MfrCaution",      "AddAttributes",  "TestMessage",
    "PrintReverseTM", "VolCode1",     "VolPrompt1",      "VolRngLow1",     "VolRngHigh1",
    "VolCode2",       "VolPrompt2",   "VolRngLow2",      "VolRngHigh2",    "VolCode3",
    "VolPrompt3",     "VolRngLow3",   "VolRngHigh3",     "VolCode4",       "VolPrompt4",
    "VolRngLow4",     "VolRngHigh4",  "VolCode5",        "VolPrompt5",     "VolRngLow5",
    "VolRngHigh5",    "VolCode6",     "VolPrompt6",      "VolRngLow6",     "VolRngHigh6",
    "ProdLife",       "ProdLifeUnit", "RequiredDateCode"};
// Record fields the activity log leaves out of a "Set Product Data" entry
// (the test message and its print flag), so that the logged text lists the
// fields the activity key names for the code.
constexpr size_t kTestMessageField = 9, kPrintReverseField = 10;

template <typename F>
F exportOf(const char *name) {
    return reinterpret_cast<F>(findExport(name));
}

std::string result(int rc) { return rc == 0 ? wire::ackReply() : libraryError(rc); }

std::string gpd(Call &call) {
    if (!fitsRowText(call.fields)) return serverError(kBadField);
    std::vector<char> names(kRowBuffer, 0), values(kRowBuffer, 0);
    int rc = exportOf<decltype(&CVGetProdInfo)>("CVGetProdInfo")(kCurrentLayout, call.fields[0].c_str(),
                                                                 names.data(), values.data());
    if (rc != 0) return libraryError(rc);
    std::string reply = wire::dataReply(splitRowText(values.data()), false);
    if (reply.size() > wire::kMaxReplyText) return serverError(kBadField);
    return reply;
}

// The product code of a row handed out by a search.
std::string codeOf(const char *names, const char *values) {
    std::vector<std::string> n = splitRowText(names), v = splitRowText(values);
    for (size_t i = 0; i < n.size() && i < v.size(); ++i)
        if (n[i] == kProductColumns[0]) return v[i];
    return {};
}

// The library keeps one search list for the whole process; it is
// discarded before and after every search, so that each "FPM" searches
// afresh and no list outlives its request.
std::string fpm(Call &call) {
    if (!fitsRowText(call.fields)) return serverError(kBadField);
    auto first = exportOf<decltype(&CVGetProdFirst)>("CVGetProdFirst");
    auto next = exportOf<decltype(&CVGetProdNext)>("CVGetProdNext");
    auto finish = exportOf<decltype(&CVGetProdFinish)>("CVGetProdFinish");
    const std::string &key = call.fields[0];
    std::vector<char> names(kRowBuffer, 0), values(kRowBuffer, 0);
    finish();
    // The first product's look-up result, or the reason no list was made.
    const int firstResult = first(kCurrentLayout, 1, key.c_str(), key.c_str(), names.data(), values.data());
    std::vector<std::string> codes;
    int rc = firstResult;
    // Without a list (bad key, no match, table missing) the first Next
    // answers "no search"; a product that cannot be read is passed over.
    while (rc != kNoMatch && rc != kNoSearch && rc != kClosed) {
        if (rc == 0) {
            std::string code = codeOf(names.data(), values.data());
            if (!code.empty()) codes.push_back(code);
        }
        rc = next(kCurrentLayout, names.data(), values.data());
    }
    finish();
    if (codes.empty()) return libraryError(firstResult != 0 ? firstResult : kNoMatch);

    // As many codes as fit one reply with room for the ">MORE" mark.
    std::vector<std::string> out;
    size_t size = 0;
    const size_t room = wire::kMaxReplyText - wire::dataReply({kMore}, true).size() - 1;
    for (const std::string &code : codes) {
        size_t add = wire::dataReply({code}, true).size() + (out.empty() ? 0 : 1);
        if (size + add > room) break;
        out.push_back(code);
        size += add;
    }
    // A full list may have dropped further matches.
    if (out.size() < codes.size() || codes.size() >= kMaxSearchCodes) out.push_back(kMore);
    return wire::dataReply(out, true);
}

std::string spd(Call &call) {
    if (!fitsRowText(call.fields)) return serverError(kBadField);
    std::vector<std::string> columns(kProductColumns.begin(), kProductColumns.end());
    std::string names = rowText(columns), values = rowText(call.fields);
    int rc = exportOf<decltype(&CVSetProdInfo)>("CVSetProdInfo")(kCurrentLayout, names.c_str(), values.c_str());
    if (rc == 0) {
        std::string text;
        for (size_t i = 0; i < call.fields.size(); ++i) {
            if (i == kTestMessageField || i == kPrintReverseField) continue;
            text += (text.empty() ? "" : ", ") + call.fields[i];
        }
        call.setLogText(text);
    }
    return result(rc);
}

std::string dpr(Call &call) {
    if (!fitsRowText(call.fields)) return serverError(kBadField);
    return result(exportOf<decltype(&CVRemoveProdInfo)>("CVRemoveProdInfo")(kCurrentLayout,
                                                                            call.fields[0].c_str()));
}

VerbSpec spec(const char *verb, size_t fields, Permission perm, const char *logCode, Handler h,
              std::initializer_list<const char *> exports) {
    return verbSpec(verb, fields, fields, perm, h, logCode, exports);
}

}  // namespace

void addProductVerbs(VerbTable &t) {
    const Permission any{Permission::kAnyUser};
    const Permission maintenance{Permission::kRight, right::kProductMaintenance};
    t.add(spec("GPD", 1, any, nullptr, gpd, {"CVGetProdInfo"}));
    t.add(spec("FPM", 1, any, nullptr, fpm, {"CVGetProdFirst", "CVGetProdNext", "CVGetProdFinish"}));
    t.add(spec("SPD", kProductColumns.size(), maintenance, "042", spd, {"CVSetProdInfo"}));
    t.add(spec("DPR", 1, maintenance, "043", dpr, {"CVRemoveProdInfo"}));
}

}  // namespace cv::server
