#pragma once
// The activity-log records the server owes: records of requests already
// answered that the log has not taken yet (its files held past a reply's
// deadline, or refusing records), kept until it does, across a stop, in
// "Config/cvprintserver.pendinglog", LF-ended lines of 8-bit text:
//
//   Corvanta pending records 3\n                  what the file is, and its version
//   1c2b3a4f\t2026/12/15|22:40:01\tPAB\tADMIN\t 009\t1041\t\t2, V, 0, 0, 0, 0, 1, 1\n
//   |         |                    |    |      |     |    | |
//   |         |                    |    |      |     |    | the record's text
//   |         |                    |    |      |     |    the records of
//   |         |                    |    |      |     |      ".refused" before
//   |         |                    |    |      |     |      it, counted when
//   |         |                    |    |      |     |      the log refused it
//   |         |                    |    |      |     |      for good, or empty
//   |         |                    |    |      |     the records its month
//   |         |                    |    |      |       of the log held before
//   |         |                    |    |      |       its first write, or
//   |         |                    |    |      |       empty before it
//   |         |                    |    |      the activity code
//   |         |                    |    the user ID
//   |         |                    the verb (for the event log)
//   |         the record's stamp, local time, as the log writes it
//   CRC-32 of the rest of the line after its tab, 8 lowercase hex digits
//   (tab)                                                          (LF)
//
// The month's count is the record's identity in the log: it is written
// with the stamp it was owed with, and its write looks for it among the
// records after that count first (CVLogWriteOnceWithin), so a record that
// landed just before the server was killed, still on file, is not written
// again.  The refused file's count is its identity there, the same way
// (server/activity_log.h): the two are apart, since a record whose month
// the log counts may still be refused (a stamp of a month but of no time).
// Files of the versions before are read as well: version 1 has no count;
// version 2 has one, which was the month's where the stamp names a month
// the log counts (six digits), else the refused file's.
//
// One record a line, oldest first, as they go to the log.  No field holds a
// control byte (the log would write one as a space, and so does this), so
// no field holds a tab or LF.  A line whose check digits or fields are not
// as drawn is damaged; the others are read all the same, so a damaged
// file never loses a readable record.
//
// The file is the server's own (mode 0600), written whole beside itself and
// renamed over the old one (writeFileAtomic): a crash leaves the old file
// or the new one.  It exists only while records are owed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cv::server {

struct PendingRecord {
    std::string stamp;  // "YYYY/MM/DD|hh:mm:ss"
    std::string verb, user, code, text;
    // The records the stamp's month held before the record's first write.
    std::optional<uint32_t> after = std::nullopt;
    // The records of ".refused" before it, counted before it joins them.
    std::optional<uint32_t> refusedAfter = std::nullopt;
    bool operator==(const PendingRecord &) const = default;
};

// The month of a record's stamp as the log names it ("YYYYMM"); a text the
// log refuses ("?") for a stamp of another form.
std::string monthOfStamp(std::string_view stamp);

inline constexpr const char *kPendingRecordsFileName = "cvprintserver.pendinglog";

// "Config/cvprintserver.pendinglog" of the data folder.
std::string pendingRecordsFileIn(const std::string &dataPath);

std::string encodePendingRecords(const std::vector<PendingRecord> &records);

struct DecodedPendingRecords {
    std::vector<PendingRecord> records;  // every readable one, in order
    std::vector<size_t> damagedLines;    // 1-based; the first line when it does not name the file
};
DecodedPendingRecords decodePendingRecords(std::string_view text);

}  // namespace cv::server
