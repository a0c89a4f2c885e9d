#include "client/link/login_rules.h"

#include <gtest/gtest.h>

namespace cv::client {
namespace {

TEST(LoginRules, DigitEditsKeepDigitsOnly) {
    bool removed = false;
    EXPECT_EQ(digitsOnly(u"1a2", &removed), u"12");
    EXPECT_TRUE(removed);
    EXPECT_EQ(digitsOnly(u"255", &removed), u"255");
    EXPECT_FALSE(removed);
}

TEST(LoginRules, AddressesArePaddedToThreeDigitsAnOctet) {
    EXPECT_EQ(composeAddress({u"127", u"0", u"0", u"1"}), u"127.000.000.001");
    EXPECT_EQ(padLeft(u"515", 5), u"00515");
    // The port is stored with five digits and shown as the number typed.
    const struct {
        std::u16string stored, shown;
    } ports[] = {{u"07412", u"7412"}, {u"06001", u"6001"}, {u"65535", u"65535"}, {u"00080", u"80"},
                 {u"7412", u"7412"}, {u"", u""}, {u"00000", u"0"}};
    for (const auto &p : ports) EXPECT_EQ(portShown(p.stored), p.shown);
    auto parts = splitAddress(u"192.168.001.020");
    EXPECT_EQ(parts[0], u"192");
    EXPECT_EQ(parts[3], u"020");
    EXPECT_EQ(splitAddress(u"")[0], u"");
    const struct {
        std::u16string stored, shown;
    } addresses[] = {{u"127.000.000.001", u"127.0.0.1"}, {u"010.000.100.020", u"10.0.100.20"},
                     {u"192.168.1.2", u"192.168.1.2"}, {u"", u""}};
    for (const auto &a : addresses) EXPECT_EQ(shownAddress(a.stored), a.shown);
}

// Local mode is offered for this machine's own print server only: a
// loop-back or own address on this machine's port.  Another port on the
// same machine is a remote server (a central server beside this one).
TEST(LoginRules, LocalModeIsOfferedForThisMachinesOwnServerOnly) {
    const std::vector<std::u16string> own = {u"127.000.000.001", u"010.001.002.003"};
    struct Case {
        const char16_t *type;
        std::array<std::u16string, 4> octets;
        const char16_t *port, *ownPort;
        bool offered;
    } cases[] = {
        {u"Client", {u"127", u"0", u"0", u"1"}, u"06001", u"6001", true},
        {u"Client", {u"127", u"0", u"0", u"1"}, u"6001", u"06001", true},   // ports compare as numbers
        {u"Client", {u"127", u"0", u"0", u"1"}, u"06002", u"6001", false},  // a central server here
        {u"Client", {u"127", u"9", u"8", u"7"}, u"06001", u"6001", true},   // any loop-back address
        {u"Client", {u"127", u"9", u"8", u"7"}, u"00515", u"6001", false},
        {u"Client", {u"127", u"0", u"0", u"0"}, u"06001", u"6001", false},  // last octet 000
        {u"Client", {u"127", u"1", u"2", u"300"}, u"06001", u"6001", false},  // last octet above 255
        {u"Client", {u"10", u"1", u"2", u"3"}, u"06001", u"6001", true},    // this machine's address
        {u"Client", {u"10", u"1", u"2", u"3"}, u"06002", u"6001", false},
        {u"Client", {u"10", u"1", u"2", u"4"}, u"06001", u"6001", false},
        {u"Client", {u"127", u"0", u"0", u"1"}, u"06002", u"", true},       // own port unknown: the address decides
        {u"Server", {u"127", u"0", u"0", u"1"}, u"06001", u"6001", false},
        {u"Server", {u"10", u"1", u"2", u"3"}, u"06001", u"6001", false},
        {u"client", {u"127", u"0", u"0", u"1"}, u"06001", u"6001", false},  // types compare exactly
    };
    auto narrow = [](std::u16string_view s) { return std::string(s.begin(), s.end()); };
    for (const auto &c : cases)
        EXPECT_EQ(isLocalModeCandidate(c.type, c.octets, c.port, own, c.ownPort), c.offered)
            << narrow(c.type) << " " << narrow(c.octets[0]) << "." << narrow(c.octets[3]) << ":" << narrow(c.port)
            << " (own " << narrow(c.ownPort) << ")";
}

TEST(LoginRules, OwnAddressesIncludeLoopBack) {
    auto own = ownAddresses();
    EXPECT_NE(std::find(own.begin(), own.end(), u"127.000.000.001"), own.end());
    EXPECT_FALSE(machineAddress().empty());
}

TEST(LoginRules, VersionIsTakenBetweenTheColonAndTheBracket) {
    EXPECT_EQ(versionFromReply(u"Corvanta Print Server: Version 22110.2335[7]\r\nLibrary: x\r\n"),
              u"22110.2335");
    // Nine characters between the colon and the bracket: empty.
    EXPECT_EQ(versionFromReply(u"A:123456789[x"), u"");
    EXPECT_EQ(versionFromReply(u"A:1234567890[x"), u"0");
    EXPECT_EQ(versionFromReply(u"no bracket: Version 1"), u"");
    EXPECT_EQ(versionFromReply(u"0123456789AB[x"), u"9AB");  // no colon: from the tenth character
    EXPECT_EQ(versionFromReply(u"Connection to Corvanta Print Server failed."), u"");
}

TEST(LoginRules, TitlePrefixFollowsTheInstallationType) {
    EXPECT_EQ(windowTitle(u"Standalone", u"1.2", false), u"Corvanta Standalone v1.2");
    EXPECT_EQ(windowTitle(u"Client", u"1.2", false), u"Corvanta Client v1.2");
    EXPECT_EQ(windowTitle(u"standalone", u"", false), u"Corvanta Client v");
    EXPECT_EQ(windowTitle(u"Client", u"1.2", true),
              u"Local Mode, changes not kept - Corvanta Client v1.2");
}

}  // namespace
}  // namespace cv::client
