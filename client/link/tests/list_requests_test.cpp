// The loops of the list reads and multi-row changes against a scripted
// server: one connection per call, the end markers, the error rows.
#include "client/link/list_requests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "client/link/requests.h"
#include "common/set_format.h"
#include "testsupport/scripted_server.h"
#include "testsupport/wait.h"

namespace cv::client {
namespace {

using test::ScriptedServer;
using Reply = ScriptedServer::Reply;

// Each cell is shown as [cell] after toWire, so an empty cell shows as [] and a row of two empty
// cells as "[][]".
std::string show(const TStringArray &a) {
    std::string out;
    for (const auto &c : a) out += "[" + toWire(c) + "]";
    return out;
}
// Rows are joined by a newline, with none before the first row.
std::string show(const TStringArray2D &t) {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) out += (i ? "\n" : "") + show(t[i]);
    return out;
}

// The reply the scripted table gives past its last row. The loops take it as the end of the read,
// so an empty table gives "[][]" and no error row.
const std::string kEnd = "ERR,\"211\",\"ISAM - Read past end of file\"";

// A table as the library walks it: rows in key order on column 0; "RGE"
// gives the first row whose key is >= the key, "RNX" the row after that one.
Reply tableReply(const std::vector<std::vector<std::string>> &rows, const std::string &request) {
    // A request that does not parse, or any verb other than RGE or RNX, is answered with an error,
    // so a test fails visibly if the loop sends anything else.
    wire::RequestText r;
    if (!wire::parseRequestText(request, &r)) return {"ERR,\"700\",\"Malformed request\""};
    if (r.verb != "RGE" && r.verb != "RNX") return {"ERR,\"701\",\"Unknown verb\""};
    // The key is the first item of the third field after unescaping. For example, "b\|x" gives
    // "b|x", which is then compared byte-wise with column 0.
    std::string key = wire::splitEscapedList(r.fields[2])[0];
    size_t i = 0;
    while (i < rows.size() && rows[i][0] < key) ++i;
    // RNX takes the row after the first row whose key is >= the key. With duplicate keys "k", that
    // is always the second "k", which is what the equal-keys test relies on.
    if (r.verb == "RNX") ++i;
    if (i >= rows.size()) return {kEnd};
    // The row's width is passed as a string, the name is fixed as "names", and the cells are the
    // row as given.
    return {wire::recordReply(std::to_string(rows[i].size()), "names", rows[i])};
}

class LinkListRequests : public ::testing::Test {
protected:
    // The timeout is a global, so TearDown sets it back to 20000 for whatever runs later.
    void SetUp() override {
        server_.useFromClient();
        gReplyTimeoutMs = cv::test::kGenerousWaitMs;  // the server here answers
    }
    void TearDown() override { gReplyTimeoutMs = 20000; }
    // The rows are captured by value, so the handler keeps its own copy after serveTable returns.
    void serveTable(std::vector<std::vector<std::string>> rows) {
        server_.setHandler([rows](const ScriptedServer::Request &q) { return tableReply(rows, q.text); });
    }
    ScriptedServer server_;
};

TEST_F(LinkListRequests, GetTableRowsOfAnEmptyTable) {
    serveTable({});
    // An empty table costs one RGE and gives a single row of two empty cells.
    EXPECT_EQ(show(GetTableRows(u"T", {u"K"}, {u"0"}, {0})), "[][]");
    EXPECT_EQ(server_.texts(), (std::vector<std::string>{"RGE,\"T\",\"K\",\"0\""}));
}

TEST_F(LinkListRequests, GetTableRowsWalksTheTableOnOneConnection) {
    // The expected rows show that shorter rows are padded with empty cells to the width of the
    // widest. Each RNX carries the key just read, with its "|" escaped by a backslash.
    serveTable({{"a", "1"}, {"b|x", "2"}, {"c", "3", "extra"}});
    EXPECT_EQ(show(GetTableRows(u"T", {u"K"}, {u"0"}, {0})), "[a][1][]\n[b|x][2][]\n[c][3][extra]");
    EXPECT_EQ(server_.texts(),
              (std::vector<std::string>{"RGE,\"T\",\"K\",\"0\"", "RNX,\"T\",\"K\",\"a\"",
                                        "RNX,\"T\",\"K\",\"b\\|x\"", "RNX,\"T\",\"K\",\"c\""}));
    EXPECT_EQ(server_.connections(), 1);
}

TEST_F(LinkListRequests, GetTableRowsStopsOnEqualKeysInsteadOfLooping) {
    // A first index that allows duplicates: "the row after the first >= k" is
    // the same row every time.
    serveTable({{"a", "1"}, {"k", "2"}, {"k", "3"}, {"k", "4"}, {"z", "5"}});
    // With duplicate keys the walk would repeat forever. The result puts an explaining error row
    // first, then the rows read, and stays under six requests.
    auto rows = GetTableRows(u"T", {u"K"}, {u"0"}, {0});
    EXPECT_EQ(show(rows), "[ERROR][Table read stopped: the table's first index holds equal keys.]\n"
                          "[a][1]\n[k][2]\n[k][3]");
    EXPECT_LT(server_.texts().size(), 6u);
}

TEST_F(LinkListRequests, GetTableRowsErrorGoesInFrontOfTheRowsRead) {
    // The rows read are kept after the error row, and "[a][]" is widened to its two cells. When
    // the first read fails, the error row is all there is.
    server_.script({wire::recordReply("1", "K", {"a"}), "ERR,\"171\",\"ISAM - Invalid table handle\""});
    EXPECT_EQ(show(GetTableRows(u"T", {u"K"}, {u"0"}, {0})),
              "[ERROR][ERR(171) ISAM - Invalid table handle]\n[a][]");
    server_.script({"ERR,\"171\",\"ISAM - Invalid table handle\""});
    EXPECT_EQ(show(GetTableRows(u"T", {u"K"}, {u"0"}, {0})), "[ERROR][ERR(171) ISAM - Invalid table handle]");
}

TEST_F(LinkListRequests, RnxGetsNoRelogin) {
    // An 824 on an RNX is reported as it is: only two requests go out, with no log-in and no
    // retry.
    server_.script({wire::recordReply("1", "K", {"a"}), "ERR,\"824\",\"User not logged in\""});
    EXPECT_EQ(show(GetTableRows(u"T", {u"K"}, {u"0"}, {0})),
              "[ERROR][ERR(824) User not logged in]\n[a][]");
    EXPECT_EQ(server_.texts().size(), 2u);
}

TEST_F(LinkListRequests, GetTableRowRange) {
    serveTable({{"a"}, {"b"}, {"c"}, {"d"}});
    // The range "b" to "c" asks RGE "b", then RNX after "b" and after "c". The row after "c" is
    // "d", which lies above the high key and ends the read. A table whose first row lies beyond
    // the range, or an empty one, gives "[][]".
    EXPECT_EQ(show(GetTableRowRange(u"T", u"K", u"b", u"c", 0)), "[b]\n[c]");
    EXPECT_EQ(server_.texts(), (std::vector<std::string>{"RGE,\"T\",\"K\",\"b\"", "RNX,\"T\",\"K\",\"b\"",
                                                         "RNX,\"T\",\"K\",\"c\""}));
    serveTable({{"x"}});
    EXPECT_EQ(show(GetTableRowRange(u"T", u"K", u"b", u"c", 0)), "[][]");  // first row beyond
    serveTable({});
    EXPECT_EQ(show(GetTableRowRange(u"T", u"K", u"b", u"c", 0)), "[][]");
}

TEST_F(LinkListRequests, GetAltPCodeList) {
    serveTable({{"E0001", "Red cells"}, {"E0002", "Plasma"}});
    // The table, the key column and the start key "0" are fixed by GetAltPCodeList. Only the key
    // cells come back filled.
    EXPECT_EQ(show(GetAltPCodeList()), "[E0001][]\n[E0002][]");
    EXPECT_EQ(server_.texts()[0], "RGE,\"AltPCode\",\"ICCBBAProdCode\",\"0\"");
    EXPECT_EQ(server_.texts()[1], "RNX,\"AltPCode\",\"ICCBBAProdCode\",\"E0001\"");
}

TEST_F(LinkListRequests, AddTableRowsReportsAnyRefusedRow) {
    // Each row is one RAD on one connection, and a refusal does not stop the rows after it: the
    // third RAD is still sent. Column names and values are joined by "|", and a "|" inside a value
    // is escaped.
    server_.script({"ACK", "ERR,\"205\",\"ISAM - Duplicate key\"", "ACK"});
    EXPECT_EQ(show(AddTableRows(u"T", {u"K", u"V"}, {{u"1", u"a"}, {u"2", u"b|c"}, {u"3", u"c"}})),
              "[ERROR][ERR(205) ISAM - Duplicate key]");
    EXPECT_EQ(server_.texts(), (std::vector<std::string>{"RAD,\"T\",\"K|V\",\"1|a\"",
                                                         "RAD,\"T\",\"K|V\",\"2|b\\|c\"",
                                                         "RAD,\"T\",\"K|V\",\"3|c\""}));
    EXPECT_EQ(server_.connections(), 1);
    server_.script({"ACK", "DONE"});
    // When no row is refused, the result is the last reply. An empty row list gives "[][]".
    EXPECT_EQ(show(AddTableRows(u"T", {u"K"}, {{u"1"}, {u"2"}})), "[DONE][]");
    EXPECT_EQ(show(AddTableRows(u"T", {u"K"}, {})), "[][]");
}

TEST_F(LinkListRequests, DeleteTableRowsReportsAnyRefusedRow) {
    // Each row is one RDE by its key. An empty scripted reply makes the server hang up, and the
    // error names the request that went unanswered.
    server_.script({"ERR,\"211\",\"ISAM - Read past end of file\"", "ACK"});
    EXPECT_EQ(show(DeleteTableRows(u"T", {u"K"}, {{u"1"}, {u"2"}})),
              "[ERROR][ERR(211) ISAM - Read past end of file]");
    server_.script({"ACK", ""});  // the server hangs up on the second row
    EXPECT_EQ(show(DeleteTableRows(u"T", {u"K"}, {{u"1"}, {u"2"}})),
              "[ERROR][No RDE response from the print server.]");
}

TEST_F(LinkListRequests, ReplaceTableRowsReadsDeletesAndAdds) {
    // The old rows are first read with RGE and RNX, then deleted one by one by key. Only then are
    // the new rows added.
    server_.setHandler([](const ScriptedServer::Request &q) {
        if (q.text.starts_with("RGE") || q.text.starts_with("RNX"))
            return tableReply({{"1", "a"}, {"2", "b"}}, q.text);
        return Reply{"ACK"};
    });
    EXPECT_EQ(show(ReplaceTableRows(u"T", {u"K", u"V"}, {0}, {{u"7", u"x"}})), "[ACK][]");
    EXPECT_EQ(server_.texts(),
              (std::vector<std::string>{"RGE,\"T\",\"K\",\"0\"", "RNX,\"T\",\"K\",\"1\"", "RNX,\"T\",\"K\",\"2\"",
                                        "RDE,\"T\",\"K\",\"1\"", "RDE,\"T\",\"K\",\"2\"",
                                        "RAD,\"T\",\"K|V\",\"7|x\""}));
}

TEST_F(LinkListRequests, ReplaceTableRowsStopsWhenTheOldRowsStay) {
    // If a delete is refused, the error is returned and no RAD follows, so the new rows are never
    // added next to old rows that stayed.
    server_.setHandler([](const ScriptedServer::Request &q) {
        if (q.text.starts_with("RGE") || q.text.starts_with("RNX"))
            return tableReply({{"1", "a"}}, q.text);
        if (q.text.starts_with("RDE")) return Reply{"ERR,\"160\",\"Row locked\""};
        return Reply{"ACK"};
    });
    EXPECT_EQ(show(ReplaceTableRows(u"T", {u"K", u"V"}, {0}, {{u"7", u"x"}})),
              "[ERROR][ERR(160) Row locked]");
    for (const auto &t : server_.texts()) EXPECT_FALSE(t.starts_with("RAD")) << t;
}

TEST_F(LinkListRequests, ReplaceWholeTableFillsTheSideTableThenPutsItInPlace) {
    // The expected requests: drop _SyncCopy, make it from the definition with the table name
    // swapped for _SyncCopy, add each row to it, then TRP with the table's name and the row count.
    const std::string drop = "TRM,\"_SyncCopy\"", make = "TCR,\"_SyncCopy\",\"_SyncCopy:|K,C,8,|V,C,4;|KIdx: K;\"";
    const std::string add1 = "RAD,\"_SyncCopy\",\"K|V\",\"1|a\"", add2 = "RAD,\"_SyncCopy\",\"K|V\",\"2|b\"";
    const std::string refused = "ERR,\"180\",\"ISAM - Duplicate index key\"";
    struct Case {
        const char *what;
        TStringArray2D rows;
        std::vector<std::string> replies, sent;
        std::string result;
    } cases[] = {
        {"two rows", {{u"1", u"a"}, {u"2", u"b"}}, {"ACK", "ACK", "ACK", "ACK", "ACK"},
         {drop, make, add1, add2, "TRP,\"Facility\",\"2\""}, "[ACK][]"},
        {"the read of an empty table", {{u"", u""}}, {"ACK", "ACK", "ACK"}, {drop, make, "TRP,\"Facility\",\"0\""},
         "[ACK][]"},
        {"a refused row stops before the table is touched", {{u"1", u"a"}, {u"2", u"b"}}, {"ACK", "ACK", refused},
         {drop, make, add1}, "[ERROR][ERR(180) ISAM - Duplicate index key]"},
        {"a side table that cannot be made", {{u"1", u"a"}}, {"ACK", "ERR,\"704\",\"Not allowed\""}, {drop, make},
         "[ERROR][ERR(704) Not allowed]"},
        {"the server refuses the replacement", {{u"1", u"a"}}, {"ACK", "ACK", "ACK", "ERR,\"217\",\"Table copy incomplete\""},
         {drop, make, add1, "TRP,\"Facility\",\"1\""}, "[ERROR][ERR(217) Table copy incomplete]"},
        {"the server hangs up", {{u"1", u"a"}}, {"ACK", ""}, {drop, make},
         "[ERROR][No TCR response from the print server.]"},
    };
    // The requests sent since the count before.
    auto sentSince = [&](size_t before) {
        // The cast turns the size_t count into a signed offset for the iterator.
        auto t = server_.texts();
        return std::vector<std::string>(t.begin() + static_cast<long>(before), t.end());
    };
    for (const Case &c : cases) {
        // The server keeps every request across cases, so each case counts only from its own
        // start.
        const size_t before = server_.texts().size();
        server_.script(c.replies);
        EXPECT_EQ(show(ReplaceWholeTable(u"Facility", u"\"Facility:|K,C,8,|V,C,4;|KIdx: K;\"", {u"K", u"V"}, c.rows)),
                  c.result)
            << c.what;
        EXPECT_EQ(sentSince(before), c.sent) << c.what;
    }
    const size_t before = server_.texts().size();
    // A definition that is an error text is turned down before anything is sent.
    EXPECT_EQ(show(ReplaceWholeTable(u"Facility", u"ERR(221) Table definition not found", {u"K"}, {{u"1"}})),
              "[ERROR][The table definition of Facility is not usable.]");
    EXPECT_TRUE(sentSince(before).empty());
}

// A server at its connection caps answers with its refusal in place of the
// greeting: every request of one connection says so rather than that the
// connection failed, and sends nothing.
TEST_F(LinkListRequests, ARefusedConnectionSaysWhy) {
    // The frameReply result is dereferenced as the raw greeting bytes.
    server_.greeting = *wire::frameReply("ERR,\"706\",\"Server busy\"", "ab");
    const struct {
        const char *what;
        // A plain function pointer is enough, since lambdas that capture nothing convert to it.
        std::string (*call)();
    } cases[] = {
        {"GetTableRows", [] { return show(GetTableRows(u"T", {u"K"}, {u"0"}, {0})); }},
        {"AddTableRows", [] { return show(AddTableRows(u"T", {u"K"}, {{u"1"}})); }},
        {"ReplaceWholeTable",
         [] { return show(ReplaceWholeTable(u"T", u"\"T:|K,C,8;|KIdx: K;\"", {u"K"}, {{u"1"}})); }},
        {"SetProducts", [] { return show(SetProducts({TStringArray(38, u"c")})); }},
    };
    // Each call gives the refusal from the greeting as its error row.
    for (const auto &c : cases) EXPECT_EQ(c.call(), "[ERROR][ERR(706) Server busy]") << c.what;
    // Each call is refused before any request is sent.
    EXPECT_TRUE(server_.texts().empty());
}

TEST_F(LinkListRequests, SetProductsSendsEveryCellWhole) {
    // 38 cells, each distinct, so that a cell dropped or moved would show in the parsed fields.
    TStringArray row(38);
    for (size_t i = 0; i < row.size(); ++i) row[i] = fromWire("c" + std::to_string(i));
    row[33] = u"12345";  // the sixth volume group's low range
    server_.script({"ACK", "ACK"});
    // Each row is one SPD request whose fields are the row's cells in order.
    EXPECT_EQ(show(SetProducts({row, row})), "[ACK][]");
    auto texts = server_.texts();
    ASSERT_EQ(texts.size(), 2u);
    wire::RequestText parsed;
    ASSERT_TRUE(wire::parseRequestText(texts[0], &parsed));
    EXPECT_EQ(parsed.verb, "SPD");
    ASSERT_EQ(parsed.fields.size(), 38u);
    EXPECT_EQ(parsed.fields[33], "12345");
    EXPECT_EQ(parsed.fields[37], "c37");
    server_.script({"ERR,\"702\",\"Bad field value\""});
    EXPECT_EQ(show(SetProducts({row, row})), "[ERROR][ERR(702) Bad field value]");
    // Two requests from the earlier call plus one: the refused first row stops the second.
    EXPECT_EQ(server_.texts().size(), 3u);  // the first refusal stops
}

TEST_F(LinkListRequests, GetFileDateTimesMarksMissingStamps) {
    // One GDT per name, in order. A 224 marks that name "NA" and the list goes on, while an empty
    // name list gives "[][]".
    server_.script({"20240101120000000", "ERR,\"224\",\"No date/time stamp\"", "20240202120000000"});
    EXPECT_EQ(show(GetFileDateTimes(u"Data", {{u"A"}, {u"B"}, {u"C"}})),
              "[A][20240101120000000]\n[B][NA]\n[C][20240202120000000]");
    EXPECT_EQ(server_.texts()[1], "GDT,\"Data\",\"B\"");
    EXPECT_EQ(show(GetFileDateTimes(u"Data", {})), "[][]");
    server_.script({"ERR,\"228\",\"File open failed\""});
    // Any other error ends the list with just the error row.
    EXPECT_EQ(show(GetFileDateTimes(u"Data", {{u"A"}, {u"B"}})), "[ERROR][ERR(228) File open failed]");
    // A stamp its server could not read as one ends the list, unless asked
    // to pass such stamps: then it is marked and the list goes on.
    const std::vector<std::string> unusable = {"ERR,\"225\",\"Open dte file failed\"",
                                               "ERR,\"227\",\"Read of dte file failed\"", "20240202120000000"};
    server_.script(unusable);
    EXPECT_EQ(show(GetFileDateTimes(u"Format", {{u"A"}, {u"B"}, {u"C"}})), "[ERROR][ERR(225) Open dte file failed]");
    server_.script(unusable);
    EXPECT_EQ(show(GetFileDateTimes(u"Format", {{u"A"}, {u"B"}, {u"C"}}, true)),
              "[A][UNUSABLE]\n[B][UNUSABLE]\n[C][20240202120000000]");
}

TEST_F(LinkListRequests, GetPortListReadsAll64PortsInOrder) {
    server_.setHandler([](const ScriptedServer::Request &q) {
        // The port cell "desk|left" comes back with its "|" kept as part of the cell.
        if (q.text == "GPT,\"1\"") return Reply{wire::dataReply({"1", "COM1", "desk|left", "3", "9600", "0", "1"}, true)};
        if (q.text == "GPT,\"5\"")
            return Reply{wire::dataReply({"5", "192.168.1.10", "lab", "4", "", "0", "2"}, true)};
        return Reply{"ERR,\"071\",\"Port not defined\""};
    });
    auto ports = GetPortList();
    // Ports answering 071 are left out, and the others keep their order.
    EXPECT_EQ(show(ports), "[1][COM1][desk|left][3][9600][0][1]\n[5][192.168.1.10][lab][4][][0][2]");
    EXPECT_EQ(ports[0][kPortColPrinter], u"3");
    EXPECT_EQ(ports[0][kPortColBaudRate], u"9600");
    auto texts = server_.texts();
    // Ports 1 to 64 are each asked once, all on one connection.
    ASSERT_EQ(texts.size(), 64u);
    EXPECT_EQ(texts[63], "GPT,\"64\"");
    EXPECT_EQ(server_.connections(), 1);
}

TEST_F(LinkListRequests, GetPortOffsetListAndErrors) {
    server_.setHandler([](const ScriptedServer::Request &q) {
        if (q.text == "GXY,\"2\"") return Reply{wire::dataReply({"2", "1.5", "-0.25"}, true)};
        if (q.text == "GXY,\"3\"") return Reply{"ERR,\"144\",\"Mutex wait failed\""};
        return Reply{"ERR,\"071\",\"Port not defined\""};
    });
    // The 144 error row goes first and is padded to the width of the data rows. Ports answering
    // 071 are left out, and when all answer 071 the result is "[][]".
    EXPECT_EQ(show(GetPortOffsetList()), "[ERROR][ERR(144) Mutex wait failed][]\n[2][1.5][-0.25]");
    server_.setHandler([](const ScriptedServer::Request &) { return Reply{"ERR,\"071\",\"Port not defined\""}; });
    EXPECT_EQ(show(GetPortOffsetList()), "[][]");
}

TEST_F(LinkListRequests, GetProductInfoListStopsAtMore) {
    server_.setHandler([](const ScriptedServer::Request &q) {
        // substr(5, 5) skips the three-letter verb, the comma and the opening quote, so the
        // reply's first cell repeats the five-character code that was asked for.
        return Reply{wire::dataReply({q.text.substr(5, 5), "a\\b", "x"}, false)};
    });
    // The list stops at the ">MORE" entry, so E0003 is never asked for, and the backslash in "a\b"
    // comes back unchanged.
    EXPECT_EQ(show(GetProductInfoList({{u"E0001", u""}, {u"E0002", u""}, {u">MORE", u""}, {u"E0003", u""}})),
              "[E0001][a\\b][x]\n[E0002][a\\b][x]");
    EXPECT_EQ(server_.texts().size(), 2u);
}

TEST_F(LinkListRequests, GetUserListUntilTheLastRecord) {
    server_.setHandler([](const ScriptedServer::Request &q) {
        // Records are read as UFR "1", "2" and so on until the first error. That error ends the
        // list and is not shown.
        if (q.text == "UFR,\"1\"") return Reply{wire::dataReply({"1", "ADMIN", "", "O|Neil"}, true)};
        if (q.text == "UFR,\"2\"") return Reply{wire::dataReply({"2", "JDOE", "", "Doe"}, true)};
        return Reply{"ERR,\"137\",\"User record read failed\""};
    });
    EXPECT_EQ(show(GetUserList()), "[1][ADMIN][][O|Neil]\n[2][JDOE][][Doe]");
    EXPECT_EQ(server_.texts().size(), 3u);
}

TEST_F(LinkListRequests, FileReadDataJoinsPiecesIntoLines) {
    // Pieces are joined until one ends with ETX, which closes a line. The 155 reply ends the read.
    server_.script({"ab", "cd\x03", "ef\x03", "ERR,\"155\",\"FR end of file\""});
    EXPECT_EQ(show(FileReadData(u"17")), "[abcd][ef]");
    EXPECT_EQ(server_.texts()[0], "FRD,\"17\"");
    EXPECT_EQ(server_.connections(), 1);
    server_.script({"only\x03", "ERR,\"155\",\"FR end of file\""});
    EXPECT_EQ(show(FileReadData(u"17")), "[only][]");
    // A last piece without ETX still comes back as the last line.
    server_.script({"l1\x03", "l2\x03", "tail", "ERR,\"155\",\"FR end of file\""});
    EXPECT_EQ(show(FileReadData(u"17")), "[l1][l2][tail]");
    // An error in the middle of the read drops the lines already read, and only the error row is
    // returned.
    server_.script({"l1\x03", "ERR,\"159\",\"FR handle expired\""});
    EXPECT_EQ(show(FileReadData(u"17")), "[ERROR][ERR(159) FR handle expired]");
    server_.script({"l1\x03", ""});
    EXPECT_EQ(show(FileReadData(u"17")), "[ERROR][No FRD response from the print server.]");
}

// A whole file as its bytes: the blocks' lines joined by CR LF, the last one
// ended so only where its block ended a line.  An older server hands out a
// file of any size: the read stops past the 4 MiB no format file exceeds.
TEST_F(LinkListRequests, FileReadBytesGivesTheFilesBytesOrWhyNot) {
    const std::string end = "ERR,\"155\",\"FR end of file\"";
    const struct {
        const char *what;
        std::vector<std::string> blocks;  // empty: 4,000 bytes of a line, for ever
        std::string bytes, error;
    } cases[] = {
        {"a last line without its line end", {"^XA\x03", "^F", "Dx\x03", "^XZ", end}, "^XA\r\n^FDx\r\n^XZ", ""},
        {"empty lines at the end", {"^XA\x03", "\x03", "\x03", end}, "^XA\r\n\r\n\r\n", ""},
        {"an empty file", {end}, "", ""},
        {"refused by the server", {"ERR,\"231\",\"FR file holds NUL, ETX or lone CR/LF\""}, "",
         "ERR(231) FR file holds NUL, ETX or lone CR/LF"},
        {"past 4 MiB", {}, "", toWire(kFileTooLarge)},
        // Lines in the words of the server's answers end no read and ask for
        // no log-in: a block that ends its line holds ETX, and the server
        // sends the first byte of any other piece beginning "ERR" alone.
        {"a line as the end of the file reads", {"^XA\x03", end + "\x03", "^XZ\x03", end},
         "^XA\r\n" + end + "\r\n^XZ\r\n", ""},
        {"a line as the log-in's refusal reads",
         {"ERR,\"824\",\"User not logged in\"\x03", "E", "RR,\"231\",\"x\"", end},
         "ERR,\"824\",\"User not logged in\"\r\nERR,\"231\",\"x\"", ""},
    };
    for (const auto &c : cases) {
        size_t next = 0, blocksAsked = 0;
        server_.setHandler([&](const ScriptedServer::Request &q) {
            // rfind with a start of 0 is a prefix test. FRB gets a handle and a stamp, FRF gets
            // ACK, and every other request counts as a block request.
            if (q.text.rfind("FRB,", 0) == 0) return Reply{"\"17\",\"20260101000000\""};
            if (q.text.rfind("FRF,", 0) == 0) return Reply{"ACK"};
            ++blocksAsked;
            // An empty block list stands for a file that never ends: every block request gets 4000
            // bytes of "x".
            if (c.blocks.empty()) return Reply{std::string(4000, 'x')};
            // Once the script runs out, the last entry, the end of the file, is repeated for any
            // further request.
            return Reply{c.blocks[std::min(next++, c.blocks.size() - 1)]};
        });
        const FileBytes got = FileReadBytes(u"format\\WB1.fmt");
        EXPECT_EQ(got.bytes, c.bytes) << c.what;
        EXPECT_EQ(toWire(got.error), c.error) << c.what;
        if (c.blocks.empty()) {
            // The read asks for one more block than the number of whole 4000-byte blocks within
            // kMaxFormatFileBytes, and then stops with kFileTooLarge.
            EXPECT_EQ(blocksAsked, kMaxFormatFileBytes / 4000 + 1) << c.what;
        }
    }
}

TEST_F(LinkListRequests, FileReadDataLogsInAgainPerBlock) {
    const std::string notIn = "ERR,\"824\",\"User not logged in\"";
    // Each 824 is followed by a log-in answered ACK and a retry of the same block, for the second
    // block as well as the first.
    server_.script({notIn, "ACK", "ab\x03", notIn, "ACK", "cd\x03", "ERR,\"155\",\"FR end of file\""});
    EXPECT_EQ(show(FileReadData(u"17")), "[ab][cd]");
}

// The user is padded to 10 characters and the code to 4, as fixed-width server columns; the
// expected results show the padding trimmed away.
std::string logLine(const std::string &user, const std::string &date, const std::string &time,
                    const std::string &code, const std::string &text) {
    std::string u = user;
    u.resize(10, ' ');
    std::string c = code;
    c.resize(4, ' ');
    return wire::dataReply({u, date, time, c, text}, false);
}

TEST_F(LinkListRequests, ReadServerLogsSplitsLinesIntoColumns) {
    std::string line1 = logLine("ADMIN", "2024-02-15", "13:45:12", "LGI", "Logged in");
    std::string line2 = logLine("JDOE", "2024-02-16", "08:00:00", "PRT", "Printed \\\"x\\\"");
    server_.script({"ERR,\"041\",\"Log index file not found\"", line1, line2,
                    "ERR,\"055\",\"Log read beyond end of file\""});
    // Dates come back as mm/dd/yyyy, and escaped quotes in the text are unescaped.
    EXPECT_EQ(show(ReadServerLogs({{u"2024-01"}, {u"2024-02"}})),
              "[ADMIN][02/15/2024][13:45:12][LGI][Logged in]\n"
              "[JDOE][02/16/2024][08:00:00][PRT][Printed \"x\"]");
    EXPECT_EQ(server_.texts(), (std::vector<std::string>{"LFR,\"2024-01\",\"1\"", "LFR,\"2024-02\",\"1\"",
                                                         "LFR,\"2024-02\",\"2\"", "LFR,\"2024-02\",\"3\""}));
}

TEST_F(LinkListRequests, ReadServerLogsWithoutEntries) {
    server_.script({"ERR,\"055\",\"Log read beyond end of file\"", "ERR,\"041\",\"Log index file not found\""});
    // When no month has entries, a fixed message comes back in a row padded to the five log
    // columns.
    EXPECT_EQ(show(ReadServerLogs({{u"2024-01"}, {u"2024-02"}})),
              "[ERROR][No activity exists within the selected date range.][][][]");
}

TEST_F(LinkListRequests, ReadServerLogsLogsInAgainOnlyForTheFirstRequest) {
    const std::string notIn = "ERR,\"824\",\"User not logged in\"";
    std::string line = logLine("ADMIN", "2024-02-15", "13:45:12", "LGI", "in");
    // The first 824 is followed by a log-in and a retry. The second, on the next record, is not
    // retried: the error row goes first, and four requests are sent in all.
    server_.script({notIn, "ACK", line, notIn});
    EXPECT_EQ(show(ReadServerLogs({{u"2024-02"}})),
              "[ERROR][ERR(824) User not logged in][][][]\n[ADMIN][02/15/2024][13:45:12][LGI][in]");
    EXPECT_EQ(server_.texts().size(), 4u);
}

TEST_F(LinkListRequests, LoopsReportTheConnection) {
    // With gRemotePort set to "1", each loop's connection fails, and every loop reports that as a
    // single error row.
    gRemotePort = u"1";
    EXPECT_EQ(show(GetPortList()), "[ERROR][Connection to Corvanta Print Server failed.]");
    EXPECT_EQ(show(AddTableRows(u"T", {u"K"}, {{u"1"}})), "[ERROR][Connection to Corvanta Print Server failed.]");
    EXPECT_EQ(show(FileReadData(u"1")), "[ERROR][Connection to Corvanta Print Server failed.]");
}

}  // namespace
}  // namespace cv::client
