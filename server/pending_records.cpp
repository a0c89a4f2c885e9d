#include "server/pending_records.h"

#include <cstdio>

#include "common/crc32.h"
#include "platform/paths.h"

namespace cv::server {
namespace {

constexpr std::string_view kFirstLine = "Corvanta pending records 1";
constexpr size_t kFields = 5;  // after the check digits
constexpr size_t kStampSize = 19;

// A field as the file holds it: a control byte as a space.
std::string plain(std::string_view s) {
    std::string out(s);
    for (char &c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) c = ' ';
    }
    return out;
}

std::string checkDigits(std::string_view rest) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(crc32(rest)));
    return hex;
}

bool decodeLine(std::string_view line, PendingRecord *r) {
    const size_t tab = line.find('\t');
    if (tab != 8) return false;
    const std::string_view rest = line.substr(tab + 1);
    if (checkDigits(rest) != line.substr(0, 8)) return false;
    std::string *fields[kFields] = {&r->stamp, &r->verb, &r->user, &r->code, &r->text};
    size_t from = 0;
    for (size_t i = 0; i < kFields; ++i) {
        const size_t end = i + 1 < kFields ? rest.find('\t', from) : rest.size();
        if (end == std::string_view::npos) return false;
        *fields[i] = std::string(rest.substr(from, end - from));
        from = end + 1;
    }
    return r->stamp.size() == kStampSize && !r->verb.empty() && !r->user.empty() &&
           r->text.find('\t') == std::string::npos;
}

}  // namespace

std::string pendingRecordsFileIn(const std::string &dataPath) {
    return resolvePath(dataPath, std::string("Config/") + kPendingRecordsFileName);
}

std::string encodePendingRecords(const std::vector<PendingRecord> &records) {
    std::string out = std::string(kFirstLine) + "\n";
    for (const PendingRecord &r : records) {
        const std::string rest =
            plain(r.stamp) + "\t" + plain(r.verb) + "\t" + plain(r.user) + "\t" + plain(r.code) + "\t" + plain(r.text);
        out += checkDigits(rest) + "\t" + rest + "\n";
    }
    return out;
}

DecodedPendingRecords decodePendingRecords(std::string_view text) {
    DecodedPendingRecords out;
    size_t number = 0;
    while (!text.empty()) {
        ++number;
        const size_t lf = text.find('\n');
        // A last line without its LF was cut short.
        const bool whole = lf != std::string_view::npos;
        const std::string_view line = text.substr(0, whole ? lf : text.size());
        text.remove_prefix(whole ? lf + 1 : text.size());
        if (number == 1) {
            if (!whole || line != kFirstLine) out.damagedLines.push_back(number);
            // A first line damaged may still be a record's.
            if (line == kFirstLine) continue;
        }
        PendingRecord r;
        if (whole && decodeLine(line, &r)) out.records.push_back(std::move(r));
        else if (number != 1) out.damagedLines.push_back(number);
    }
    return out;
}

}  // namespace cv::server
