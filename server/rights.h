#pragma once
// Security levels and rights strings, checked on the server exactly as the
// client applies them, but failing closed.
//
//   level "0"        the user's own rights string
//   level "1".."3"   the rights string of "@User", "@Super", "@Admin"
//   position p       character p (from 1) of the string; only "0" allows,
//                    anything else and a missing position deny
//
// An administrator is a user of level "3" or the template user "@Admin",
// which the start-up synchronisation acts as.
//
// Template sessions ("@Admin", "@Super", "@User"): every workstation of a
// "Client" installation can read the site's template password, so such a
// session is worth no more than the synchronisation needs.  It may read
// what the synchronisation reads (listings, stamps, table definitions and
// rows, products, users without their passwords, settings, format files)
// and log itself out on every server; it may write what the
// synchronisation writes only on the print server of a "Client"
// installation, from that machine's own (loopback) address.  Everything
// else is refused, whatever its rights.
#include <optional>
#include <string>
#include <string_view>

namespace cv::server {

inline constexpr const char *kTemplateAdmin = "@Admin";
inline constexpr const char *kTemplateSuper = "@Super";
inline constexpr const char *kTemplateUser = "@User";
inline constexpr size_t kRightsLength = 127;

bool rightAllowed(std::string_view rights, int position);
bool isAdministrator(std::string_view userId, std::string_view level);
// The template user whose rights a level uses, or nullopt for level "0"
// (and for anything that is no level: such a user gets no rights at all).
std::optional<std::string> templateForLevel(std::string_view level);
bool isTemplateUser(std::string_view userId);
// True when a template session may send verb (on table, for the verbs that
// name one) from peer: its reads anywhere, its writes only on a "Client"
// installation's server from loopback, rows and tables only in the side
// table that a whole-table copy fills.
bool templateSessionMay(std::string_view verb, std::string_view table, std::string_view peer,
                        bool clientInstallation);
// 127.0.0.0/8, ::1 and IPv4-mapped loopback.
bool isLoopbackPeer(std::string_view peer);
// A user ID no one may be given: a template's ID or anything else that
// begins with "@", or a template's name as the rights editor shows it
// ("_Administrator", "_Supervisor", "_User", in any letter case), judged
// on the ID as it will be stored (blanks at either end trimmed).
bool isReservedUserId(std::string_view userId);
// The rights string a new template user is created with.
std::string defaultTemplateRights(std::string_view templateId);

// Rights positions the server enforces.
namespace right {
inline constexpr int kAboRh = 1, kAboRhDateTime = 2, kDateTime = 3, kFacility = 4, kFacilityProduct = 5,
                     kFullFace = 6, kProduct = 7, kProductDateTime = 8, kFacilityInfo = 9, kSelvix = 10,
                     kPrintPort = 11, kXYOffsets = 12, kProductMaintenance = 13, kCbAboRh = 14,
                     kCbAutologous = 15, kCbExpiration = 16, kCbProduct = 17, kCbDonationId = 18,
                     kInstruction = 19, kIntendedRecipient = 20, kUnitIdSet = 21, kWalletCard = 22,
                     kWristband = 23, kCustom = 24, kLicensedProducts = 25, kNCode = 26, kActivityLog = 27,
                     kDatabase = 28, kLabelAudit = 29, kVerification = 30, kMatchUnit = 31,
                     kRcaDefaultTest = 32, kFullFace2D = 33, kFullFace2DTrans = 34;
}

// The right that lets a user who is not an administrator change a table's
// rows, or nullopt: administrators only.
std::optional<int> tableRight(std::string_view table);

}  // namespace cv::server
