#pragma once
// Start-up synchronisation of this machine's print server from the central
// one, on a "Client" installation after a remote log-in outside local mode:
// changed reference tables (each read whole from the central server and
// put in place here in one step, ReplaceWholeTable), users, the
// print-server settings and format files.
// Widget-free: the window `Tsync` shows the steps through SyncUi.
//
// Format files: each is copied byte for byte as the central server hands it
// out, or not at all: one the central server refuses (a NUL, an ETX, a CR
// or LF outside CR LF, larger than 4 MiB) or that could not be read whole
// is named in an error box and neither written nor stamped here, so the
// next run tries it again.
//
// Stamps: a central "Data" stamp with no table behind it is passed over,
// named in a status line.  A format file whose stamp here is none that
// this machine's server can read (an operator's link, pipe or other file
// in its place, or a stamp an older version wrote for itself alone)
// counts as unstamped: it is copied anew and the server puts its stamp in
// that place by rename, which replaces a link itself, never what it leads
// to; a status line says which, and why.
//
// Names: a file of either Format folder whose name no request carries
// (one holding ",": wire::plainFieldCarries), or that its server's
// listing left out (one holding "\" or a control character:
// UnlistedFiles), is passed over and named, and every other file is
// synchronized: a central format file so named in an error box (renamed
// at the central site, it is copied), any other file in a status line;
// files left out that the listing could not name are counted, centrally
// in an error box.  A central format file whose path is longer than the
// central server serves (ERR(232)) is named in an error box too.  Every
// other name, quotes and commas in it included, travels as it stands, as
// it does to and from older peers.
//
// The run acts as the template administrator "@Admin" with the site's
// TemplatePassword.  A guard gives the session back its print server, user
// ID and password and logs "@Admin" out of the central server on every way
// out of the run.
//
// Users: each central user that differs from this machine's copy (every
// field compared but the password and its history, which no template
// session reads) is copied on its own ("USY", which carries no password),
// so a refused one is named in its error box and the next one follows.
// Then every active user of this machine that the central list lacks,
// the template users aside, is disabled (never deleted) and named in a
// status line; this machine's server logs each disabling.  Only 137 after
// the last user ends a list ("UFR"); a central or local list not read whole
// (a record its server could not read, 218; any other error; a lost
// connection; a central list without "@Admin" or without the operator who
// has just logged in there) changes no user: the step stops with a status
// line naming the list and why, and its error box.  Once every user is here as
// centrally and none had to be disabled, this machine's user file takes
// the central stamp, so that the next run reads neither user list.
// The only password this machine's server learns is the operator's, from
// the log-in the central server has just accepted ("UPC"): local mode
// then serves the operators who work at this machine.
#include <optional>
#include <string>
#include <string_view>

#include "client/link/containers.h"

namespace cv::client {

class SyncUi {
public:
    virtual ~SyncUi() = default;
    // The window's label: the step now running.
    virtual void status(const std::u16string &text) = 0;
    virtual void errorBox(const std::u16string &text) = 0;
};

inline constexpr std::u16string_view kLocalServerIP = u"127.000.000.001";
inline constexpr std::u16string_view kLocalServerDown =
    u"The local print server does not answer. The synchronisation was skipped; please rerun the client.";
inline constexpr std::u16string_view kSettingsSyncFailed =
    u"An error occured in the syncing process for the print server settings. Please rerun the client to "
    u"complete the syncing process. If the problem persists please contact a network administrator.";
inline constexpr std::u16string_view kUsersSyncFailed =
    u"An error occured in the syncing process for the users table. Please rerun the client to complete the "
    u"syncing process. If the problem persists please contact a network administrator.";
std::u16string tableSyncFailedMessage(std::u16string_view table);
// One central user that this machine's server refused, with its reason.
std::u16string userSyncFailedMessage(std::u16string_view userId, std::u16string_view reason);
// The status line of a user step stopped, no user changed, because the
// "central" or "local" user list was not read whole; why: the error text.
std::u16string usersNotReadMessage(std::u16string_view list, std::u16string_view why);
// The status line naming a user of this machine that the run disabled
// (for a ten-character ID, well within the window's label).
std::u16string disabledUserMessage(std::u16string_view userId);
// The box of a format file not synchronized, with the error text.  A file
// the central server refuses whole (ERR(230): larger than 4 MiB; ERR(231):
// a NUL, an ETX, or a CR or LF outside CR LF), one whose path there it
// cannot serve (ERR(232)), or one whose name no request carries
// (kNameNotCarried) or no listing names (kNameNotListed) is mended only at
// the central site, which the box says instead of asking for another run.
std::u16string formatSyncFailedMessage(std::u16string_view name, std::u16string_view error);
// The status line of the files of a base name in a Format folder (the
// central one, or this workstation's) passed over, neither read nor
// stamped, each named, and why (kNameNotCarried, kNameNotListed).
std::u16string passedOverNamesMessage(const TStringArray &files, bool central, std::u16string_view why);
// The line of count files a Format folder's listing left out and did not
// name (UnlistedFiles): the central site's in an error box that says where
// they are mended, this workstation's in a status line.
std::u16string unnamedFilesMessage(size_t count, bool central);
// The status line of a central stamp with no table behind it, passed over.
std::u16string strayStampMessage(std::u16string_view name);
// The status lines of a format file whose stamp here was no stamp (a link,
// a pipe, a file the print server may not read in its place): copied anew
// and its stamp put in that place, or not (why: the error text).
std::u16string formatStampReplacedMessage(std::u16string_view name);
// The status line of a format file copied anew because its stamp here is
// one an older print server wrote for itself alone (platform/paths.h
// isOlderStamp), which this one reads as none and replaces.
std::u16string formatOlderStampReplacedMessage(std::u16string_view name);
std::u16string formatStampNotSetMessage(std::u16string_view name, std::u16string_view why);

// The base names of a directory listing: each file name cut before its
// first "."; names equal without regard to case give one name (the first
// spelling, in listing order).
TStringArray baseNames(const TStringArray &fileNames);
// The base names of a "Data" listing that have a stamp (".dte") but no
// table's data file (".tbl"), without regard to case: a stamp a
// synchronisation passes over.
TStringArray stampsWithoutTable(const TStringArray &fileNames);

// Whether the synchronisation copies a table of the central "Data"
// listing: reference data only.  Left out are the older product table
// "PCode", the work tables that local mode writes here ("Verification":
// protocol/table_copy.h) and the side table a copy is written into.
bool isCopiedTable(std::u16string_view name);

// Column names and the first index's key columns of a table definition
// (lines joined by "|"); nullopt when the text is no definition or an index
// key names no column.
struct TableLayout {
    TStringArray columns;
    TIntegerArray keyColumns;
};
std::optional<TableLayout> parseTableLayout(std::u16string_view definition);

// The definition buffer of the table engine holds 4,095 characters; a
// definition that reaches that length may have been cut.
inline constexpr size_t kDefinitionLimit = 4095;

// A setting of the "PSS" reply and the key it is written under in
// "CVPrintServer.ini".  "ReversePrint" and "CheckAimSpot" are not copied:
// each machine keeps its own.
struct SyncedSetting {
    std::u16string_view replyKey;
    std::string_view iniKey;
};
inline constexpr SyncedSetting kSyncedSettings[] = {
    {u"AutologousDonor", "AutologousDonor"},
    {u"NotRegNmbrPrint", "NotRegNmbrPrint"},
    {u"NotLicNmbrPrint", "NotLicNmbrPrint"},
    {u"NotRxOnlyPrint", "NotRxPrint"},
    {u"FDAComplianceAuthority", "FDACompliance"},
    {u"USDateTimeFormat", "USDateTimeFormat"},
    {u"CheckExpDate", "CheckExpDate"},
    {u"AltRhEnabled", "AltRhEnabled"},
    {u"AltRhNeg", "AltRhNeg"},
    {u"AltRhPos", "AltRhPos"},
    {u"AltPIIRSeeCircularEnabled", "AltPIIRSeeCircularEnabled"},
    {u"AltPIIRSeeCircularLine1", "Line1"},
    {u"AltPIIRSeeCircularLine2", "Line2"},
    {u"AltPIIRSeeCircularLine3", "Line3"},
    {u"AltPIIRSeeCircularLine4", "Line4"},
    {u"AltPIIRSeeCircularLine5", "Line5"},
    {u"AltPIIRSeeCircularLine6", "Line6"},
    {u"PasswordLease", "PasswordLease"},
    {u"MaxIdle", "MaxIdle"},
};

// The value of key in a "PSS" reply, nullopt when the reply has no line
// for it (an empty value is a value).
std::optional<std::u16string> presentSetting(std::u16string_view reply, std::u16string_view key);

// Writes the central settings present in the reply into the ini file at
// path; false when the file could not be written (it then keeps its old
// content).
bool writeSyncedSettings(const std::string &iniPath, std::u16string_view centralReply);

// Writes bytes (the central file's, FileReadBytes) to folder/name.fmt
// through a temporary file renamed over the old one, readable by the
// folder's group (the print server's account reads it) and by no other
// account: kFormatFileMode.  False when name is
// not a plain name or the write failed; nothing else is touched.
inline constexpr unsigned kFormatFileMode = 0640;
bool writeFormatFile(const std::string &formatFolder, std::u16string_view name, std::string_view bytes);

// One run against the central server of the session (gRemoteIP,
// gRemotePort) and the local one (kLocalServerIP, gPort).
void runLocalSync(SyncUi &ui);

}  // namespace cv::client
