#include "client/link/list_requests.h"

#include <algorithm>
#include <optional>

#include "client/link/requests.h"
#include "client/link/session.h"
#include "common/set_format.h"
#include "protocol/table_copy.h"
#include "protocol/wire.h"

namespace cv::client {
namespace {

using Result = RequestChannel::Result;

TStringArray errorRow(std::u16string_view message) {
    return {std::u16string(kError), std::u16string(message)};
}

TStringArray toRow(const std::vector<std::string> &cells) {
    TStringArray row;
    row.reserve(cells.size());
    for (const auto &c : cells) row.push_back(fromWire(c));
    return row;
}

// Gathers rows; an error goes in front; an empty table is one row of two
// empty cells; rows padded to the widest.
class TableBuilder {
public:
    void add(TStringArray row) { rows_.push_back(std::move(row)); }
    void fail(std::u16string_view message) { error_ = std::u16string(message), failed_ = true; }
    bool failed() const { return failed_; }
    const TStringArray2D &rows() const { return rows_; }
    TStringArray2D finish() {
        TStringArray2D out;
        if (failed_) out.push_back(errorRow(error_));
        for (auto &r : rows_) out.push_back(std::move(r));
        if (out.empty()) out.push_back({u"", u""});
        size_t width = 0;
        for (const auto &r : out) width = std::max(width, r.size());
        for (auto &r : out) r.resize(width);
        return out;
    }

private:
    TStringArray2D rows_;
    std::u16string error_;
    bool failed_ = false;
};

std::u16string cellAt(const TStringArray &row, int column) {
    return column >= 0 && static_cast<size_t>(column) < row.size() ? row[column] : u"";
}

// False for no rows and for the read of an empty table (one row of empty
// cells): there is nothing to write.
bool anyCell(const TStringArray2D &rows) {
    for (const auto &row : rows)
        for (const auto &c : row)
            if (!c.empty()) return true;
    return false;
}

TStringArray keyCells(const TStringArray &row, const TIntegerArray &keyColumns) {
    TStringArray out;
    for (int c : keyColumns) out.push_back(cellAt(row, c));
    return out;
}

// The walk shared by the table reads: RGE, then RNX after each row.
//   accept(row) -> false ends the walk without adding the row.
template <typename KeysOf, typename Accept>
void walkTable(TableBuilder &out, std::u16string_view table, const std::u16string &namesField,
               const std::u16string &startField, KeysOf keysOf, Accept accept) {
    RequestChannel channel;
    if (!channel.open()) return out.fail(channel.openFailure());
    auto request = makeRequest(u"RGE", {{"TableName", std::u16string(table)}, {"ColumnNames", namesField}, {"Values", startField}});
    Result r = channel.exchange(request, messagesFor(u"RGE"), true);
    bool first = true;
    std::u16string sentKeys;
    for (;;) {
        if (!r.ok) {
            out.fail(r.message);
            break;
        }
        auto err = ReplyErrorText(r.reply);
        if (err == kEndOfTable) break;
        if (!err.empty()) {
            out.fail(err);
            break;
        }
        TStringArray row = toRow(wire::parseRecordReply(toWire(r.reply), 3));
        if (!accept(row, first)) break;
        std::u16string keys = keysOf(row);
        out.add(std::move(row));
        if (!first && keys == sentKeys) {
            out.fail(kEqualKeysStop);
            break;
        }
        first = false;
        sentKeys = keys;
        request = makeRequest(u"RNX", {{"TableName", std::u16string(table)}, {"ColumnNames", namesField}, {"Values", keys}});
        r = channel.exchange(request, messagesFor(u"RNX"), false);
    }
    channel.close();
}

}  // namespace

TStringArray2D GetTableRows(std::u16string_view table, const TStringArray &keyNames,
                            const TStringArray &startValues, const TIntegerArray &keyColumns) {
    TableBuilder out;
    walkTable(
        out, table, joinEscapedList(keyNames), joinEscapedList(startValues),
        [&](const TStringArray &row) { return joinEscapedList(keyCells(row, keyColumns)); },
        [](const TStringArray &, bool) { return true; });
    return out.finish();
}

TStringArray2D GetTableRowRange(std::u16string_view table, std::u16string_view keyName,
                                std::u16string_view startValue, std::u16string_view endValue,
                                int keyColumn) {
    TableBuilder out;
    bool firstBeyond = false;
    // Key values are escaped here too: a start value holding "|" or a
    // backslash would otherwise reach the server as a different key.
    walkTable(
        out, table, joinEscapedList({std::u16string(keyName)}),
        joinEscapedList({std::u16string(startValue)}),
        [&](const TStringArray &row) { return joinEscapedList({cellAt(row, keyColumn)}); },
        [&](const TStringArray &row, bool first) {
            if (cellAt(row, keyColumn) > endValue) {
                firstBeyond = first;
                return false;
            }
            return true;
        });
    if (firstBeyond && !out.failed()) return {{u"", u""}};
    return out.finish();
}

TStringArray2D GetAltPCodeList() {
    TableBuilder out;
    walkTable(
        out, u"AltPCode", u"ICCBBAProdCode", u"0",
        [](const TStringArray &row) { return joinEscapedList({cellAt(row, 0)}); },
        [](const TStringArray &, bool) { return true; });
    TStringArray2D rows = out.finish();
    for (auto &row : rows) row = {row[0], row[0] == kError ? row[1] : u""};
    return rows;
}

namespace {

// RAD / RDE for each row on one connection.
TStringArray rowChanges(std::u16string_view verb, std::u16string_view table,
                        const TStringArray &names, const TStringArray2D &rows) {
    if (rows.empty()) return {u"", u""};
    RequestChannel channel;
    if (!channel.open()) return errorRow(channel.openFailure());
    std::u16string firstError, lastReply;
    auto namesField = joinEscapedList(names);
    for (const auto &row : rows) {
        Result r = channel.exchange(
            makeRequest(verb, {{"TableName", std::u16string(table)},
                               {"ColumnNames", namesField},
                               {"Values", joinEscapedList(row)}}),
            messagesFor(verb), true);
        if (!r.ok) {
            channel.close();
            return errorRow(r.message);
        }
        auto err = ReplyErrorText(r.reply);
        if (!err.empty() && firstError.empty()) firstError = err;
        lastReply = r.reply;
    }
    channel.close();
    if (!firstError.empty()) return errorRow(firstError);
    return {lastReply, u""};
}

}  // namespace

TStringArray AddTableRows(std::u16string_view table, const TStringArray &columnNames,
                          const TStringArray2D &rows) {
    return rowChanges(u"RAD", table, columnNames, rows);
}

TStringArray DeleteTableRows(std::u16string_view table, const TStringArray &keyNames,
                             const TStringArray2D &keyRows) {
    return rowChanges(u"RDE", table, keyNames, keyRows);
}

TStringArray ReplaceTableRows(std::u16string_view table, const TStringArray &columnNames,
                              const TIntegerArray &keyColumns, const TStringArray2D &newRows,
                              std::u16string_view startValue) {
    TStringArray keyNames = keyCells(columnNames, keyColumns);
    TStringArray2D old =
        GetTableRows(table, keyNames, TStringArray(keyNames.size(), std::u16string(startValue)), keyColumns);
    if (!old.empty() && !old[0].empty() && old[0][0] == kError) return errorRow(cellAt(old[0], 1));
    TStringArray2D keyRows;
    bool anyKey = false;
    for (const auto &row : old) {
        TStringArray keys = keyCells(row, keyColumns);
        anyKey = anyKey || std::any_of(keys.begin(), keys.end(), [](auto &k) { return !k.empty(); });
        keyRows.push_back(std::move(keys));
    }
    TStringArray last{u"", u""};
    if (anyKey) {
        last = DeleteTableRows(table, keyNames, keyRows);
        if (last[0] == kError) return last;
    }
    if (anyCell(newRows)) last = AddTableRows(table, columnNames, newRows);
    if (last[0] == kError) return last;
    return {last[0], u""};
}

namespace {

// A table definition as "TDF" answers it (in double quotes, lines joined
// by "|"), given another table's name; "" when the text names no table.
std::u16string renamedDefinition(std::u16string_view definition, std::u16string_view name) {
    if (definition.size() >= 2 && definition.front() == u'"' && definition.back() == u'"')
        definition = definition.substr(1, definition.size() - 2);
    size_t colon = definition.find(u':');
    if (colon == std::u16string_view::npos || colon == 0) return {};
    return u"\"" + std::u16string(name) + std::u16string(definition.substr(colon)) + u"\"";
}

}  // namespace

TStringArray ReplaceWholeTable(std::u16string_view table, std::u16string_view definition,
                               const TStringArray &columnNames, const TStringArray2D &rows) {
    const std::u16string side = fromWire(std::string(wire::kSideTable));
    const std::u16string sideDefinition = renamedDefinition(definition, side);
    if (sideDefinition.empty()) return errorRow(u"The table definition of " + std::u16string(table) + u" is not usable.");
    const size_t count = anyCell(rows) ? rows.size() : 0;

    RequestChannel channel;
    if (!channel.open()) return errorRow(channel.openFailure());
    // One request; its error row, or nothing when it was accepted.
    auto refused = [&](std::u16string_view verb, const NamedFields &fields) -> std::optional<TStringArray> {
        Result r = channel.exchange(makeRequest(verb, fields), messagesFor(verb), true);
        if (!r.ok) return errorRow(r.message);
        if (r.reply == u"ACK") return std::nullopt;
        const std::u16string err = ReplyErrorText(r.reply);
        return errorRow(err.empty() ? r.reply : err);
    };
    std::optional<TStringArray> stop = refused(u"TRM", {{"TableName", side}});
    if (!stop) stop = refused(u"TCR", {{"TableName", side}, {"Definition", sideDefinition}});
    const std::u16string names = joinEscapedList(columnNames);
    for (size_t i = 0; !stop && i < count; ++i)
        stop = refused(u"RAD", {{"TableName", side}, {"ColumnNames", names}, {"Values", joinEscapedList(rows[i])}});
    if (!stop)
        stop = refused(u"TRP", {{"TableName", std::u16string(table)}, {"RowCount", fromWire(std::to_string(count))}});
    channel.close();
    return stop.value_or(TStringArray{u"ACK", u""});
}

TStringArray SetProducts(const TStringArray2D &productRows) {
    if (productRows.empty()) return {u"", u""};
    RequestChannel channel;
    if (!channel.open()) return errorRow(channel.openFailure());
    std::u16string lastReply;
    for (const auto &row : productRows) {
        // Every cell goes whole, the sixth volume group's low range (cell 33)
        // included.
        Result r = channel.exchange(makeRequestInOrder(u"SPD", row), messagesFor(u"SPD"), true);
        if (!r.ok) {
            channel.close();
            return errorRow(r.message);
        }
        auto err = ReplyErrorText(r.reply);
        if (!err.empty()) {
            channel.close();
            return errorRow(err);
        }
        lastReply = r.reply;
    }
    channel.close();
    return {lastReply, u""};
}

namespace {

// A loop of single requests on one connection, each reply handed to step,
// which returns false to stop.  Failures of transport end in an error row.
template <typename Requests, typename Step>
void requestLoop(TableBuilder &out, std::u16string_view verb, Requests nextRequest, Step step) {
    RequestChannel channel;
    if (!channel.open()) return out.fail(channel.openFailure());
    std::u16string request;
    while (nextRequest(&request)) {
        Result r = channel.exchange(request, messagesFor(verb), true);
        if (!r.ok) {
            out.fail(r.message);
            break;
        }
        if (!step(r.reply)) break;
    }
    channel.close();
}

}  // namespace

TStringArray2D GetFileDateTimes(std::u16string_view folder, const TStringArray2D &files, bool passUnusable) {
    TableBuilder out;
    if (files.empty()) return out.finish();
    size_t i = 0;
    requestLoop(
        out, u"GDT",
        [&](std::u16string *request) {
            // A request the server could only refuse as malformed is not sent.
            for (; i < files.size() && !wire::plainFieldCarries(toWire(cellAt(files[i], 0))); ++i)
                out.add({cellAt(files[i], 0), std::u16string(kNameNotCarried)});
            if (i >= files.size()) return false;
            *request = makeRequest(u"GDT", {{"Folder", std::u16string(folder)}, {"FileName", cellAt(files[i], 0)}});
            return true;
        },
        [&](const std::u16string &reply) {
            auto name = cellAt(files[i++], 0);
            auto err = ReplyErrorText(reply);
            if (err == u"ERR(224) No date/time stamp") {
                out.add({name, u"NA"});
            } else if (passUnusable && (err.starts_with(u"ERR(225)") || err.starts_with(u"ERR(226)") ||
                                        err.starts_with(u"ERR(227)"))) {
                out.add({name, std::u16string(kUnusableStamp)});
            } else if (!err.empty()) {
                out.fail(err);
                return false;
            } else {
                out.add({name, reply});
            }
            return true;
        });
    return out.finish();
}

namespace {

// Reads records 1, 2, ... up to `most` with one request each.  A reply of
// exactly `marker` ends the loop when `markerEnds`, else skips that number
// (a port that is not defined); any other error fails the table.
TStringArray2D numberedLoop(std::u16string_view verb, std::string_view field, int most, std::u16string_view marker,
                            bool markerEnds) {
    TableBuilder out;
    int number = 0;
    requestLoop(
        out, verb,
        [&](std::u16string *request) {
            if (++number > most) return false;
            *request = makeRequest(verb, {{field, fromWire(std::to_string(number))}});
            return true;
        },
        [&](const std::u16string &reply) {
            auto err = ReplyErrorText(reply);
            if (err == marker) return !markerEnds;
            if (!err.empty()) {
                out.fail(err);
                return false;
            }
            out.add(toRow(wire::splitDataReply(toWire(reply), true)));
            return true;
        });
    return out.finish();
}

}  // namespace

TStringArray2D GetPortList() { return numberedLoop(u"GPT", "PortNmbr", 64, u"ERR(071) Port not defined", false); }
TStringArray2D GetPortOffsetList() { return numberedLoop(u"GXY", "PortNmbr", 64, u"ERR(071) Port not defined", false); }

TStringArray2D GetProductInfoList(const TStringArray2D &codes) {
    TableBuilder out;
    if (codes.empty()) return out.finish();
    size_t i = 0;
    requestLoop(
        out, u"GPD",
        [&](std::u16string *request) {
            if (i >= codes.size() || cellAt(codes[i], 0) == u">MORE") return false;
            *request = makeRequest(u"GPD", {{"ProductCode", cellAt(codes[i++], 0)}});
            return true;
        },
        [&](const std::u16string &reply) {
            auto err = ReplyErrorText(reply);
            if (!err.empty()) {
                out.fail(err);
                return false;
            }
            out.add(toRow(wire::splitDataReply(toWire(reply), false)));
            return true;
        });
    return out.finish();
}

TStringArray2D GetUserList() {
    // The user file is far smaller; the bound only keeps a confused server
    // from holding the window for ever.
    constexpr int kMostRecords = 100000;
    return numberedLoop(u"UFR", "RecordNmbr", kMostRecords, u"ERR(137) User record read failed", true);
}

namespace {

// The blocks of one read gathered into lines, or why they stopped.
struct FileBlocks {
    TStringArray lines;
    bool endsLine = false;  // the last block ended its line (the file ends with CR LF)
    std::u16string error;   // "" when the read reached the file's end
    // A block was asked for and its answer lost with the connection: the
    // server may have handed it out, so it is not asked for again.
    bool lostAfterAsking = false;
};

// "FRD" until the end of the file.  The read's place in the file is kept
// by the server with the read, not with the connection: when the server
// has closed the connection between two blocks, before the next is asked
// for (or the request could not go out whole), the read goes on from there
// on a new connection, provided the closed one gave a block.
FileBlocks readBlocks(std::u16string_view handle) {
    FileBlocks out;
    RequestChannel channel;
    if (!channel.open()) {
        out.error = channel.openFailure();
        return out;
    }
    std::u16string pending;
    size_t bytes = 0;
    auto request = makeRequest(u"FRD", {{"Handle", std::u16string(handle)}});
    bool blockOnThisConnection = false;
    for (;;) {
        if (blockOnThisConnection && channel.connection().closedByPeer()) {
            channel.close();
            if (!channel.open()) {
                out.error = channel.openFailure();
                break;
            }
            blockOnThisConnection = false;
        }
        TStringArray block{u"", u""};
        Result r = channel.exchangeBlock(request, messagesFor(u"FRD"), true, &block);
        if (!r.ok && !r.sent && blockOnThisConnection) {
            channel.close();
            blockOnThisConnection = false;
            if (channel.open()) continue;
            out.error = channel.openFailure();
            break;
        }
        if (!r.ok) {
            out.error = r.message;
            out.lostAfterAsking = r.sent;
            break;
        }
        blockOnThisConnection = true;
        // The server's answer (the file's end, a refusal) by its form: a
        // line of the file in the same words is a block (protocol/wire.h).
        const std::string text = toWire(r.reply);
        if (wire::isServerAnswer({text, gLastBlock})) {
            if (!wire::isErrorReply(text, "155", "FR end of file")) out.error = ReplyErrorText(r.reply);
            break;
        }
        // No format file is larger: an older server hands out any file,
        // however large, until its first NUL.
        bytes += r.reply.size() + (gLastBlock ? 2 : 0);
        if (bytes > kMaxFormatFileBytes) {
            out.error = kFileTooLarge;
            break;
        }
        out.endsLine = gLastBlock;
        if (gLastBlock) {
            out.lines.push_back(pending + r.reply);
            pending.clear();
        } else {
            pending += r.reply;
        }
    }
    channel.close();
    if (!out.error.empty()) return out;
    if (!pending.empty()) out.lines.push_back(pending);
    return out;
}

TStringArray linesOrError(FileBlocks read) {
    if (!read.error.empty()) return errorRow(read.error);
    if (read.lines.size() < 2) read.lines.resize(2);
    return read.lines;
}

FileBlocks readWhole(std::u16string_view fileName) {
    for (int attempt = 0;; ++attempt) {
        TStringArray begin = FileReadBegin(fileName);
        if (begin.empty() || begin[0] == kError) {
            FileBlocks refused;
            refused.error = begin.size() > 1 ? begin[1] : std::u16string(u"No FRB response from the print server.");
            return refused;
        }
        FileBlocks read = readBlocks(begin[0]);
        FileReadFinish(begin[0]);
        // A read begun anew hands the file out from its start again and
        // changes nothing else: a block lost in the answer costs one more
        // read of the file, never a block asked for twice of one read.
        if (read.lostAfterAsking && attempt == 0) continue;
        return read;
    }
}

}  // namespace

TStringArray FileReadData(std::u16string_view handle) { return linesOrError(readBlocks(handle)); }

TStringArray FileReadWhole(std::u16string_view fileName) { return linesOrError(readWhole(fileName)); }

FileBytes FileReadBytes(std::u16string_view fileName) {
    FileBlocks read = readWhole(fileName);
    FileBytes out;
    out.error = read.error;
    if (!out.error.empty()) return out;
    for (size_t i = 0; i < read.lines.size(); ++i) {
        out.bytes += toWire(read.lines[i]);
        if (i + 1 < read.lines.size() || read.endsLine) out.bytes += "\r\n";
    }
    return out;
}

namespace {

// 1-based, inclusive character range of a line; short lines give what is there.
std::u16string chars(const std::u16string &line, size_t from, size_t to) {
    if (from > line.size() || to < from) return {};
    return line.substr(from - 1, std::min(to, line.size()) - from + 1);
}

std::u16string trimmed(std::u16string s) {
    auto blank = [](char16_t c) { return c <= 32; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    return s.substr(i);
}

}  // namespace

TStringArray2D ReadServerLogs(const TStringArray2D &logNames) {
    std::vector<std::u16string> lines;
    std::u16string failure;
    bool failed = false;
    RequestChannel channel;
    if (!channel.open()) {
        failed = true;
        failure = channel.openFailure();
    }
    bool firstRequest = true;
    for (size_t log = 0; log < logNames.size() && !failed; ++log) {
        auto name = cellAt(logNames[log], 0);
        for (int lineNo = 1;; ++lineNo) {
            auto request = makeRequest(u"LFR", {{"LogMonth", name}, {"LineNmbr", fromWire(std::to_string(lineNo))}});
            Result r = channel.exchange(request, messagesFor(u"LFR"), firstRequest);
            firstRequest = false;
            if (!r.ok) {
                failed = true, failure = r.message;
                break;
            }
            std::string reply = toWire(r.reply);
            if (wire::isErrorReply(reply, "055", "Log read beyond end of file")) break;
            if (wire::isErrorReply(reply, "041", "Log index file not found")) break;
            auto err = ReplyErrorText(r.reply);
            if (!err.empty()) {
                failed = true, failure = err;
                break;
            }
            lines.push_back(r.reply);
        }
    }
    channel.close();
    TStringArray2D out;
    if (failed) out.push_back({std::u16string(kError), failure, u"", u"", u""});
    for (const auto &line : lines) {
        std::u16string text = line.size() >= 46 ? fromWire(wire::unescapeText(toWire(
                                                      chars(line, 46, line.size() - 1))))
                                                : u"";
        out.push_back({trimmed(chars(line, 2, 11)),
                       chars(line, 20, 21) + u"/" + chars(line, 23, 24) + u"/" + chars(line, 15, 18),
                       chars(line, 28, 35), trimmed(chars(line, 39, 42)), text});
    }
    if (lines.empty() && !failed) out.push_back({std::u16string(kError), std::u16string(kNoActivity), u"", u"", u""});
    return out;
}

}  // namespace cv::client
