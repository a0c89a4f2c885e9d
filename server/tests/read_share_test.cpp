// Whose file read makes room when the library's table is full: one table of
// cases on the share rule of server/read_share.h.
#include "server/read_share.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>

namespace cv::server {
namespace {

// "h01".."hNN": hosts of one kind, in the order the rule ranks equals.
std::string host(const char *prefix, int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%02d", prefix, i);
    return buf;
}

// count sessions of user at hosts prefix01.., `reads` each.
std::vector<ReadHolding> oneUserAtHosts(const std::string &user, const char *prefix, int count, size_t reads) {
    std::vector<ReadHolding> out;
    for (int i = 1; i <= count; ++i) out.push_back({user, host(prefix, i), reads});
    return out;
}

// count users prefix01.. at one address, `reads` each.
std::vector<ReadHolding> usersAtOneHost(const char *prefix, int count, const std::string &address, size_t reads) {
    std::vector<ReadHolding> out;
    for (int i = 1; i <= count; ++i) out.push_back({host(prefix, i), address, reads});
    return out;
}

// count users prefix01.. each at its own host hNN, `reads` each.
std::vector<ReadHolding> usersAtTheirHosts(const char *prefix, int count, size_t reads) {
    std::vector<ReadHolding> out;
    for (int i = 1; i <= count; ++i) out.push_back({host(prefix, i), host("h", i), reads});
    return out;
}

std::vector<ReadHolding> joined(std::initializer_list<std::vector<ReadHolding>> parts) {
    std::vector<ReadHolding> out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(ReadShare, WhoseReadMakesRoom) {
    const auto clerkEverywhere = oneUserAtHosts("CLERK", "h", 32, 8);  // 256 reads, one user
    const auto terminalServer = usersAtOneHost("U", 32, "ts", 8);       // 256 reads, one address
    struct Case {
        const char *what;
        std::vector<ReadHolding> holdings;
        std::string user, address;  // who begins a read
        std::string fromUser, fromAddress;  // whose read goes; empty: refused
    } cases[] = {
        {"one user from 32 hosts gives way to a workstation", clerkEverywhere, "OP", "w", "CLERK", "h01"},
        {"and to that user's own log-in at a workstation", clerkEverywhere, "CLERK", "w", "CLERK", "h01"},
        {"and to the workstation's synchronisation", clerkEverywhere, "@Admin", "w", "CLERK", "h01"},
        {"a host of that user at its share is refused", clerkEverywhere, "CLERK", "h05", "", ""},
        {"32 users at one host give way to another host", terminalServer, "OP", "w", "U01", "ts"},
        {"and to a user of that host holding nothing: its users share its part", terminalServer, "NEW", "ts",
         "U01", "ts"},
        {"one of them, at its share, is refused", terminalServer, "U07", "ts", "", ""},
        {"32 users at their own hosts, each at its share: a newcomer takes a read", usersAtTheirHosts("U", 32, 8),
         "NEW", "w", "U01", "h01"},
        {"and one of them asking for more is refused", usersAtTheirHosts("U", 32, 8), "U04", "h04", "", ""},
        {"a user with a host of its own is below the share of a user at 31 hosts",
         joined({{{"A", "a", 8}}, oneUserAtHosts("B", "b", 31, 8)}), "A", "a", "B", "b01"},
        // A workstation holding its share is never what a host above its
        // share takes: CLERK's new host takes from CLERK's other hosts.
        {"a workstation's reads stay while a user above its share asks from a new host",
         joined({{{"OP", "w", 2}, {"@Admin", "w", 1}}, oneUserAtHosts("CLERK", "h", 31, 8)}), "CLERK", "h32",
         "CLERK", "h01"},
        {"the user above its share asking at its own host is refused",
         joined({{{"OP", "w", 2}, {"@Admin", "w", 1}}, oneUserAtHosts("CLERK", "h", 31, 8)}), "CLERK", "h09", "",
         ""},
        // X holds 24 of 40 among four users (share 10): 2.4 shares; host y
        // holds 16 among five hosts (share 8): 2 shares.
        {"the user furthest above its share goes first",
         joined({oneUserAtHosts("X", "x", 3, 8), {{"Y", "y", 8}, {"Z", "y", 8}}}), "W", "w", "X", "x01"},
        // Host y holds 24 of 40 among four hosts: 2.4 shares; X 16 of 40
        // among five users: 2 shares.
        {"the host furthest above its share goes first",
         joined({{{"V", "y", 8}, {"Y", "y", 8}, {"Z", "y", 8}}, oneUserAtHosts("X", "x", 2, 8)}), "W", "w", "V",
         "y"},
        {"of an owner's sessions, the one holding the most",
         {{"X", "x1", 3}, {"X", "x2", 8}, {"X", "x3", 5}}, "W", "w", "X", "x2"},
        // 40 hosts of one user share 256 reads: 6.4 each, 16 hold 7 and 24
        // hold 6; none takes from another, a newcomer does.
        {"shares settle: a host a fraction short of an uneven share is refused",
         joined({oneUserAtHosts("CLERK", "a", 16, 7), oneUserAtHosts("CLERK", "b", 24, 6)}), "CLERK", "b03", "",
         ""},
        {"while a workstation among them takes a read",
         joined({oneUserAtHosts("CLERK", "a", 16, 7), oneUserAtHosts("CLERK", "b", 24, 6)}), "CLERK", "w", "CLERK",
         "a01"},
        {"no reads held by this server's sessions: refused", {}, "OP", "w", "", ""},
        // Peer binding off: every session's address is the same.
        {"without peer binding the user share alone decides", {{"CLERK", "", 8}, {"SUPER", "", 2}}, "OP", "",
         "CLERK", ""},
        {"without peer binding a user at its share is refused", {{"CLERK", "", 8}, {"SUPER", "", 8}}, "SUPER", "",
         "", ""},
    };
    for (const Case &c : cases) {
        const std::optional<size_t> from = ReadShare::reclaimFrom(c.holdings, c.user, c.address);
        if (c.fromUser.empty()) {
            EXPECT_FALSE(from) << c.what << ": takes from " << c.holdings[*from].user << "@" << c.holdings[*from].address;
            continue;
        }
        ASSERT_TRUE(from) << c.what;
        EXPECT_EQ(c.holdings[*from].user, c.fromUser) << c.what;
        EXPECT_EQ(c.holdings[*from].address, c.fromAddress) << c.what;
    }
}

}  // namespace
}  // namespace cv::server
