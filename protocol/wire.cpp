/*
 * Frames, checks and parses the protocol's text. A request frame is the frame mark, a
 * two-character key, then the enciphered space-padded user field, eight hex check digits of the
 * request's CRC-32 and the request, ending in kRequestEnd. Reply and file-block frames carry only
 * check digits and text and end in kLineEnd. Unframed text is also accepted, as sent or trimmed.
 * Inside frames, requests are a verb and quoted fields read by the forms of verbs.h; replies are
 * ERR lines or quoted data whose "\\", "|" and '"' may carry backslash escapes.
 */
#include "protocol/wire.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "common/cipher.h"
#include "common/crc32.h"

namespace cv::wire {
namespace {

// Every control byte and the space (codes 0..32) count as blank, so trims drop CR, LF and tabs
// too.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view trimView(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view skipLeadingBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    return s;
}

// Bytes from the first NUL on are ignored, so a zero-filled receive buffer reads as its text.
std::string_view upToNul(std::string_view s) {
    size_t z = s.find('\0');
    return z == std::string_view::npos ? s : s.substr(0, z);
}

// Exactly two printable ASCII characters, since frames take bytes 1 and 2 as the key.
bool validKey(std::string_view key) {
    if (key.size() != 2) return false;
    for (char c : key)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) return false;
    return true;
}

bool isReserved(char c) { return c == '\\' || c == '|' || c == '"'; }

// Removes the frame's line end: CR LF CR of a request or CR LF of a reply.
std::string_view dropFrameEnd(std::string_view s) {
    // The three-byte request end is tried first; otherwise a request end would only lose its last
    // two bytes.
    if (s.size() >= 3 && s.substr(s.size() - 3) == kRequestEnd) return s.substr(0, s.size() - 3);
    if (s.size() >= 2 && s.substr(s.size() - 2) == kLineEnd) return s.substr(0, s.size() - 2);
    return s;
}

struct DecodedFrame {
    bool framed = false;
    bool checkOk = false;
    std::string text;
};

// A reply frame: decipher after the key; the check covers the reply as sent.
// A sender that trimmed before taking its check is accepted too.
DecodedFrame decodeReplyFrame(std::string_view received) {
    DecodedFrame d;
    std::string_view s = skipLeadingBlanks(upToNul(received));
    // Unframed: the trimmed text with framed false, which decodeReply returns unchanged.
    if (s.empty() || s[0] != kFrameMark) {
        d.text = std::string(trimView(s));
        return d;
    }
    d.framed = true;
    // Too short for a key: framed but checkOk false, which decodeReply turns into the CRC error.
    if (s.size() < 3) return d;
    std::string plain = cv::decrypt(s.substr(1, 2), dropFrameEnd(s.substr(3)));
    std::string_view p = plain;
    while (!p.empty() && (p.back() == '\r' || p.back() == '\n')) p.remove_suffix(1);
    p = skipLeadingBlanks(p);
    if (p.size() < kCheckLength) return d;
    std::string_view check = p.substr(0, kCheckLength);
    std::string_view body = p.substr(kCheckLength);
    std::string_view trimmed = trimView(body);
    // Either check is accepted: a sender whose digits cover "ACK" while it sent " ACK " matches
    // through the trimmed body.
    d.checkOk = check == checkDigits(body) || check == checkDigits(trimmed);
    d.text = std::string(trimmed);
    return d;
}

std::string quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    out.append(s);
    out.push_back('"');
    return out;
}

}  // namespace

std::string checkDigits(std::string_view text) {
    char buf[9];
    // Zero-padded, uppercase and eight digits wide: a CRC of 0x1A2B gives "00001A2B"; nine bytes
    // hold the digits and the NUL.
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(cv::crc32(text)));
    return buf;
}

std::optional<std::string> buildRequestFrame(std::string_view user, std::string_view request,
                                             std::string_view key) {
    // Over-long input is refused with nullopt rather than cut short.
    if (user.size() > kUserFieldLength || request.size() > kMaxRequestText || !validKey(key))
        return std::nullopt;
    std::string plain(user);
    // The user is padded with spaces to a fixed width; parseRequestFrame strips trailing spaces,
    // so a name ending in spaces comes back without them.
    plain.resize(kUserFieldLength, ' ');
    plain += checkDigits(request);
    plain.append(request);
    std::string frame(1, kFrameMark);
    frame.append(key);
    frame += cv::encrypt(key, plain);
    frame.append(kRequestEnd);
    return frame;
}

FrameStatus parseRequestFrame(std::string_view bytes, RequestFrame *out) {
    std::string_view s = skipLeadingBlanks(bytes);
    if (s.empty() || s[0] != kFrameMark) return FrameStatus::kNotFramed;
    s = dropFrameEnd(s);
    // Both the frame and its deciphered text must hold the user field and check digits before the
    // substr calls below take them apart.
    if (s.size() < 3 + kUserFieldLength + kCheckLength) return FrameStatus::kMalformed;
    std::string plain = cv::decrypt(s.substr(1, 2), s.substr(3));
    if (plain.size() < kUserFieldLength + kCheckLength) return FrameStatus::kMalformed;
    std::string_view p = plain;
    std::string_view check = p.substr(kUserFieldLength, kCheckLength);
    std::string_view request = p.substr(kUserFieldLength + kCheckLength);
    // The check covers the request text only, not the user field.
    if (check != checkDigits(request)) return FrameStatus::kCheckMismatch;
    if (out) {
        std::string_view user = p.substr(0, kUserFieldLength);
        while (!user.empty() && user.back() == ' ') user.remove_suffix(1);
        out->user = std::string(user);
        out->request = std::string(request);
    }
    return FrameStatus::kOk;
}

bool requestComplete(std::string_view received) {
    std::string_view s = skipLeadingBlanks(received);
    if (s.empty()) return false;
    // A text ending in the request end is complete whether framed or not; an unframed one also
    // ends at its first LF.
    if (s.size() >= 3 && s.substr(s.size() - 3) == kRequestEnd) return true;
    if (s[0] != kFrameMark) return s.find('\n') != std::string_view::npos;
    // A framed request without its end is complete once it parses with a matching check, so a
    // cut-off frame keeps the reader waiting.
    return parseRequestFrame(s, nullptr) == FrameStatus::kOk;
}

std::optional<std::string> frameReply(std::string_view reply, std::string_view key) {
    if (reply.size() > kMaxReplyText || !validKey(key)) return std::nullopt;
    std::string frame(1, kFrameMark);
    frame.append(key);
    // The check digits go inside the cipher ahead of the reply; replies carry no user field.
    frame += cv::encrypt(key, checkDigits(reply) + std::string(reply));
    frame.append(kLineEnd);
    return frame;
}

std::string greetingLine() { return std::string(kGreeting) + std::string(kLineEnd); }

bool replyComplete(std::string_view received) {
    std::string_view s = skipLeadingBlanks(upToNul(received));
    if (s.empty()) return false;
    // s is not empty here, so received is not empty and back() is valid. A framed reply is
    // complete only once its check matches, so a partial frame keeps the reader reading.
    if (s[0] != kFrameMark) return received.back() == '\n';
    return decodeReplyFrame(s).checkOk;
}

std::string decodeReply(std::string_view received) {
    DecodedFrame d = decodeReplyFrame(received);
    // A framed reply failing its check becomes a local ERR reply with code "CRC", so callers
    // handle it like an error from the server.
    if (d.framed && !d.checkOk) return errorReply("CRC", "CRC mismatch");
    return d.text;
}

namespace {

struct BlockParse {
    bool framed = false;
    bool checkOk = false;
    std::string text;  // still holding ETX
};

BlockParse parseBlock(std::string_view received) {
    BlockParse b;
    std::string_view s = skipLeadingBlanks(upToNul(received));
    if (s.empty() || s[0] != kFrameMark) {
        b.text = std::string(s);
        return b;
    }
    b.framed = true;
    if (s.size() < 3) return b;
    // The frame end is not cut from the ciphertext as in replies; it is found in the deciphered
    // text below.
    std::string plain = cv::decrypt(s.substr(1, 2), s.substr(3));
    // The frame's line end: from the last CR standing before the final byte.
    if (plain.size() >= 2) {
        // The search starts before the final byte: for "data\r\n" it finds the CR at 4 and erases
        // from there, leaving "data".
        size_t cr = plain.rfind('\r', plain.size() - 2);
        if (cr != std::string::npos) plain.erase(cr);
    }
    if (plain.size() < kCheckLength) return b;
    std::string_view p = plain;
    // The check covers everything after the digits, ETX included.
    b.checkOk = p.substr(0, kCheckLength) == checkDigits(p.substr(kCheckLength));
    b.text = std::string(p.substr(kCheckLength));
    return b;
}

}  // namespace

bool fileBlockComplete(std::string_view received) {
    std::string_view s = skipLeadingBlanks(upToNul(received));
    if (s.empty()) return false;
    // An unframed block is complete at its line end; a framed one once its check matches.
    if (s[0] != kFrameMark) return received.back() == '\n';
    return parseBlock(s).checkOk;
}

bool isServerAnswer(const FileBlock &block) {
    // A block that is not the last and opens like an error reply is the server answering instead
    // of sending data.
    return !block.lastBlock && block.text.starts_with(kErrorReplyStart);
}

FileBlock decodeFileBlock(std::string_view received) {
    BlockParse b = parseBlock(received);
    FileBlock out;
    if (b.framed && !b.checkOk) {
        out.text = errorReply("CRC", "CRC mismatch");
        return out;
    }
    // A block is the last when it holds ETX anywhere; framed text loses every ETX byte, unframed
    // text is only trimmed.
    out.lastBlock = b.text.find(kEndOfText) != std::string::npos;
    if (b.framed) {
        std::erase(b.text, kEndOfText);
        out.text = std::move(b.text);
    } else {
        out.text = std::string(trimView(b.text));
    }
    return out;
}

std::string escapeField(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        // Each reserved byte gets one backslash: a|b"c becomes a\|b\"c.
        if (isReserved(c)) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// Items are escaped before joining, so a "|" inside an item never splits it; an empty vector and a
// single empty item both give "".
std::string joinEscaped(const std::vector<std::string> &items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out.push_back('|');
        out += escapeField(items[i]);
    }
    return out;
}

std::string unescapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            // A backslash keeps the next byte literally; a lone backslash at the end is dropped.
            if (++i >= text.size()) break;
        }
        out.push_back(text[i]);
    }
    return out;
}

std::vector<std::string> splitEscapedList(std::string_view field) {
    // Starts with one item, so "" splits into one empty item: ["a\|b|c"] reads as "a|b" and "c".
    std::vector<std::string> items(1);
    for (size_t i = 0; i < field.size(); ++i) {
        char c = field[i];
        if (c == '\\') {
            if (i + 1 < field.size()) items.back().push_back(field[++i]);
        } else if (c == '|') {
            items.emplace_back();
        } else {
            items.back().push_back(c);
        }
    }
    return items;
}

// Fields are quoted but not escaped here; callers escape escaped-form fields and check plain ones
// with plainFieldCarries.
std::string requestText(std::string_view verb, const std::vector<std::string> &fields) {
    std::string out(verb);
    for (const auto &f : fields) {
        out.push_back(',');
        out += quoted(f);
    }
    return out;
}

std::string createTableText(std::string_view table, std::string_view definition) {
    // The definition goes in unquoted, as the kRest form reads it.
    return "TCR," + quoted(table) + "," + std::string(definition);
}

bool parseRequestText(std::string_view text, RequestText *out, std::string *error) {
    auto fail = [&](const char *why) {
        if (error) *error = why;
        return false;
    };
    if (text.size() < 3) return fail("request shorter than a verb");
    RequestText r;
    r.verb = std::string(text.substr(0, 3));
    // A capital letter, then capital letters or digits ("PF2").
    for (size_t i = 0; i < r.verb.size(); ++i) {
        char c = r.verb[i];
        bool letter = c >= 'A' && c <= 'Z', digit = c >= '0' && c <= '9';
        // First a capital, then capitals or digits: "PF2" passes, "2PF" and "pab" fail.
        if (!letter && !(digit && i > 0)) return fail("verb is not a capital letter and two capitals or digits");
    }
    size_t pos = 3;
    // A bare verb such as "VER" has no fields.
    if (pos == text.size()) {
        *out = std::move(r);
        return true;
    }
    if (text[pos] != ',') return fail("no comma after the verb");
    ++pos;
    for (size_t index = 0;; ++index) {
        FieldForm form = fieldForm(r.verb, index);
        // The rest form takes the remaining text whole, dropping one pair of surrounding quotes if
        // present, and ends the fields.
        if (form == FieldForm::kRest) {
            std::string_view rest = text.substr(pos);
            if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
                rest = rest.substr(1, rest.size() - 2);
            r.fields.emplace_back(rest);
            break;
        }
        if (pos >= text.size() || text[pos] != '"') return fail("field does not begin with a quote");
        ++pos;
        std::string raw;
        bool closed = false;
        while (pos < text.size()) {
            char c = text[pos];
            // In escaped forms a backslash pair is copied raw, so an escaped quote never closes
            // the field; only kEscaped is unescaped below, while kEscapedList stays escaped for
            // splitEscapedList.
            if (form != FieldForm::kPlain && c == '\\' && pos + 1 < text.size()) {
                raw.push_back(c);
                raw.push_back(text[pos + 1]);
                pos += 2;
                continue;
            }
            if (c == '"') {
                bool atEnd = pos + 1 == text.size();
                bool beforeNext = text.substr(pos + 1, 2) == ",\"";
                // In a plain field a quote closes only at the end of the text or before ",\"", so
                // "say "hi" now" keeps its inner quotes; in escaped forms any unescaped quote
                // closes.
                if (form != FieldForm::kPlain || atEnd || beforeNext) {
                    closed = true;
                    ++pos;
                    break;
                }
            }
            raw.push_back(c);
            ++pos;
        }
        if (!closed) return fail("field without closing quote");
        r.fields.push_back(form == FieldForm::kEscaped ? unescapeText(raw) : std::move(raw));
        if (pos == text.size()) break;
        // After a closing quote only a comma or the end of the text may follow.
        if (text[pos] != ',') return fail("no comma between fields");
        ++pos;
    }
    *out = std::move(r);
    return true;
}

// A plain value carries when it holds no "\",\"": with the closing quote added, a value a", would
// give a",", and the parser would end the field at its first quote.
bool plainFieldCarries(std::string_view value) {
    // The closing quote counts: a value ending in ", meets it as ",".
    return (std::string(value) + '"').find("\",\"") == std::string::npos;
}

std::string ackReply() { return "ACK"; }

std::string errorReply(int code, std::string_view text) {
    char buf[16];
    // The code is printed with at least three digits: 7 becomes "007".
    std::snprintf(buf, sizeof buf, "%03d", code);
    return errorReply(std::string_view(buf), text);
}

std::string errorReply(std::string_view code, std::string_view text) {
    // Code and text are quoted without escaping.
    return "ERR," + quoted(code) + "," + quoted(text);
}

std::string dataReply(const std::vector<std::string> &fields, bool escaped) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out.push_back(',');
        out += quoted(escaped ? escapeField(fields[i]) : fields[i]);
    }
    return out;
}

// Two escaped items, then the cells joined at "|"; parseRecordReply with n of 3 reads the cells
// back.
std::string recordReply(std::string_view item1, std::string_view item2,
                        const std::vector<std::string> &cells) {
    return quoted(escapeField(item1)) + "," + quoted(escapeField(item2)) + "," +
           quoted(joinEscaped(cells));
}

namespace {
// The text behind a listing's last page naming the files it left out, ""
// when it left none out.
std::string unlistedMark(const std::vector<std::string> &unlisted) {
    if (unlisted.empty()) return {};
    std::vector<std::string> shown;
    size_t size = 0;
    for (std::string name : unlisted) {
        for (char &c : name)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        const size_t add = escapeField(name).size() + (shown.empty() ? 0 : 1);
        // Names are added in order while their escaped lengths and "|" separators fit
        // kUnlistedRoom; the first that would not fit ends the list, while the count sent is still
        // every unlisted name.
        if (size + add > kUnlistedRoom) break;
        size += add;
        shown.push_back(std::move(name));
    }
    return "," + quoted(kUnlistedNames) + "," + quoted(std::to_string(unlisted.size())) + "," +
           quoted(joinEscaped(shown));
}
}  // namespace

std::string nameListReply(const std::vector<std::string> &names, bool more,
                          const std::vector<std::string> &unlisted) {
    // When more pages follow, the more mark is sent and unlisted is not.
    return quoted(joinEscaped(names)) + (more ? "," + quoted(kMoreNames) : unlistedMark(unlisted));
}

size_t nameListMarkRoom(const std::vector<std::string> &unlisted) {
    // The room to keep free for a page's mark: the larger of the more mark with its comma and the
    // unlisted mark.
    return std::max(1 + quoted(kMoreNames).size(), unlistedMark(unlisted).size());
}

std::string settingsReply(const std::vector<std::pair<std::string, std::string>> &settings) {
    std::string out;
    for (size_t i = 0; i < settings.size(); ++i) {
        // Settings are joined with CR; parseSettingsReply splits on CR or LF.
        if (i) out.push_back('\r');
        out += settings[i].first + "=" + settings[i].second;
    }
    return out;
}

std::string replyErrorText(std::string_view reply) {
    if (reply.substr(0, 3) != "ERR") return {};
    std::string out = "ERR(";
    // Fixed offsets read the code at 5..7 and the text from 11 up to its closing quote:
    // ERR,"042","No file" becomes ERR(042) No file.
    if (reply.size() > 5) out.append(reply.substr(5, 3));
    out += ") ";
    if (reply.size() > 12) out.append(reply.substr(11, reply.size() - 12));
    return out;
}

bool isErrorReply(std::string_view reply, std::string_view code, std::string_view text) {
    // An exact match against the reply errorReply would build, quotes included.
    return reply == errorReply(code, text);
}

namespace {
std::string nextField(std::string *rest, bool escaped) {
    std::string_view s = *rest;
    // One leading comma and one opening quote are dropped; the field runs to the next quote not
    // escaped.
    if (!s.empty() && s[0] == ',') s.remove_prefix(1);
    if (!s.empty() && s[0] == '"') s.remove_prefix(1);
    std::string field;
    size_t i = 0;
    bool closed = false;
    for (; i < s.size(); ++i) {
        if (escaped && s[i] == '\\') {
            if (i + 1 < s.size()) field.push_back(s[++i]);
            continue;
        }
        if (s[i] == '"') {
            closed = true;
            break;
        }
        field.push_back(s[i]);
    }
    *rest = closed ? std::string(s.substr(i + 1)) : std::string();
    return field;
}
}  // namespace

std::string nextQuotedField(std::string *rest) { return nextField(rest, false); }
std::string nextEscapedField(std::string *rest) { return nextField(rest, true); }

std::vector<std::string> splitDataReply(std::string_view reply, bool escaped) {
    std::vector<std::string> out;
    std::string rest(reply);
    while (!rest.empty()) out.push_back(nextField(&rest, escaped));
    return out;
}

NameList parseNameList(std::string_view reply) {
    NameList out;
    // The names are the first item's cells, split at unescaped "|".
    out.names = parseRecordReply(reply, 1);
    // Behind the list's closing quote: nothing, or the page's mark.
    size_t pos = reply.empty() || reply[0] != '"' ? 0 : 1;
    for (; pos < reply.size() && reply[pos] != '"'; ++pos)
        if (reply[pos] == '\\') ++pos;
    const std::string_view behind = pos < reply.size() ? reply.substr(pos + 1) : std::string_view();
    // More pages only when the more mark is exactly all that follows the list.
    out.more = behind == "," + quoted(kMoreNames);
    const std::string unlisted = "," + quoted(kUnlistedNames) + ",";
    if (behind.starts_with(unlisted)) {
        std::string rest(behind.substr(unlisted.size()));
        const std::string count = nextQuotedField(&rest);
        // A count that does not parse leaves unlistedCount unchanged.
        std::from_chars(count.data(), count.data() + count.size(), out.unlistedCount);
        // The names' list: its quotes off, split at unescaped "|".
        if (rest.size() >= 3 && rest.starts_with(",\"") && rest.back() == '"')
            for (std::string &name : splitEscapedList(std::string_view(rest).substr(2, rest.size() - 3)))
                if (!name.empty()) out.unlisted.push_back(std::move(name));
    }
    return out;
}

std::vector<std::string> parseRecordReply(std::string_view reply, int n) {
    size_t pos = 0;
    // Skips n-1 items at commas outside quotes, skipping the byte after a backslash inside quotes:
    // for "x","y","a|b\|c" and n of 3 the cells are "a" and "b|c".
    for (int item = 1; item < n; ++item) {
        bool inQuotes = false;
        while (pos < reply.size()) {
            char c = reply[pos++];
            if (inQuotes && c == '\\') {
                ++pos;
            } else if (c == '"') {
                inQuotes = !inQuotes;
            } else if (c == ',' && !inQuotes) {
                break;
            }
        }
    }
    if (pos < reply.size() && reply[pos] == '"') ++pos;
    // An empty item gives one empty cell.
    std::vector<std::string> cells(1);
    for (; pos < reply.size(); ++pos) {
        char c = reply[pos];
        if (c == '\\') {
            if (pos + 1 < reply.size()) cells.back().push_back(reply[++pos]);
        } else if (c == '"') {
            break;
        } else if (c == '|') {
            cells.emplace_back();
        } else {
            cells.back().push_back(c);
        }
    }
    return cells;
}

std::vector<std::pair<std::string, std::string>> parseSettingsReply(std::string_view reply) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t pos = 0;
    // Runs to pos equal to size so a last line without a line end is read; CR LF yields an empty
    // line between, which, like any line without "=", is skipped: "A=1\r\nB=2" gives A and B.
    while (pos <= reply.size()) {
        size_t end = reply.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = reply.size();
        std::string_view line = reply.substr(pos, end - pos);
        size_t eq = line.find('=');
        if (eq != std::string_view::npos)
            out.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
        pos = end + 1;
    }
    return out;
}

}  // namespace cv::wire
