// Product verbs through the client's request layer against the server in
// this process: FindProductCodes, GetProductInfoList, SetProduct(s) and
// DeleteProduct, with the product maintenance right and the activity log.
#include <ctime>

#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "testsupport/print_server_fixture.h"

using namespace cv::server;
using namespace cv::server::testing;
using cv::client::TStringArray;
using cv::client::TStringArray2D;

::testing::Environment *const kLibrary = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

namespace {

// Level 0 users: their own rights strings count.
constexpr const char *kKeeper = "KEEPER";  // product maintenance (position 13) allowed
constexpr const char *kKeeperPassword = "Keep3rPw";
constexpr const char *kShort = "SHORTY";  // a rights string that ends before position 13
constexpr const char *kShortPassword = "Sh0rtyPw";

// A product record of 38 fields as the product editor fills it.
TStringArray product(const std::string &code, const std::string &key, const std::string &description) {
    TStringArray row(38);
    row[0] = u16(code);
    row[1] = u16(key);
    row[2] = u16(description);
    row[3] = u"Modifier";
    row[4] = u"RED BLOOD CELLS|Leukocytes Reduced";
    row[6] = u"Irradiated | \\ twice";
    row[7] = u"A2";
    row[8] = u"Approx ? mL";
    row[9] = u"Default test message";
    row[10] = u"F";
    row[11] = u"V";
    row[12] = u"Volume";
    row[13] = u"100";
    row[14] = u"500";
    row[35] = u"42";
    row[36] = u"D";
    row[37] = u"2";
    return row;
}

class ProductTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        static bool added = false;
        if (!added) {
            std::string keeper(kRightsLength, '1');
            keeper[right::kProductMaintenance - 1] = '0';
            addUser(kKeeper, kKeeperPassword, "0", keeper);
            addUser(kShort, kShortPassword, "0", std::string(right::kProductMaintenance - 1, '0'));
            added = true;
        }
        cv::client::gRemoteIP = u"127.000.000.001";
        cv::client::gRemotePort = u16(std::to_string(port));
    }
    // The client's session as the log-in dialog leaves it.
    void actAs(const std::string &user, const std::string &password) {
        cv::client::gUserID = u16(user);
        cv::client::gUserPassword = u16(password);
        ASSERT_EQ(cv::client::LogInUser(u16(user), u16(password))[0], u"ACK");
    }
};

TEST_F(ProductTest, SetFindReadChangeAndDeleteThroughTheClient) {
    actAs(kKeeper, kKeeperPassword);
    const TStringArray a = product("E0001", "0101AB1CC2D0", "Whole blood"),
                       b = product("E0002", "0101AB1CC2D3", "Red cells"),
                       c = product("F0001", "0202XY1CC2D0", "Plasma");
    EXPECT_EQ(cv::client::SetProduct(a), (TStringArray{u"ACK", u""}));
    EXPECT_EQ(cv::client::SetProducts({b, c}), (TStringArray{u"ACK", u""}));

    // The key is padded with "?" by the client; both codes of the "0101"
    // family come back in code order, and the records read back unchanged,
    // reserved characters included.
    TStringArray2D found = cv::client::FindProductCodes(u"0101");
    ASSERT_EQ(found, (TStringArray2D{{u"E0001", u""}, {u"E0002", u""}}));
    EXPECT_EQ(cv::client::GetProductInfoList(found), (TStringArray2D{a, b}));
    EXPECT_EQ(cv::client::FindProductCodes(u"??????????D3"), (TStringArray2D{{u"E0002", u""}}));
    // Each search starts afresh: the list of the last one is not restarted.
    EXPECT_EQ(cv::client::FindProductCodes(u"0202"), (TStringArray2D{{u"F0001", u""}}));

    TStringArray changed = a;
    changed[2] = u"Whole blood, changed";
    changed[1] = u"9999XX1CC2D0";  // the keys of a stored product stay
    EXPECT_EQ(cv::client::SetProduct(changed)[0], u"ACK");
    TStringArray2D reread = cv::client::GetProductInfoList({{u"E0001"}});
    ASSERT_EQ(reread.size(), 1u);
    EXPECT_EQ(reread[0][2], u"Whole blood, changed");
    EXPECT_EQ(reread[0][1], a[1]);

    EXPECT_EQ(cv::client::DeleteProduct(u"E0002"), (TStringArray{u"ACK", u""}));
    EXPECT_EQ(cv::client::GetProductInfoList({{u"E0002"}})[0][0], u"ERROR");
    EXPECT_EQ(cv::client::GetProductInfoList({{u"E0002"}})[0][1].substr(0, 9), u"ERR(012) ");
    EXPECT_EQ(cv::client::DeleteProduct(u"E0002"),
              (TStringArray{u"ERROR", u"ERR(036) No match on supplied key value"}));
    auto none = cv::client::FindProductCodes(u"7777");
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0][0], u"ERROR");
    EXPECT_EQ(none[0][1].substr(0, 9), u"ERR(036) ");
    EXPECT_EQ(cv::client::DeleteProduct(u"F0001")[0], u"ACK");
    EXPECT_EQ(cv::client::DeleteProduct(u"E0001")[0], u"ACK");
}

TEST_F(ProductTest, MaintenanceNeedsTheRightAndReadingDoesNot) {
    actAs(kKeeper, kKeeperPassword);
    ASSERT_EQ(cv::client::SetProduct(product("E0100", "0303AB1CC2D0", "Kept"))[0], u"ACK");
    const TStringArray notAllowed = {u"ERROR", u"ERR(704) Not allowed"};
    // "@User" (the clerk's level) denies product maintenance; a rights
    // string that stops short of the position denies it too.
    for (auto [user, password] : {std::pair{kClerk, kClerkPassword}, std::pair{kShort, kShortPassword}}) {
        actAs(user, password);
        EXPECT_EQ(cv::client::SetProduct(product("E0101", "0303AB1CC2D0", "New")), notAllowed) << user;
        EXPECT_EQ(cv::client::DeleteProduct(u"E0100"), notAllowed) << user;
        EXPECT_EQ(cv::client::FindProductCodes(u"0303"), (TStringArray2D{{u"E0100", u""}})) << user;
        EXPECT_EQ(cv::client::GetProductInfoList({{u"E0100"}}).at(0).at(2), u"Kept") << user;
    }
    actAs(kKeeper, kKeeperPassword);
    EXPECT_EQ(cv::client::DeleteProduct(u"E0100")[0], u"ACK");
}

TEST_F(ProductTest, BadRecordsAreRefused) {
    actAs(kKeeper, kKeeperPassword);
    // A double quote cannot be stored in a row (the client sends it as it
    // stands); a code of four characters is refused by the library.
    TStringArray quoted = product("E0200", "0404AB1CC2D0", "say \"hi\"");
    EXPECT_EQ(cv::client::SetProduct(quoted), (TStringArray{u"ERROR", u"ERR(702) Bad field value"}));
    EXPECT_EQ(cv::client::SetProduct(product("E020", "0404AB1CC2D0", "Short"))[1].substr(0, 9), u"ERR(011) ");
    TStringArray shortRow = product("E0200", "0404AB1CC2D0", "37 fields");
    shortRow.pop_back();
    EXPECT_EQ(cv::client::SetProduct(shortRow), (TStringArray{u"ERROR", u"ERR(700) Malformed request"}));
    EXPECT_EQ(cv::client::GetProductInfoList({{u"E0200"}})[0][0], u"ERROR");
    EXPECT_EQ(cv::client::DeleteProduct(u"E02")[1].substr(0, 9), u"ERR(011) ");
    // A search key that is not 12 characters long reaches the library
    // only through a client that does not pad it.
    ASSERT_EQ(logIn(kKeeper, kKeeperPassword), "ACK");
    EXPECT_EQ(ask(kKeeper, "FPM,\"0404\"").rfind("ERR,\"035\"", 0), 0u);
}

// Every label's expiry comes from the product life: it is stored as the
// number sent, with or without leading zeros, and anything that is not a
// whole number of at most 11 digits is refused before anything is stored.
TEST_F(ProductTest, ProductLifeIsStoredAsTheNumberSent) {
    actAs(kKeeper, kKeeperPassword);
    const TStringArray badField = {u"ERROR", u"ERR(702) Bad field value"};
    struct Case {
        const char16_t *sent;
        const char16_t *readBack;  // nullptr: refused
    } cases[] = {
        {u"42", u"42"},          {u"00000000042", u"42"}, {u"042", u"42"},   {u"0", u"0"},
        {u"", u"0"},             {u"2147483647", u"2147483647"},
        {u"000000000042", nullptr}, {u"12345678901", nullptr}, {u"x5", nullptr}, {u"000000000x5", nullptr},
        {u"-5", nullptr},        {u"4.5", nullptr},       {u" 42", nullptr},
    };
    for (const Case &c : cases) {
        const std::string what = "ProdLife \"" + bytes(c.sent) + "\"";
        TStringArray row = product("E0300", "0505AB1CC2D0", "Life");
        row[35] = c.sent;
        if (!c.readBack) {
            EXPECT_EQ(cv::client::SetProduct(row), badField) << what;
            EXPECT_EQ(cv::client::GetProductInfoList({{u"E0300"}})[0][0], u"ERROR") << what << ": nothing stored";
            continue;
        }
        ASSERT_EQ(cv::client::SetProduct(row)[0], u"ACK") << what;
        TStringArray2D stored = cv::client::GetProductInfoList({{u"E0300"}});
        ASSERT_EQ(stored.size(), 1u) << what;
        EXPECT_EQ(stored[0][35], c.readBack) << what;
        ASSERT_EQ(cv::client::DeleteProduct(u"E0300")[0], u"ACK") << what;
    }
}

TEST_F(ProductTest, LongSearchResultsEndWithMore) {
    actAs(kKeeper, kKeeperPassword);
    TStringArray2D rows;
    for (int i = 0; i < 600; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "M%04d", i);
        rows.push_back(product(code, "0505AB1CC2D0", "Many"));
    }
    ASSERT_EQ(cv::client::SetProducts(rows)[0], u"ACK");
    TStringArray2D found = cv::client::FindProductCodes(u"0505");
    ASSERT_GT(found.size(), 100u);
    ASSERT_LT(found.size(), 600u) << "one reply holds at most 4,087 bytes";
    EXPECT_EQ(found.back()[0], u">MORE");
    EXPECT_EQ(found[0][0], u"M0000");
    // The product list stops at the mark: one row per code before it.
    found.resize(found.size() - 1 > 3 ? 4 : found.size());
    found.push_back({u">MORE", u""});
    EXPECT_EQ(cv::client::GetProductInfoList(found).size(), 4u);
}

TEST_F(ProductTest, ChangesAreLoggedWithTheFieldsTheActivityKeyNames) {
    actAs(kKeeper, kKeeperPassword);
    ASSERT_EQ(cv::client::SetProduct(product("E0300", "0606AB1CC2D0", "Logged"))[0], u"ACK");
    ASSERT_EQ(cv::client::DeleteProduct(u"E0300")[0], u"ACK");
    char month[8];
    std::time_t now = std::time(nullptr);
    std::strftime(month, sizeof month, "%Y%m", std::localtime(&now));
    actAs(kClerk, kClerkPassword);  // "@User" may read the activity log
    TStringArray2D log = cv::client::ReadServerLogs({{u16(month)}});
    ASSERT_GE(log.size(), 2u);
    ASSERT_NE(log[0][0], u"ERROR") << bytes(log[0].at(1));
    // The clerk's log-in is the last entry.
    ASSERT_GE(log.size(), 3u);
    const TStringArray &set = log[log.size() - 3], &removed = log[log.size() - 2];
    EXPECT_EQ(set[0], u16(kKeeper));
    EXPECT_EQ(set[3], u"042");
    // 36 fields: the record without its test message and print flag.
    std::u16string text = set[4];
    size_t commas = 0;
    for (size_t p = 0; (p = text.find(u", ", p)) != std::u16string::npos; p += 2) ++commas;
    EXPECT_EQ(commas, 35u) << bytes(text);
    EXPECT_EQ(text.find(u"Default test message"), std::u16string::npos);
    EXPECT_EQ(text.rfind(u"E0300, 0606AB1CC2D0, Logged, ", 0), 0u) << bytes(text);
    EXPECT_EQ(removed[3], u"043");
    EXPECT_EQ(removed[4], u"E0300");
}

}  // namespace
