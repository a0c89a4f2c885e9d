// What the main window reads again after facility and licence maintenance.
#include <gtest/gtest.h>

#include "client/main/menu_refresh.h"
#include "protocol/wire.h"
#include "testsupport/scripted_server.h"

namespace cv::client {
namespace {

using test::ScriptedServer;

// Answers "RGE"/"RNX" with rows in turn, then the end of the table.
ScriptedServer::Reply walk(const std::vector<std::vector<std::string>> &rows, const ScriptedServer::Request &r,
                           size_t *next) {
    // "RGE" resets the cursor to row 0, so each table read starts from the top; every reply
    // advances it. Past the last row the reply is error 211.
    if (r.text.starts_with("RGE")) *next = 0;
    if (*next >= rows.size()) return {"ERR,\"211\",\"ISAM - Read past end of file\""};
    const auto &row = rows[(*next)++];
    return {wire::recordReply(std::to_string(row.size()), "names", row)};
}

// Row "w0002" comes before "W0002", yet code W0002 gets "Upper", so the match is case-sensitive.
// An unknown code or an empty one leaves the row "kept".
TEST(MenuRefreshTest, TheProcessingFacilityIsCopiedAgainByItsExactCode) {
    const std::vector<std::vector<std::string>> rows = {
        {"W0001", "Renamed", "Town"}, {"w0002", "Lower", "Town"}, {"W0002", "Upper", "Town"}};
    struct Case {
        std::u16string code;
        TStringArray expected;
    } cases[] = {
        {u"W0001", {u"W0001", u"Renamed", u"Town"}},
        {u"W0002", {u"W0002", u"Upper", u"Town"}},
        {u"W0009", {u"kept"}},
        {u"", {u"kept"}},
    };
    // A new server for each case, so the cursor and the recorded requests start empty.
    for (const Case &c : cases) {
        ScriptedServer server;
        server.useFromClient();
        size_t next = 0;
        server.setHandler([&](const ScriptedServer::Request &r) { return walk(rows, r, &next); });
        LabelState label;
        SessionData session;
        label.gProcFacCode = c.code;
        label.gProcFacRow = {u"kept"};
        refreshAfterMenuDialog(MenuAfter::kFacility, label, session);
        EXPECT_EQ(label.gProcFacRow, c.expected) << std::string(c.code.begin(), c.code.end());
    }
}

// kNothing sends no request at all. kLicences reads the "License" table from its start by key
// "FacWrldCode|ProdCode".
TEST(MenuRefreshTest, TheLicenceRowsAreReadAgainAndOtherWindowsReadNothing) {
    ScriptedServer server;
    server.useFromClient();
    size_t next = 0;
    server.setHandler([&](const ScriptedServer::Request &r) { return walk({{"W1234", "E0001"}}, r, &next); });
    LabelState label;
    SessionData session;
    refreshAfterMenuDialog(MenuAfter::kNothing, label, session);
    EXPECT_TRUE(server.texts().empty());
    refreshAfterMenuDialog(MenuAfter::kLicences, label, session);
    EXPECT_EQ(session.gLicenseRows, (TStringArray2D{{u"W1234", u"E0001"}}));
    ASSERT_FALSE(server.texts().empty());
    EXPECT_TRUE(server.texts()[0].starts_with("RGE,\"License\",\"FacWrldCode|ProdCode\",\"00|00\""))
        << server.texts()[0];
}

}  // namespace
}  // namespace cv::client
