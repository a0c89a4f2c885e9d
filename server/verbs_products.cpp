// Products: look-up, search, set and remove over the library's product
// exports, always in the current layout.
//
//   GPD  code             the product's 38 values as data fields, unescaped
//   FPM  12-char key      the matching product codes as escaped data fields,
//                         ">MORE" last when not all of them fit one reply
//   SPD  38 values        the product record, in the order of its columns;
//                         ProdLife a whole number (at most 11 digits)
//   DPR  code             removes the product
//
// The sub-folder the exports take is never read from a request: every verb
// works on "Data/AltPCode" (and reads "Data/PCode" where the library does),
// so no request can reach the older layout or any other folder.
#include <cstring>

#include "protocol/wire.h"
#include "cv_products.h"
#include "server/dispatcher.h"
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

// Record fields the activity log leaves out of a "Set Product Data" entry
// (the test message and its print flag), so that the logged text lists the
// fields the activity key names for the code.
bool loggedProductField(std::string_view column) { return column != "TestMessage" && column != "PrintReverseTM"; }

Reply gpd(Call &call) {
    if (!fitsRowText(call.fields)) return serverError(kBadField);
    std::vector<char> names(kRowBuffer, 0), values(kRowBuffer, 0);
    int rc = CVGetProdInfo(kCurrentLayout, call.field("ProductCode").c_str(), names.data(), values.data());
    if (rc != 0) return libraryError(rc);
    std::string reply = wire::dataReply(splitRowText(values.data()), false);
    if (reply.size() > wire::kMaxReplyText) return serverError(kBadField);
    return Reply::data(reply);
}

// The product code of a row handed out by a search.
std::string codeOf(const char *names, const char *values) {
    std::vector<std::string> n = splitRowText(names), v = splitRowText(values);
    for (size_t i = 0; i < n.size() && i < v.size(); ++i)
        if (n[i] == "ICCBBAProdCode") return v[i];
    return {};
}

// The library keeps one search list for the whole process; it is
// discarded before and after every search, so that each "FPM" searches
// afresh and no list outlives its request.  The codes found, and the first
// product's look-up result (or the reason no list was made).
std::vector<std::string> searchCodes(const std::string &key, int *firstResult) {
    std::vector<char> names(kRowBuffer, 0), values(kRowBuffer, 0);
    CVGetProdFinish();
    *firstResult = CVGetProdFirst(kCurrentLayout, 1, key.c_str(), key.c_str(), names.data(), values.data());
    std::vector<std::string> codes;
    int rc = *firstResult;
    // Without a list (bad key, no match, table missing) the first Next
    // answers "no search"; a product that cannot be read is passed over.
    while (rc != kNoMatch && rc != kNoSearch && rc != kClosed) {
        if (rc == 0) {
            std::string code = codeOf(names.data(), values.data());
            if (!code.empty()) codes.push_back(code);
        }
        rc = CVGetProdNext(kCurrentLayout, names.data(), values.data());
    }
    CVGetProdFinish();
    return codes;
}

Reply fpm(Call &call) {
    if (!fitsRowText(call.fields)) return serverError(kBadField);
    int firstResult = 0;
    std::vector<std::string> codes = searchCodes(call.field("SearchKey"), &firstResult);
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
    return Reply::data(wire::dataReply(out, true));
}

Reply spd(Call &call) {
    if (!fitsRowText(call.fields)) return serverError(kBadField);
    // The verb's fields are the table's columns, in order.
    std::vector<std::string> columns;
    for (const wire::FieldSpec &f : call.table.fields) columns.emplace_back(f.name);
    // The life goes to the table as the number it is: the table keeps a
    // sign and ten digits, so eleven digits with leading zeros would lose
    // the last one ("00000000042" read back as 4).
    std::vector<std::string> values = call.fields;
    values[*call.table.indexOf("ProdLife")] = std::to_string(call.number("ProdLife"));
    std::string names = rowText(columns), valueText = rowText(values);
    int rc = CVSetProdInfo(kCurrentLayout, names.c_str(), valueText.c_str());
    if (rc == 0) {
        std::vector<std::string> logged;
        for (const wire::FieldSpec &f : call.table.fields)
            if (loggedProductField(f.name)) logged.push_back(call.field(f.name));
        call.setLogText(joinFields(logged));
    }
    return libraryResult(rc);
}

Reply dpr(Call &call) {
    if (!fitsRowText(call.fields)) return serverError(kBadField);
    return libraryResult(CVRemoveProdInfo(kCurrentLayout, call.field("ProductCode").c_str()));
}

}  // namespace

void addProductVerbs(VerbTable &t) {
    const Permission any{Permission::kAnyUser};
    const Permission maintenance{Permission::kRight, right::kProductMaintenance};
    t.add({.verb = "GPD", .permission = any, .handler = gpd});
    t.add({.verb = "FPM", .permission = any, .handler = fpm});
    t.add({.verb = "SPD", .permission = maintenance, .handler = spd, .logCode = "042"});
    t.add({.verb = "DPR", .permission = maintenance, .handler = dpr, .logCode = "043"});
}

}  // namespace cv::server
