#include "server/rights.h"

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>
#include <iterator>

#include "common/str_funcs.h"
#include "protocol/table_copy.h"

namespace cv::server {

bool rightAllowed(std::string_view rights, int position) {
    if (position < 1 || static_cast<size_t>(position) > rights.size()) return false;
    return rights[position - 1] == '0';
}

bool isAdministrator(std::string_view userId, std::string_view level) {
    return level == "3" || userId == kTemplateAdmin;
}

std::optional<std::string> templateForLevel(std::string_view level) {
    if (level == "1") return std::string(kTemplateUser);
    if (level == "2") return std::string(kTemplateSuper);
    if (level == "3") return std::string(kTemplateAdmin);
    return std::nullopt;
}

bool isTemplateUser(std::string_view id) {
    return id == kTemplateAdmin || id == kTemplateSuper || id == kTemplateUser;
}

bool templateSessionMay(std::string_view verb, std::string_view table, std::string_view peer,
                        bool clientInstallation) {
    // The synchronisation's requests (client/main/sync.cpp and the request
    // layer under it): listings and stamps, definitions, row walks, product
    // records, user records, settings, format files, log-out ...
    static constexpr std::string_view kReads[] = {"DIR", "GDT", "TDF", "RGE", "RNX", "GPD",
                                                  "UFR", "PSS", "FRB", "FRD", "FRF", "LGO"};
    // ... and what it writes on this machine's server: the side table made
    // anew and filled, then put in its table's place, stamps, the copies
    // of the central users (no password among them), the password of the
    // operator's central log-in and the disabling of a user the central
    // server lacks (the handlers narrow these to "@Admin").
    static constexpr std::string_view kSideTableWrites[] = {"TCR", "TRM", "RAD"};
    static constexpr std::string_view kWrites[] = {"TRP", "SDT", "USY", "UPC", "UDE"};
    auto in = [verb](const auto &list) { return std::find(std::begin(list), std::end(list), verb) != std::end(list); };
    if (in(kReads)) return true;
    if (!clientInstallation || !isLoopbackPeer(peer)) return false;
    return in(kWrites) || (in(kSideTableWrites) && wire::sameTableName(table, wire::kSideTable));
}

bool isLoopbackPeer(std::string_view peer) {
    const std::string text(peer);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

bool isReservedUserId(std::string_view id) {
    // Judged as the library stores it: blanks at either end go (an ID with a
    // control character is refused there), so " @X" would be stored "@X".
    const std::string stored = trimBoth(std::string(id));
    if (!stored.empty() && stored[0] == '@') return true;
    for (const char *shown : {"_Administrator", "_Supervisor", "_User"})
        if (strcasecmp(shown, stored.c_str()) == 0) return true;
    return false;
}

std::string defaultTemplateRights(std::string_view templateId) {
    return std::string(kRightsLength, templateId == kTemplateAdmin ? '0' : '1');
}

std::optional<int> tableRight(std::string_view table) {
    struct Entry {
        const char *table;
        int position;
    };
    // The tables the client's maintenance windows write, by the right that
    // opens each window.
    static constexpr Entry kTables[] = {
        {"Facility", right::kFacilityInfo},   {"Selvix", right::kSelvix},
        {"License", right::kLicensedProducts}, {"SpcTst", right::kNCode},
        {"DS12TestText", right::kRcaDefaultTest}, {"Verification", right::kVerification},
    };
    std::string t(table);
    for (const Entry &e : kTables)
        if (strcasecmp(e.table, t.c_str()) == 0) return e.position;
    return std::nullopt;
}

}  // namespace cv::server
