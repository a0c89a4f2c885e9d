#pragma once
// The single-exchange requests of the client: one verb, one fresh
// connection, one reply, and one automatic re-log-in when the server answers
// exactly ERR,"824","User not logged in" to the first attempt.
//
// Results never throw.  Array results: [reply, ""] or the parsed fields on
// success, ["ERROR", message] on failure.  Tables: failure in row 0.  Texts:
// the reply on success, else the error text ("ERR(" code ") " text) or one of
// the messages below.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/link/connection.h"
#include "client/link/containers.h"
#include "client/link/session.h"

namespace cv::client {

inline constexpr std::u16string_view kConnectionFailed = u"Connection to Corvanta Print Server failed.";
inline constexpr std::u16string_view kUserTooShort =
    u"The supplied user name is too short. It must be at least 4 characters long";
inline constexpr std::u16string_view kPasswordTooShort =
    u"The supplied password is too short. It must be at least 4 characters long";
inline constexpr std::u16string_view kUserTooLong =
    u"The supplied user name is too long. It must be less than 10 characters in length";
inline constexpr std::u16string_view kPasswordTooLong =
    u"The supplied password is too long. It must be less than 10 characters in length";
inline constexpr std::u16string_view kSearchKeyTooLong = u"Corvanta search key too long.";
inline constexpr std::u16string_view kError = u"ERROR";

// What a request says when it cannot be sent or gets no reply.
struct RequestMessages {
    std::u16string transmission;  // VERB + " transmission to print server failed."
    std::u16string noResponse;    // "No " + VERB + " response from the print server."
};
RequestMessages messagesFor(std::u16string_view verb);

// One exchange on an open connection, with the re-log-in.  The loops of the
// list reads use it request after request on one connection.
class RequestChannel {
public:
    // Opens the connection; false: openFailure() tells why.  A server at its
    // connection caps answers "Server busy" in place of the greeting, having
    // taken nothing: the connection is tried again after busyPause, and
    // again while the server stays busy, each pause drawn afresh (the first
    // from kBusyPauseMin to kBusyPauseMax, each next from a range twice the
    // one before's, its top at most kBusyPauseCap, so that workstations turned away
    // together do not come back together, and a crowd of log-ins thins out
    // rather than meeting the caps again at once), until kBusyRetryBound has
    // passed on busyClock since the first refusal: the last pause ends at
    // that bound, and the operator is told "Server busy" only after its
    // try.  Any other refusal fails at once.
    bool open();
    static constexpr std::chrono::milliseconds kBusyPauseMin{200}, kBusyPauseMax{500};
    static constexpr std::chrono::milliseconds kBusyPauseCap{2000};
    static constexpr std::chrono::milliseconds kBusyRetryBound{10000};
    // Sleeps for the pause given, and the clock the bound is measured on;
    // tests replace both, to act at a pause and to let no real time pass.
    static std::function<void(std::chrono::milliseconds)> busyPause;
    static std::function<std::chrono::steady_clock::time_point()> busyClock;
    // The message of a failed open: the server's refusal ("ERR(706) Server
    // busy"), else kConnectionFailed.
    std::u16string openFailure() const;
    void close() { conn_.closeConnection(); }
    Connection &connection() { return conn_; }

    struct Result {
        bool ok = false;          // a reply came
        std::u16string reply;     // the reply when ok
        std::u16string message;   // the failure message when not ok
        // The request went out whole: without its reply the server may or
        // may not have taken it.  Unsent, it was not taken.
        bool sent = false;
    };
    // Sends request and reads the reply.  When relogin is set and the reply is
    // the 824 error: closes, logs in again with gUserID and gUserPassword on a
    // connection of its own, reconnects and sends once more.  Failures: the
    // transmission message (connection closed), the missing-response message,
    // or kConnectionFailed when the reconnection fails.
    Result exchange(std::u16string_view request, const RequestMessages &messages, bool relogin);

    // Reads a file block instead of a reply ("FRD").  block[1] holds the text;
    // a block cut short by the server's close is no reply.
    Result exchangeBlock(std::u16string_view request, const RequestMessages &messages,
                         bool relogin, TStringArray *block);

private:
    Connection conn_;
};

// True for exactly ERR,"824","User not logged in".
bool isNotLoggedIn(std::u16string_view reply);
// "ERR(" + code + ") " + text, or "" for a reply that is no error.
std::u16string ReplyErrorText(std::u16string_view reply);

// Escaped list field: each item escaped with gReservedChars, joined with "|".
std::u16string joinEscapedList(const TStringArray &items);

TStringArray DeleteProduct(std::u16string_view productCode);
TStringArray FileReadBegin(std::u16string_view fileName);  // [handle, stamp]
TStringArray FileReadFinish(std::u16string_view handle);
// The folder's file names, every page of them ("DIR" with After).  The
// files the listing left out, since no request could name them (a "\" or
// a control character in the name: wire::NameList), go to *unlisted when
// it is given: how many, and the names the server sent of them, as shown.
// The messages that name such a file say kNameNotListed.
struct UnlistedFiles {
    size_t count = 0;
    TStringArray names;
};
inline constexpr std::u16string_view kNameNotListed =
    u"no print server lists a file whose name holds \\ or a control character (shown as ?)";
TStringArray2D GetDirectoryList(std::u16string_view folder, UnlistedFiles *unlisted = nullptr);
TStringArray2D FindProductCodes(std::u16string_view searchKey);
TStringArray GetUser(std::u16string_view userID);
TStringArray LogInUser(std::u16string_view userID, std::u16string_view password);
TStringArray LogInUserUnchecked(std::u16string_view userID, std::u16string_view password);
std::u16string LogOutUser();
std::u16string SetFileDateTime(std::u16string_view folder, std::u16string_view file,
                               std::u16string_view stamp);
std::u16string SetPortDefinition(const PortStruct &port);
std::u16string SetPortOffsets(const PortStruct &port);
TStringArray SetProduct(const TStringArray &productRow);
std::u16string GetServerSettings();
std::u16string GetServerVersion();
std::u16string CreateTable(std::u16string_view table, std::u16string_view definition);
// The definition as "TCR" takes it back, or the error text; a table that
// does not exist answers kNoTableDefinition.
std::u16string GetTableDefinition(std::u16string_view table);
inline constexpr std::u16string_view kNoTableDefinition = u"ERR(221) Table definition not found";
std::u16string DropTable(std::u16string_view table);
std::u16string AddUser(const UserRecStruct &user);
std::u16string ChangeUser(const UserRecStruct &user);
std::u16string DisableUser(const UserRecStruct &user);
std::u16string ActivateUser(const UserRecStruct &user);
// The synchronisation's copy of a central user ("USY"), and the password of
// the operator's central log-in handed to this machine's server ("UPC"):
// "ACK" or the error text.
std::u16string CopyUser(const UserCopyStruct &user);
std::u16string CachePassword(std::u16string_view userID, std::u16string_view password);
TStringArray AddTableRow(std::u16string_view table, const TStringArray &columnNames,
                         const TStringArray &values);
TStringArray ChangeTableRow(std::u16string_view table, const TStringArray &columnNames,
                            const TStringArray &values);
TStringArray DeleteTableRow(std::u16string_view table, const TStringArray &keyNames,
                            const TStringArray &keyValues);
TStringArray GetTableRow(std::u16string_view table, const TStringArray &keyNames,
                         const TStringArray &keyValues);

// A request's field values by the names of its verb's table.
using NamedFields = std::vector<std::pair<std::string_view, std::u16string>>;
// The request text of a verb (what goes inside the frame), built from the
// verb's table (protocol/verb_fields.h): every field in wire order, each
// holding the value of its name ("" when not named; an optional field at
// the end is left off when not named).  An escaped field is escaped here; a
// list field takes its value as joinEscapedList made it; the rest of a
// "TCR" goes unquoted.  Names the table lacks are passed over, so a record
// may carry more than its verb sends.
std::u16string makeRequest(std::u16string_view verb, const NamedFields &values = {});
// The values in the table's order, as many as given (a product row for
// "SPD" goes cell by cell as it stands).
std::u16string makeRequestInOrder(std::u16string_view verb, const TStringArray &values);

}  // namespace cv::client
