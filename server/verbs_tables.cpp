// Tables and rows.
//
// Row verbs carry their column names and values as escaped "|"-lists; the
// library takes them as arrays and answers rows as quoted, comma-separated
// texts without escapes (so a value holding a double quote cannot be
// stored: 702).  A row reply is the record form the client reads:
//   "<column count>","<names joined by |>","<values joined by |>"
#include <cstring>

#include "protocol/table_copy.h"
#include "protocol/wire.h"
#include "cv_tables.h"
#include "platform/paths.h"
#include "server/dispatcher.h"
#include "server/rights.h"

namespace cv::server {
namespace {

constexpr size_t kRowText = 4097;
constexpr int kTableNameRefused = 222;

struct RowArgs {
    std::vector<std::string> names, values;
};
// Names and values of a row verb; false when they cannot reach the library.
bool rowArgs(const Call &call, RowArgs *a) {
    a->names = wire::splitEscapedList(call.field("ColumnNames"));
    a->values = wire::splitEscapedList(call.field("Values"));
    if (a->names.empty() || a->names.size() != a->values.size()) return false;
    return fitsRowText(a->names) && fitsRowText(a->values);
}

const std::string &tableName(const Call &call) { return call.field("TableName"); }

using RowWrite = uint16_t (*)(const char *, const char *const *, const char *const *, int32_t);
Reply rowWrite(Call &call, RowWrite write) {
    if (!isPlainName(tableName(call))) return libraryError(kTableNameRefused);
    RowArgs a;
    if (!rowArgs(call, &a)) return serverError(kBadField);
    std::vector<const char *> n, v;
    for (size_t i = 0; i < a.names.size(); ++i) {
        n.push_back(a.names[i].c_str());
        v.push_back(a.values[i].c_str());
    }
    int rc = write(tableName(call).c_str(), n.data(), v.data(), static_cast<int32_t>(n.size()));
    if (rc == 0) {
        std::string names, values;
        for (size_t i = 0; i < a.names.size(); ++i) {
            names += (i ? "|" : "") + a.names[i];
            values += (i ? "|" : "") + a.values[i];
        }
        call.setLogText(tableName(call) + ", " + names + ", " + values);
    }
    return libraryResult(rc);
}
Reply rad(Call &call) { return rowWrite(call, CVRowAdd); }
Reply rch(Call &call) { return rowWrite(call, CVRowChange); }
Reply rde(Call &call) { return rowWrite(call, CVRowDelete); }

using RowFind = uint16_t (*)(const char *, char *, char *, int32_t *);
Reply rowFind(Call &call, RowFind find) {
    if (!isPlainName(tableName(call))) return libraryError(kTableNameRefused);
    RowArgs a;
    if (!rowArgs(call, &a)) return serverError(kBadField);
    std::string n = rowText(a.names), v = rowText(a.values);
    if (n.size() >= kRowText || v.size() >= kRowText) return serverError(kBadField);
    std::vector<char> names(kRowText + 1, 0), values(kRowText + 1, 0);
    std::memcpy(names.data(), n.data(), n.size());
    std::memcpy(values.data(), v.data(), v.size());
    int32_t count = static_cast<int32_t>(a.names.size());
    int rc = find(tableName(call).c_str(), names.data(), values.data(), &count);
    if (rc != 0) return libraryError(rc);
    std::vector<std::string> columns = splitRowText(names.data()), cells = splitRowText(values.data());
    std::string reply = wire::recordReply(std::to_string(cells.size()), wire::joinEscaped(columns), cells);
    if (reply.size() > wire::kMaxReplyText) return serverError(kBadField);
    return Reply::data(reply);
}
Reply rge(Call &call) { return rowFind(call, CVRowFindGE); }
Reply rnx(Call &call) { return rowFind(call, CVRowReadNext); }

// The definition arrives as the client passes it: its lines joined by "|",
// usually inside double quotes.
Reply tcr(Call &call) {
    if (!isPlainName(tableName(call))) return libraryError(kTableNameRefused);
    std::string def = call.field("Definition");
    if (def.size() >= 2 && def.front() == '"' && def.back() == '"') def = def.substr(1, def.size() - 2);
    if (def.empty() || def.find('"') != std::string::npos) return serverError(kBadField);
    int rc = CVTableCreate(tableName(call).c_str(), def.c_str());
    if (rc == 0) call.setLogText(tableName(call) + ", " + def);
    return libraryResult(rc);
}

// Answered in the form "TCR" takes it back: in double quotes.
Reply tdf(Call &call) {
    if (!isPlainName(tableName(call))) return libraryError(221);
    std::vector<char> buf(kRowText + 1, 0);
    int rc = CVTableDefinition(tableName(call).c_str(), buf.data());
    if (rc != 0) return libraryError(rc);
    return Reply::data("\"" + std::string(buf.data()) + "\"");
}

Reply trm(Call &call) {
    if (!isPlainName(tableName(call))) return libraryError(kTableNameRefused);
    return libraryResult(CVTableDrop(tableName(call).c_str()));
}

// The side table, filled beforehand, takes the table's place whole; a work
// table is never replaced.
Reply trp(Call &call) {
    static_assert(std::string_view(CV_SIDE_TABLE) == wire::kSideTable);
    if (!isPlainName(tableName(call))) return libraryError(kTableNameRefused);
    if (!wire::mayReplaceWhole(tableName(call))) return serverError(kNotAllowed);
    return libraryResult(CVTableReplace(tableName(call).c_str(), static_cast<int32_t>(call.number("RowCount"))));
}

}  // namespace

void addTableVerbs(VerbTable &t) {
    // A table right opens a maintenance window over the table's rows; the
    // tables themselves are made and dropped by administrators only.
    const Permission any{Permission::kAnyUser}, table{Permission::kTableRight}, admin{Permission::kAdmin};
    t.add({.verb = "TCR", .permission = admin, .handler = tcr, .logCode = "038"});
    t.add({.verb = "TDF", .permission = any, .handler = tdf});
    t.add({.verb = "TRM", .permission = admin, .handler = trm, .logCode = "039"});
    t.add({.verb = "TRP", .permission = admin, .handler = trp});
    t.add({.verb = "RAD", .permission = table, .handler = rad, .logCode = "017"});
    t.add({.verb = "RCH", .permission = table, .handler = rch, .logCode = "026"});
    t.add({.verb = "RDE", .permission = table, .handler = rde, .logCode = "027"});
    t.add({.verb = "RGE", .permission = any, .handler = rge});
    t.add({.verb = "RNX", .permission = any, .handler = rnx});
}

}  // namespace cv::server
