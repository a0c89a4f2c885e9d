// Tables and rows.
//
// Row verbs carry their column names and values as escaped "|"-lists; the
// library takes them as arrays and answers rows as quoted, comma-separated
// texts without escapes (so a value holding a double quote cannot be
// stored: 702).  A row reply is the record form the client reads:
//   "<column count>","<names joined by |>","<values joined by |>"
#include <cstring>

#include "protocol/wire.h"
#include "cv_tables.h"
#include "platform/paths.h"
#include "server/dispatcher.h"
#include "server/library_api.h"
#include "server/rights.h"

namespace cv::server {
namespace {

constexpr size_t kRowText = 4097;
constexpr int kTableNameRefused = 222;

template <typename F>
F exportOf(const char *name) {
    return reinterpret_cast<F>(findExport(name));
}

std::string result(int rc) { return rc == 0 ? wire::ackReply() : libraryError(rc); }

struct RowArgs {
    std::vector<std::string> names, values;
};
// Names and values of a row verb; false when they cannot reach the library.
bool rowArgs(const Call &call, RowArgs *a) {
    a->names = wire::splitEscapedList(call.fields[1]);
    a->values = wire::splitEscapedList(call.fields[2]);
    if (a->names.empty() || a->names.size() != a->values.size()) return false;
    return fitsRowText(a->names) && fitsRowText(a->values);
}

std::string tableName(const Call &call) { return call.fields[0]; }

using RowWrite = uint16_t (*)(const char *, const char *const *, const char *const *, int32_t);
std::string rowWrite(Call &call, const char *exportName) {
    if (!isPlainName(tableName(call))) return libraryError(kTableNameRefused);
    RowArgs a;
    if (!rowArgs(call, &a)) return serverError(kBadField);
    std::vector<const char *> n, v;
    for (size_t i = 0; i < a.names.size(); ++i) {
        n.push_back(a.names[i].c_str());
        v.push_back(a.values[i].c_str());
    }
    int rc = exportOf<RowWrite>(exportName)(tableName(call).c_str(), n.data(), v.data(),
                                            static_cast<int32_t>(n.size()));
    if (rc == 0) {
        std::string names, values;
        for (size_t i = 0; i < a.names.size(); ++i) {
            names += (i ? "|" : "") + a.names[i];
            values += (i ? "|" : "") + a.values[i];
        }
        call.setLogText(tableName(call) + ", " + names + ", " + values);
    }
    return result(rc);
}
std::string rad(Call &call) { return rowWrite(call, "CVRowAdd"); }
std::string rch(Call &call) { return rowWrite(call, "CVRowChange"); }
std::string rde(Call &call) { return rowWrite(call, "CVRowDelete"); }

using RowFind = uint16_t (*)(const char *, char *, char *, int32_t *);
std::string rowFind(Call &call, const char *exportName) {
    if (!isPlainName(tableName(call))) return libraryError(kTableNameRefused);
    RowArgs a;
    if (!rowArgs(call, &a)) return serverError(kBadField);
    std::string n = rowText(a.names), v = rowText(a.values);
    if (n.size() >= kRowText || v.size() >= kRowText) return serverError(kBadField);
    std::vector<char> names(kRowText + 1, 0), values(kRowText + 1, 0);
    std::memcpy(names.data(), n.data(), n.size());
    std::memcpy(values.data(), v.data(), v.size());
    int32_t count = static_cast<int32_t>(a.names.size());
    int rc = exportOf<RowFind>(exportName)(tableName(call).c_str(), names.data(), values.data(), &count);
    if (rc != 0) return libraryError(rc);
    std::vector<std::string> columns = splitRowText(names.data()), cells = splitRowText(values.data());
    std::string reply = wire::recordReply(std::to_string(cells.size()), wire::joinEscaped(columns), cells);
    if (reply.size() > wire::kMaxReplyText) return serverError(kBadField);
    return reply;
}
std::string rge(Call &call) { return rowFind(call, "CVRowFindGE"); }
std::string rnx(Call &call) { return rowFind(call, "CVRowReadNext"); }

// The definition arrives as the client passes it: its lines joined by "|",
// usually inside double quotes.
std::string tcr(Call &call) {
    if (!isPlainName(tableName(call))) return libraryError(kTableNameRefused);
    std::string def = call.fields[1];
    if (def.size() >= 2 && def.front() == '"' && def.back() == '"') def = def.substr(1, def.size() - 2);
    if (def.empty() || def.find('"') != std::string::npos) return serverError(kBadField);
    int rc = exportOf<decltype(&CVTableCreate)>("CVTableCreate")(tableName(call).c_str(), def.c_str());
    if (rc == 0) call.setLogText(tableName(call) + ", " + def);
    return result(rc);
}

// Answered in the form "TCR" takes it back: in double quotes.
std::string tdf(Call &call) {
    if (!isPlainName(tableName(call))) return libraryError(221);
    std::vector<char> buf(kRowText + 1, 0);
    int rc = exportOf<decltype(&CVTableDefinition)>("CVTableDefinition")(tableName(call).c_str(), buf.data());
    if (rc != 0) return libraryError(rc);
    return "\"" + std::string(buf.data()) + "\"";
}

std::string trm(Call &call) {
    if (!isPlainName(tableName(call))) return libraryError(kTableNameRefused);
    return result(exportOf<decltype(&CVTableDrop)>("CVTableDrop")(tableName(call).c_str()));
}

VerbSpec spec(const char *verb, size_t fields, Permission perm, const char *logCode, Handler h,
              std::initializer_list<const char *> exports) {
    return verbSpec(verb, fields, fields, perm, h, logCode, exports);
}

}  // namespace

void addTableVerbs(VerbTable &t) {
    const Permission any{Permission::kAnyUser}, table{Permission::kTableRight};
    t.add(spec("TCR", 2, table, "038", tcr, {"CVTableCreate"}));
    t.add(spec("TDF", 1, any, nullptr, tdf, {"CVTableDefinition"}));
    t.add(spec("TRM", 1, table, "039", trm, {"CVTableDrop"}));
    t.add(spec("RAD", 3, table, "017", rad, {"CVRowAdd"}));
    t.add(spec("RCH", 3, table, "026", rch, {"CVRowChange"}));
    t.add(spec("RDE", 3, table, "027", rde, {"CVRowDelete"}));
    t.add(spec("RGE", 3, any, nullptr, rge, {"CVRowFindGE"}));
    t.add(spec("RNX", 3, any, nullptr, rnx, {"CVRowReadNext"}));
}

}  // namespace cv::server
