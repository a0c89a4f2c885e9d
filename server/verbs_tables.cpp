// Tables, rows and products.
#include "client/link/wire.h"
#include "server/dispatcher.h"
#include "server/library_api.h"
#include "server/rights.h"

namespace cv::server {
namespace {

VerbSpec spec(const char *verb, size_t fields, Permission perm, const char *logCode) {
    VerbSpec s;
    s.verb = verb;
    s.minFields = s.maxFields = fields;
    s.permission = perm;
    s.logCode = logCode;
    s.available = false;  // until its handler is wired to the library's export
    return s;
}

}  // namespace

void addTableVerbs(VerbTable &t) {
    const Permission any{Permission::kAnyUser}, table{Permission::kTableRight};
    const Permission products{Permission::kRight, right::kProductMaintenance};
    t.add(spec("TCR", 2, table, "038"));
    t.add(spec("TDF", 1, any, nullptr));
    t.add(spec("TRM", 1, table, "039"));
    t.add(spec("RAD", 3, table, "017"));
    t.add(spec("RCH", 3, table, "026"));
    t.add(spec("RDE", 3, table, "027"));
    t.add(spec("RGE", 3, any, nullptr));
    t.add(spec("RNX", 3, any, nullptr));
    t.add(spec("GPD", 1, any, nullptr));
    t.add(spec("FPM", 1, any, nullptr));
    t.add(spec("SPD", 38, products, "042"));
    t.add(spec("DPR", 1, products, "043"));
}

}  // namespace cv::server
