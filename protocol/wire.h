#pragma once
// The request protocol between the client and the print server, as bytes.
// Both ends use this one module: the client to build requests and read
// replies, the print server to read requests and build replies.  It holds no
// state and knows nothing of sockets; every text is Windows-1252 bytes.
//
// Connection:  server -> "Corvanta Print Server ready 1.0" CR LF   (plain)
//              then per exchange one request frame and one reply.
//
// Request frame (client -> server):
//
//   +---+-----+---------------------------------------------+----------+
//   | Z | key | cipher text                                 | CR LF CR |
//   +---+-----+---------------------------------------------+----------+
//     1    2    encrypt(key, user(10) + check(8) + request)     3
//
//   user     the acting user, blank-padded behind to exactly 10 bytes
//   check    CRC-32 of the request text as 8 upper-case hex digits ("%08X")
//   request  the request text, at most 4,077 bytes (the cipher's working
//            buffer is 4,095 bytes)
//   key      two bytes from 32..126, fresh for every frame
//
// Reply frame (server -> client), every reply but the greeting:
//
//   "Z" key encrypt(key, check(8) + reply) CR LF      reply <= 4,087 bytes
//
// A file block (reply to "FRD") is a reply frame whose text is one piece of a
// line of the file, followed by ETX (byte 3) when the piece ends the line
// (its CR LF).  No block carries a NUL, an ETX or a CR or LF of its own: a
// file holding one is refused whole ("231"), never handed out cut.  Every
// other answer to "FRD" (the file's end "155", a refusal) is an error reply,
// which holds no ETX and begins "ERR"; a piece that would begin so is one
// byte long ("E"), the rest of its line following in the next block, which
// every reader joins to it.  So a block is the server's answer exactly when
// it holds no ETX and begins "ERR", whatever the file holds
// (isServerAnswer), and a reader that compares the text alone (an older
// client) never meets a line of the file in an answer's form either.
//
// Request text:  VERB                      ("PSS", "VER")
//                VERB,"f1","f2",...        (every other verb)
//                TCR,"table",definition    (the definition as the caller
//                                           gave it: "line|line|...")
// Per verb, some fields are escaped: a backslash goes before each "\", "|"
// and "\"" of the value; a list (column names, values) is escaped item by
// item and joined with "|" into one field.  The verb tables
// (protocol/verbs.h) tell which.
//
// Replies:  ACK
//           ERR,"ccc","text"              ccc: three digits, or "CRC"
//           "f1","f2",...                 data fields, escaped or not
//           "i1","i2","c1|c2|..."         a table row (record form)
//           "n1|n2|..."                   a directory list, whole
//           "n1|n2|...",">MORE"           a page of one: DIR with the
//                                         last name as After lists the
//                                         names after it (a reader of
//                                         the list alone stops at its
//                                         closing quote)
//           "n1|n2|...",">UNLISTED","k","u1|u2|..."
//                                         the last page of a folder
//                                         holding k files that no list
//                                         names, since no request could
//                                         (platform/paths.h isPlainName:
//                                         a "\" or a control character),
//                                         and as many of their names as
//                                         kUnlistedRoom holds, each
//                                         control character shown as "?"
//                                         (a reader of the list alone,
//                                         or of ">MORE" alone, passes
//                                         over it as over any other text
//                                         behind the list)
//           key=value CR key=value ...    the settings ("PSS")
//           any other text                a value (version, stamp, ...)
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/verbs.h"

namespace cv::wire {

inline constexpr std::string_view kGreeting = "Corvanta Print Server ready 1.0";
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kRequestEnd = "\r\n\r";
inline constexpr size_t kUserFieldLength = 10;
inline constexpr size_t kCheckLength = 8;
inline constexpr size_t kMaxEnciphered = 4095;
inline constexpr size_t kMaxRequestText = kMaxEnciphered - kUserFieldLength - kCheckLength;
inline constexpr size_t kMaxReplyText = kMaxEnciphered - kCheckLength;
// Most bytes a receiver reads for one reply or request.
inline constexpr size_t kMaxMessageBytes = 32768;
// How long the client waits for a reply once its request is sent.  The
// server answers within less (its bound on a print's wait for the printer
// stays below this), so that no request the client gave up on goes on.
inline constexpr int kReplyWaitMs = 20000;
// The code of a print's reply when its label went to the printer and the
// printer never confirmed it: the label may have printed, and the operator
// looks at the printer before printing it again.
inline constexpr int kMayHavePrintedCode = 707;
// The activity-log text of such a print begins with this mark, then the
// print's fields as every print's entry has them.  The server refuses "~" in
// every print field, so no other print's entry begins so.
inline constexpr std::string_view kMayHavePrintedLogMark = "~May have printed~ ";
// The code of a print refused before any byte of it went to the printer
// because the activity log cannot take its record: the administrator
// repairs the log, and prints go again by themselves once it takes records.
inline constexpr int kActivityLogDownCode = 709;
// The same refusal while the activity log's files are held by another
// reader or writer past the print's check: nothing is broken, and the
// print may be sent again in a moment.
inline constexpr int kActivityLogBusyCode = 710;
// The code and text of a log-in that found no turn for its password check
// in time: the server was busy checking others' passwords, none of this
// one was checked and it counts as no failed log-in.
inline constexpr int kServerBusyCode = 706;
inline constexpr std::string_view kLogInsBusyText = "Server busy: too many log-ins at once";
inline constexpr char kEndOfText = '\x03';
inline constexpr char kFrameMark = 'Z';

// ---- Check digits and frames ----------------------------------------------

// CRC-32 of text as eight upper-case hexadecimal digits.
std::string checkDigits(std::string_view text);

// The request frame, or nullopt when it cannot be built whole: a user ID over
// 10 bytes (it would shift the fields behind it), a request text over 4,077
// bytes, or a key that is not two bytes of 32..126.
std::optional<std::string> buildRequestFrame(std::string_view user, std::string_view request,
                                             std::string_view key);

enum class FrameStatus {
    kOk,
    kNotFramed,      // does not begin with "Z" (leading bytes <= 32 skipped)
    kMalformed,      // too short to hold key, user and check
    kCheckMismatch,  // the check digits do not match the request text
};
struct RequestFrame {
    std::string user;     // the user field with its padding blanks removed
    std::string request;  // the request text
};
// Reads one request frame (its "CR LF CR" end may be present or not).
FrameStatus parseRequestFrame(std::string_view bytes, RequestFrame *out);
// True once what arrived is a whole request: a frame whose check digits
// match, anything that ends with CR LF CR, or unframed text holding a LF.
bool requestComplete(std::string_view received);

// "Z" + key + encrypt(check + reply) + CR LF; nullopt when the reply is over
// 4,087 bytes or the key is not two bytes of 32..126.  A file block is framed
// the same way (its text ends with ETX when it ends a line).
std::optional<std::string> frameReply(std::string_view reply, std::string_view key);
// The greeting as sent: kGreeting + CR LF.
std::string greetingLine();

// ---- Reading replies (receiving side) --------------------------------------

// True once received holds a whole reply: framed, when its check digits
// match; plain, when it ends with LF.  Leading bytes <= 32 are skipped (the
// line end of an earlier reply).
bool replyComplete(std::string_view received);
// The reply text: framed replies deciphered, checked and trimmed; a check
// mismatch gives the error reply ERR,"CRC","CRC mismatch".  Plain replies
// trimmed.  Bytes from the first NUL on are ignored.
std::string decodeReply(std::string_view received);

struct FileBlock {
    std::string text;  // the piece without ETX and without the frame's line end
    bool lastBlock = false;  // the piece ended a line (it held ETX)
};
// An answer to "FRD" begins so when it is no block of the file.
inline constexpr std::string_view kErrorReplyStart = "ERR";
// Whether a block decoded as above is the server's answer (the file's end,
// a refusal, a check mismatch) rather than a piece of the file: it ended
// no line and begins as an error reply.
bool isServerAnswer(const FileBlock &block);
bool fileBlockComplete(std::string_view received);
FileBlock decodeFileBlock(std::string_view received);

// ---- Request texts -----------------------------------------------------------

// Backslash before each "\", "|" and "\"".
std::string escapeField(std::string_view value);
// Each item escaped, joined with "|".
std::string joinEscaped(const std::vector<std::string> &items);
// Removes each backslash and keeps the byte after it.
std::string unescapeText(std::string_view text);
// Splits an escaped list at unescaped "|" and unescapes each item.  An empty
// field is one empty item.
std::vector<std::string> splitEscapedList(std::string_view field);

// VERB, then ,"field" for each field (fields sent as given: the caller
// escapes where the verb wants it).  No fields: the bare verb.
std::string requestText(std::string_view verb, const std::vector<std::string> &fields);
// TCR,"table",definition
std::string createTableText(std::string_view table, std::string_view definition);

// Which fields of a verb are escaped: fieldForm() of protocol/verbs.h,
// from the verb's table.

struct RequestText {
    std::string verb;
    std::vector<std::string> fields;  // decoded as fieldForm says
};
// Splits a request text into its verb (a capital letter, then two capital
// letters or digits) and fields.  False (with *error saying
// why) for a text that does not follow the grammar.  A plain field ends at
// the first double quote followed by ,"  or by the end of the text, so a
// stray quote inside a print field does not shift the fields after it.
bool parseRequestText(std::string_view text, RequestText *out, std::string *error = nullptr);
// Whether a plain field carries value whole wherever it stands in a
// request: parseRequestText ends a plain field at a quote followed by ,"
// or by the text's end, so a value holding "," (a quote, a comma and a
// quote), or ending in ", before its closing quote, ends early and shifts
// the fields after it.  Every other value, quotes and commas in it
// included, travels as it stands.
bool plainFieldCarries(std::string_view value);

// ---- Building replies (server side) -----------------------------------------

std::string ackReply();  // "ACK"
// ERR,"ccc","text"; a number is written with three digits (71 -> "071").
std::string errorReply(int code, std::string_view text);
std::string errorReply(std::string_view code, std::string_view text);
// "f1","f2",...; escaped puts a backslash before "\", "|" and "\"".
std::string dataReply(const std::vector<std::string> &fields, bool escaped);
// A table row: "item1","item2","c1|c2|..."; items and cells escaped.  The
// client skips the first two items; they must hold no comma.  Suggested:
// the column count and the escaped "|"-list of column names.
std::string recordReply(std::string_view item1, std::string_view item2,
                        const std::vector<std::string> &cells);
// A directory list: "n1|n2|..." (names escaped); more: a page, the list
// going on after its last name (",">MORE"" behind it); else, the names the
// listing left out, when there are any, behind it as ",">UNLISTED"" marks
// them.
inline constexpr std::string_view kMoreNames = ">MORE";
inline constexpr std::string_view kUnlistedNames = ">UNLISTED";
inline constexpr size_t kUnlistedRoom = kMaxReplyText / 2;
std::string nameListReply(const std::vector<std::string> &names, bool more = false,
                          const std::vector<std::string> &unlisted = {});
// The most room what nameListReply puts behind the list takes, with these
// names left out: a page keeps it free whether it is the last or not.
size_t nameListMarkRoom(const std::vector<std::string> &unlisted);
// The settings: key=value lines separated by CR.
std::string settingsReply(const std::vector<std::pair<std::string, std::string>> &settings);

// ---- Parsing replies (client side) -----------------------------------------

// "ERR(" + code + ") " + text for an error reply ("ERR(824) User not logged
// in"); "" for any other reply.
std::string replyErrorText(std::string_view reply);
// True when reply is exactly the error reply with this code and text.
bool isErrorReply(std::string_view reply, std::string_view code, std::string_view text);
// Consume one field from the front of *rest: one leading comma and one
// leading quote are dropped; the field runs to the next quote (dropped too),
// or is all the rest when there is none.  The escaped form takes the byte
// after a backslash literally.
std::string nextQuotedField(std::string *rest);
std::string nextEscapedField(std::string *rest);
// All fields of a data reply.
std::vector<std::string> splitDataReply(std::string_view reply, bool escaped);
// Record form: skips n-1 items (each up to its comma; a quoted item may hold
// escaped quotes), drops the opening quote of the n-th and splits it at
// unescaped "|" up to its unescaped closing quote.  Rows use n = 3, "DIR"
// n = 1.
std::vector<std::string> parseRecordReply(std::string_view reply, int n);
// A directory list or a page of one: its names, whether more follow, and
// of the files the listing left out how many there are (unlistedCount) and
// the names the reply carries of them, as shown (unlisted).
struct NameList {
    std::vector<std::string> names;
    bool more = false;
    size_t unlistedCount = 0;
    std::vector<std::string> unlisted;
};
NameList parseNameList(std::string_view reply);
// The "PSS" reply as key/value pairs (lines split at CR or LF, at the first
// "=").
std::vector<std::pair<std::string, std::string>> parseSettingsReply(std::string_view reply);

}  // namespace cv::wire
