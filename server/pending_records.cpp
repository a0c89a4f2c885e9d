#include "server/pending_records.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "common/crc32.h"
#include "platform/paths.h"

namespace cv::server {
namespace {

// The first line of each version, from 1.
constexpr std::string_view kFirstLines[] = {"Corvanta pending records 1", "Corvanta pending records 2",
                                            "Corvanta pending records 3"};
constexpr int kVersion = 3;
constexpr size_t kStampSize = 19;

// Whether the log counts the month of stamp: six digits name its files.
bool monthCounted(std::string_view stamp) {
    const std::string month = monthOfStamp(stamp);
    return month.size() == 6 && std::all_of(month.begin(), month.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A count field: empty for none; false when it is no number.
bool readCount(const std::string &field, std::optional<uint32_t> *count) {
    if (field.empty()) return true;
    uint32_t n = 0;
    const auto parsed = std::from_chars(field.data(), field.data() + field.size(), n);
    if (parsed.ec != std::errc() || parsed.ptr != field.data() + field.size()) return false;
    *count = n;
    return true;
}

std::string countField(const std::optional<uint32_t> &count) { return count ? std::to_string(*count) : std::string(); }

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

bool decodeLine(std::string_view line, int version, PendingRecord *r) {
    const size_t tab = line.find('\t');
    if (tab != 8) return false;
    const std::string_view rest = line.substr(tab + 1);
    if (checkDigits(rest) != line.substr(0, 8)) return false;
    std::string after, refusedAfter;
    std::vector<std::string *> fields = {&r->stamp, &r->verb, &r->user, &r->code};
    if (version >= 2) fields.push_back(&after);
    if (version >= 3) fields.push_back(&refusedAfter);
    fields.push_back(&r->text);
    size_t from = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const size_t end = i + 1 < fields.size() ? rest.find('\t', from) : rest.size();
        if (end == std::string_view::npos) return false;
        *fields[i] = std::string(rest.substr(from, end - from));
        from = end + 1;
    }
    if (!readCount(after, &r->after) || !readCount(refusedAfter, &r->refusedAfter)) return false;
    // Version 2's one count was the refused file's where the log could not
    // count the stamp's month.
    if (version == 2 && r->after && !monthCounted(r->stamp)) std::swap(r->after, r->refusedAfter);
    return r->stamp.size() == kStampSize && !r->verb.empty() && !r->user.empty() &&
           r->text.find('\t') == std::string::npos;
}

}  // namespace

std::string pendingRecordsFileIn(const std::string &dataPath) {
    return resolvePath(dataPath, std::string("Config/") + kPendingRecordsFileName);
}

std::string monthOfStamp(std::string_view stamp) {
    if (stamp.size() != kStampSize || stamp[4] != '/' || stamp[7] != '/' || stamp[10] != '|') return "?";
    return std::string(stamp.substr(0, 4)) + std::string(stamp.substr(5, 2));
}

std::string encodePendingRecords(const std::vector<PendingRecord> &records) {
    std::string out = std::string(kFirstLines[kVersion - 1]) + "\n";
    for (const PendingRecord &r : records) {
        const std::string rest = plain(r.stamp) + "\t" + plain(r.verb) + "\t" + plain(r.user) + "\t" + plain(r.code) +
                                 "\t" + countField(r.after) + "\t" + countField(r.refusedAfter) + "\t" + plain(r.text);
        out += checkDigits(rest) + "\t" + rest + "\n";
    }
    return out;
}

DecodedPendingRecords decodePendingRecords(std::string_view text) {
    DecodedPendingRecords out;
    size_t number = 0;
    // A file of a version before is read by its own layout.
    int version = kVersion;
    for (int v = 1; v < kVersion; ++v)
        if (text.starts_with(std::string(kFirstLines[v - 1]) + "\n")) version = v;
    const std::string_view firstLine = kFirstLines[version - 1];
    while (!text.empty()) {
        ++number;
        const size_t lf = text.find('\n');
        // A last line without its LF was cut short.
        const bool whole = lf != std::string_view::npos;
        const std::string_view line = text.substr(0, whole ? lf : text.size());
        text.remove_prefix(whole ? lf + 1 : text.size());
        if (number == 1) {
            if (!whole || line != firstLine) out.damagedLines.push_back(number);
            // A first line damaged may still be a record's.
            if (line == firstLine) continue;
        }
        PendingRecord r;
        if (whole && decodeLine(line, version, &r)) out.records.push_back(std::move(r));
        else if (number != 1) out.damagedLines.push_back(number);
    }
    return out;
}

}  // namespace cv::server
