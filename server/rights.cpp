#include "server/rights.h"

#include <strings.h>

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
