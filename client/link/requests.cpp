/*
 * Client side of the request protocol. Each call builds a request line from its verb's field table
 * (makeRequest), sends it on a RequestChannel and turns the outcome into the shape its caller
 * reads. Most calls go through single, which opens a fresh connection, exchanges once and closes
 * it, while GetDirectoryList keeps one channel for all its pages. RequestChannel::open retries a
 * busy refusal with widening random pauses up to a deadline. exchangeBlock answers a first 824
 * reply by logging in again with the stored user and resending once.
 */
#include "client/link/requests.h"

#include <algorithm>
#include <random>
#include <thread>

#include "client/link/session.h"
#include "protocol/wire.h"

namespace cv::client {
namespace {

using Result = RequestChannel::Result;

Result failure(std::u16string_view message) { return {false, {}, std::u16string(message)}; }

// One connection, one exchange, closed before returning.
Result single(std::u16string_view request, const RequestMessages &messages, bool relogin = true) {
    // The channel is local, so each call gets its own connection and closes it before returning,
    // whether the exchange succeeded or not.
    RequestChannel channel;
    if (!channel.open()) return failure(channel.openFailure());
    Result r = channel.exchange(request, messages, relogin);
    channel.close();
    return r;
}

// Callers recognise every failure by kError in the first cell, whatever the message.
TStringArray errorArray(std::u16string_view message) {
    return {std::u16string(kError), std::u16string(message)};
}
TStringArray2D errorTable(std::u16string_view message) { return {errorArray(message)}; }

// [reply, ""] or ["ERROR", message].
TStringArray replyArray(const Result &r) {
    if (!r.ok) return errorArray(r.message);
    // An error reply that arrived intact is still reported as an error array, so callers need to
    // test only the first cell.
    auto err = ReplyErrorText(r.reply);
    if (!err.empty()) return errorArray(err);
    return {r.reply, u""};
}

// The reply, or the error text, or the message.
std::u16string replyText(const Result &r) {
    if (!r.ok) return r.message;
    auto err = ReplyErrorText(r.reply);
    // An empty error text means the reply is not an error reply, so the reply itself is passed on.
    return err.empty() ? r.reply : err;
}

// "ACK", the error text, "" for any other reply, or the message.
std::u16string ackText(const Result &r) {
    if (!r.ok) return r.message;
    if (r.reply == u"ACK") return r.reply;
    return ReplyErrorText(r.reply);
}

// "" when accepted, else the error text or the message.
std::u16string acceptedText(const Result &r) {
    if (!r.ok) return r.message;
    // Here "" means success and covers any reply that is not an error, not only "ACK"; in ackText
    // "" means an unexpected reply instead.
    return ReplyErrorText(r.reply);
}

TStringArray wireList(const std::vector<std::string> &items) {
    TStringArray out;
    out.reserve(items.size());
    for (const auto &i : items) out.push_back(fromWire(i));
    return out;
}

// Length checks of the log-in; "" when the texts pass.
std::u16string credentialProblem(std::u16string_view user, std::u16string_view password,
                                 bool checkPassword) {
    // Checks run in this order: user too short, password too short, user too long, password too
    // long. So user "abc" with an 11-character password reports kUserTooShort. Both lengths must
    // lie within 4 to 10.
    if (user.size() < 4) return std::u16string(kUserTooShort);
    if (checkPassword && password.size() < 4) return std::u16string(kPasswordTooShort);
    if (user.size() > 10) return std::u16string(kUserTooLong);
    if (checkPassword && password.size() > 10) return std::u16string(kPasswordTooLong);
    return {};
}

TStringArray rowRequest(std::u16string_view verb, std::u16string_view table,
                        const TStringArray &names, const TStringArray &values) {
    // Column names and values each travel as one '|'-joined list, every item escaped first by
    // joinEscapedList.
    auto request = makeRequest(verb, {{"TableName", std::u16string(table)},
                                      {"ColumnNames", joinEscapedList(names)},
                                      {"Values", joinEscapedList(values)}});
    return replyArray(single(request, messagesFor(verb)));
}

std::u16string userRequest(std::u16string_view verb, const UserRecStruct &u) {
    return ackText(single(makeRequest(verb, namedFieldsOf(u)), messagesFor(verb)));
}

}  // namespace

// E.g. verb "DPR" gives "DPR transmission to print server failed." and "No DPR response from the
// print server."
RequestMessages messagesFor(std::u16string_view verb) {
    std::u16string v(verb);
    return {v + u" transmission to print server failed.", u"No " + v + u" response from the print server."};
}

// Both static hooks are assignable function objects, and open waits and reads the time only
// through them, so the busy-retry loop can run with other ones.
std::function<void(std::chrono::milliseconds)> RequestChannel::busyPause = [](std::chrono::milliseconds pause) {
    std::this_thread::sleep_for(pause);
};

std::function<std::chrono::steady_clock::time_point()> RequestChannel::busyClock = [] {
    return std::chrono::steady_clock::now();
};

// Only a busy refusal is retried; any other connect failure returns false at once.
bool RequestChannel::open() {
    if (conn_.connectToServer()) return true;
    if (!conn_.refusedBusy()) return false;
    // Prints go out from a thread of their own: a generator each.
    thread_local std::mt19937 rng{std::random_device{}()};
    // All retries must fit within kBusyRetryBound from the first refusal.
    const auto deadline = busyClock() + kBusyRetryBound;
    std::chrono::milliseconds low = kBusyPauseMin, high = kBusyPauseMax;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - busyClock());
        // Past the deadline open gives up, and openFailure then reports the connection's refusal
        // text.
        if (left <= std::chrono::milliseconds::zero()) return false;
        std::uniform_int_distribution<int> ms(static_cast<int>(low.count()), static_cast<int>(high.count()));
        // The pause is drawn at random between low and high, so clients refused at the same moment
        // spread their next attempts. It is clipped to the time left, so the last attempt comes no
        // later than the deadline.
        busyPause(std::min(std::chrono::milliseconds(ms(rng)), left));
        if (conn_.connectToServer()) return true;
        if (!conn_.refusedBusy()) return false;
        // After each busy refusal high doubles up to kBusyPauseCap. low follows as high scaled by
        // kBusyPauseMin/kBusyPauseMax in integer milliseconds, so the band keeps its proportions
        // as it widens.
        high = std::min(high * 2, kBusyPauseCap);
        low = high * kBusyPauseMin.count() / kBusyPauseMax.count();
    }
}

std::u16string RequestChannel::openFailure() const {
    // The refusal text, such as a busy refusal, wins over the generic kConnectionFailed when the
    // connection gave one.
    return conn_.refusal().empty() ? std::u16string(kConnectionFailed) : conn_.refusal();
}

RequestChannel::Result RequestChannel::exchange(std::u16string_view request,
                                                const RequestMessages &messages, bool relogin) {
    return exchangeBlock(request, messages, relogin, nullptr);
}

RequestChannel::Result RequestChannel::exchangeBlock(std::u16string_view request,
                                                     const RequestMessages &messages,
                                                     bool relogin, TStringArray *block) {
    // A second pass happens only after a re-login, so a request goes out at most twice.
    for (int attempt = 0;; ++attempt) {
        if (!conn_.isOpen()) return failure(kConnectionFailed);
        size_t sent = conn_.sendRequest(request);
        // A partial send counts as failed and closes the connection. An empty request counts as
        // failed too, since nothing was sent.
        if (sent == 0 || sent < request.size()) {
            conn_.closeConnection();
            return failure(messages.transmission);
        }
        // sent marks that the whole request went out even though no reply came back, unlike the
        // transmission failure above.
        auto unanswered = [&] {
            Result r = failure(messages.noResponse);
            r.sent = true;
            return r;
        };
        std::u16string reply;
        // In block mode only a reply whose first cell is "ACK" counts; the block is copied out and
        // its second cell is taken as the reply text.
        if (block) {
            TStringArray got{u"", u""};
            conn_.receiveFileBlock(got);
            if (got[0] == u"ACK") {
                *block = got;
                reply = got[1];
            }
            if (got[0] != u"ACK") return unanswered();
        } else {
            reply = conn_.receiveReply();
            if (reply.empty()) return unanswered();
        }
        // A block of the file is never the server's answer, whatever its text.
        const bool answer = !block || wire::isServerAnswer({toWire(reply), gLastBlock});
        // Re-login happens only on the first attempt. The channel is closed, LogInUser runs on its
        // own connection with the stored gUserID and gUserPassword, then this channel is reopened
        // and the same request is resent. A second 824 is returned as it is.
        if (relogin && attempt == 0 && answer && isNotLoggedIn(reply)) {
            conn_.closeConnection();
            LogInUser(gUserID, gUserPassword);  // its outcome shows in the second reply
            if (!open()) return failure(openFailure());
            continue;
        }
        // The fourth member, sent, is true on every answered exchange.
        return {true, reply, {}, true};
    }
}

bool isNotLoggedIn(std::u16string_view reply) {
    return wire::isErrorReply(toWire(reply), "824", "User not logged in");
}

std::u16string ReplyErrorText(std::u16string_view reply) {
    return fromWire(wire::replyErrorText(toWire(reply)));
}

// E.g. ["a", "b"] gives "a|b"; an empty list gives "".
std::u16string joinEscapedList(const TStringArray &items) {
    std::u16string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out.push_back(u'|');
        out += escapeReserved(items[i], u'\\', gReservedChars);
    }
    return out;
}

namespace {
// One field as its table entry says it travels.
std::u16string fieldText(const wire::FieldSpec &spec, std::u16string value) {
    // A kRest field goes raw after its comma, with no quotes or escapes; kEscaped values are
    // escaped with backslash, then quoted; kPlain and kEscapedList values are quoted as they are.
    switch (spec.limit.form) {
    case wire::FieldForm::kRest: return u"," + value;
    case wire::FieldForm::kEscaped: value = escapeReserved(value, u'\\', gReservedChars); break;
    case wire::FieldForm::kPlain:
    case wire::FieldForm::kEscapedList: break;
    }
    return u",\"" + value + u"\"";
}
}  // namespace

// The table's order decides the layout, not the order of values, and names the table lacks are
// ignored. A non-optional field with no value goes as an empty field. The first optional field
// with no value ends the request, so fields after it are dropped even when given.
std::u16string makeRequest(std::u16string_view verb, const NamedFields &values) {
    const wire::VerbFields *table = wire::verbFields(toWire(verb));
    std::u16string out(verb);
    if (!table) return out;
    for (const wire::FieldSpec &spec : table->fields) {
        auto named = std::find_if(values.begin(), values.end(), [&](const auto &v) { return v.first == spec.name; });
        if (named == values.end() && spec.limit.optional) break;
        out += fieldText(spec, named == values.end() ? std::u16string() : named->second);
    }
    return out;
}

// Position i takes the form of the table's field i. Every value is sent, and no optional field
// cuts the request short.
std::u16string makeRequestInOrder(std::u16string_view verb, const TStringArray &values) {
    const wire::VerbFields *table = wire::verbFields(toWire(verb));
    std::u16string out(verb);
    for (size_t i = 0; i < values.size(); ++i) {
        // Cells beyond the table go as plain fields: the server refuses
        // the request whole.
        if (table && i < table->fields.size())
            out += fieldText(table->fields[i], values[i]);
        else
            out += u",\"" + values[i] + u"\"";
    }
    return out;
}

TStringArray DeleteProduct(std::u16string_view productCode) {
    return replyArray(single(makeRequest(u"DPR", {{"ProductCode", std::u16string(productCode)}}), messagesFor(u"DPR")));
}

// E.g. reply "h1","s": stripping the outer quotes leaves h1","s. The first quote at 2 gives handle
// "h1", and the stamp starts at 5, giving "s". Without a quote the whole text is the handle and
// the stamp is empty.
TStringArray FileReadBegin(std::u16string_view fileName) {
    Result r = single(makeRequest(u"FRB", {{"FileName", std::u16string(fileName)}}), messagesFor(u"FRB"));
    TStringArray out = replyArray(r);
    if (out[0] == kError) return out;
    // "handle","stamp": outer quotes off, handle to the next quote, then the
    // comma and the quote after it.
    std::u16string s = r.reply;
    if (s.size() >= 2) s = s.substr(1, s.size() - 2);
    else s.clear();
    size_t q = s.find(u'"');
    std::u16string handle = s.substr(0, q);
    std::u16string stamp = q == std::u16string::npos ? u"" : s.substr(std::min(s.size(), q + 3));
    return {handle, stamp};
}

TStringArray FileReadFinish(std::u16string_view handle) {
    return replyArray(single(makeRequest(u"FRF", {{"Handle", std::u16string(handle)}}), messagesFor(u"FRF")));
}

// Page after page on one connection, each asked for after the last name
// of the one before (protocol/wire.h), until a page without the mark.  A
// server of an older version refuses the field After (700) and is asked
// once more without it, for its one reply.
TStringArray2D GetDirectoryList(std::u16string_view folder, UnlistedFiles *unlisted) {
    // All pages share this one channel, so the listing is read on a single connection unless the
    // fallback below reopens it.
    RequestChannel channel;
    if (!channel.open()) return errorTable(channel.openFailure());
    TStringArray names;
    std::u16string after;
    bool paged = true;
    for (;;) {
        NamedFields fields{{"Folder", std::u16string(folder)}};
        if (paged) fields.emplace_back("After", after);
        Result r = channel.exchange(makeRequest(u"DIR", fields), messagesFor(u"DIR"), true);
        // The fallback fires only on the first request, while no name has arrived yet. After it,
        // paged is false, so After is omitted and that one reply ends the loop.
        if (paged && names.empty() && r.ok && ReplyErrorText(r.reply).starts_with(u"ERR(700)")) {
            paged = false;
            channel.close();
            if (!channel.open()) return errorTable(channel.openFailure());
            continue;
        }
        TStringArray check = replyArray(r);
        if (check[0] == kError) return {check};
        const wire::NameList page = wire::parseNameList(toWire(r.reply));
        for (const std::string &name : page.names)
            if (!name.empty()) names.push_back(fromWire(name));
        // The unlisted count and names come only from the last page, the one without the mark.
        if (unlisted && !page.more) {
            unlisted->count = page.unlistedCount;
            for (const std::string &name : page.unlisted) unlisted->names.push_back(fromWire(name));
        }
        // The loop also stops when no name has arrived or when the last name did not move past
        // after, so a page that repeats itself cannot loop forever.
        if (!paged || !page.more || names.empty() || names.back() == after) break;
        after = names.back();
    }
    // No file: one empty name, as one reply's list of none reads.
    if (names.empty()) names.push_back(u"");
    return {names};
}

TStringArray2D FindProductCodes(std::u16string_view searchKey) {
    // Keys of 13 or more characters are refused without contacting the server; shorter ones are
    // padded to 12 with '?'.
    if (searchKey.size() >= 13) return errorTable(kSearchKeyTooLong);
    auto key = padString(searchKey, 12, u'?', false);
    Result r = single(makeRequest(u"FPM", {{"SearchKey", key}}), messagesFor(u"FPM"));
    TStringArray check = replyArray(r);
    if (check[0] == kError) return {check};
    TStringArray2D out;
    for (const auto &code : wire::splitDataReply(toWire(r.reply), true))
        out.push_back({fromWire(code), u""});
    return out;
}

TStringArray GetUser(std::u16string_view userID) {
    // Only the user ID's length is checked; the empty password is not tested.
    auto problem = credentialProblem(userID, u"", false);
    if (!problem.empty()) return errorArray(problem);
    Result r = single(makeRequest(u"UGT", {{"UserID", std::u16string(userID)}}), messagesFor(u"UGT"));
    TStringArray check = replyArray(r);
    if (check[0] == kError) return check;
    return wireList(wire::splitDataReply(toWire(r.reply), true));
}

TStringArray LogInUser(std::u16string_view userID, std::u16string_view password) {
    auto problem = credentialProblem(userID, password, true);
    if (!problem.empty()) return errorArray(problem);
    return LogInUserUnchecked(userID, password);
}

TStringArray LogInUserUnchecked(std::u16string_view userID, std::u16string_view password) {
    auto request = makeRequest(u"LGI", {{"UserID", std::u16string(userID)}, {"UserPassword", std::u16string(password)}});
    // Re-login is off, so a log-in that gets 824 never starts another log-in from inside
    // exchangeBlock.
    return replyArray(single(request, messagesFor(u"LGI"), false));
}

std::u16string LogOutUser() {
    // Re-login is off: a not-logged-in reply is returned rather than logging in just to log out.
    return ackText(single(makeRequest(u"LGO", {{"UserID", gUserID}}), messagesFor(u"LGO"), false));
}

std::u16string SetFileDateTime(std::u16string_view folder, std::u16string_view file,
                               std::u16string_view stamp) {
    auto request = makeRequest(u"SDT", {{"Folder", std::u16string(folder)},
                                        {"FileName", std::u16string(file)},
                                        {"Stamp", std::u16string(stamp)}});
    return replyText(single(request, messagesFor(u"SDT")));
}

std::u16string SetPortDefinition(const PortStruct &p) {
    // "" means accepted; see acceptedText.
    return acceptedText(single(makeRequest(u"SPT", namedFieldsOf(p)), messagesFor(u"SPT")));
}

std::u16string SetPortOffsets(const PortStruct &p) {
    RequestMessages m{u"Set XY transmission to print server failed.",
                      u"No \"Set XY\" response from the print server."};
    return acceptedText(single(makeRequest(u"SXY", namedFieldsOf(p)), m));
}

TStringArray SetProduct(const TStringArray &productRow) {
    // The row's cells go by position in the SPD table's order, not by name.
    return replyArray(single(makeRequestInOrder(u"SPD", productRow), messagesFor(u"SPD")));
}

std::u16string GetServerSettings() {
    RequestMessages m{u"ERR, Transmission to the print server failed.",
                      u"ERR, No response from the print server."};
    return replyText(single(makeRequest(u"PSS"), m));
}

std::u16string GetServerVersion() {
    RequestMessages m{u"Transmission to the print server failed.", u"No response from the print server."};
    return replyText(single(makeRequest(u"VER"), m));
}

std::u16string CreateTable(std::u16string_view table, std::u16string_view definition) {
    auto request =
        makeRequest(u"TCR", {{"TableName", std::u16string(table)}, {"Definition", std::u16string(definition)}});
    return replyText(single(request, messagesFor(u"TCR")));
}

std::u16string GetTableDefinition(std::u16string_view table) {
    return replyText(single(makeRequest(u"TDF", {{"TableName", std::u16string(table)}}), messagesFor(u"TDF")));
}

std::u16string DropTable(std::u16string_view table) {
    return replyText(single(makeRequest(u"TRM", {{"TableName", std::u16string(table)}}), messagesFor(u"TRM")));
}

std::u16string AddUser(const UserRecStruct &user) { return userRequest(u"UAD", user); }
std::u16string ChangeUser(const UserRecStruct &user) { return userRequest(u"UCH", user); }
std::u16string DisableUser(const UserRecStruct &user) { return userRequest(u"UDE", user); }
std::u16string ActivateUser(const UserRecStruct &user) { return userRequest(u"URE", user); }

std::u16string CopyUser(const UserCopyStruct &user) {
    return ackText(single(makeRequest(u"USY", namedFieldsOf(user)), messagesFor(u"USY")));
}

std::u16string CachePassword(std::u16string_view userID, std::u16string_view password) {
    auto request =
        makeRequest(u"UPC", {{"UserID", std::u16string(userID)}, {"UserPassword", std::u16string(password)}});
    return ackText(single(request, messagesFor(u"UPC")));
}

TStringArray AddTableRow(std::u16string_view table, const TStringArray &columnNames,
                         const TStringArray &values) {
    // Add, change and delete differ only in verb; each returns [reply, ""] or the kError array.
    return rowRequest(u"RAD", table, columnNames, values);
}

TStringArray ChangeTableRow(std::u16string_view table, const TStringArray &columnNames,
                            const TStringArray &values) {
    return rowRequest(u"RCH", table, columnNames, values);
}

TStringArray DeleteTableRow(std::u16string_view table, const TStringArray &keyNames,
                            const TStringArray &keyValues) {
    return rowRequest(u"RDE", table, keyNames, keyValues);
}

TStringArray GetTableRow(std::u16string_view table, const TStringArray &keyNames,
                         const TStringArray &keyValues) {
    auto request = makeRequest(u"RGE", {{"TableName", std::u16string(table)},
                                        {"ColumnNames", joinEscapedList(keyNames)},
                                        {"Values", joinEscapedList(keyValues)}});
    Result r = single(request, messagesFor(u"RGE"));
    TStringArray check = replyArray(r);
    if (check[0] == kError) return check;
    // On success the record's fields come back as client strings, parsed by
    // wire::parseRecordReply.
    return wireList(wire::parseRecordReply(toWire(r.reply), 3));
}

}  // namespace cv::client
