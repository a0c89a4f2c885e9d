/*
 * Turns the address and port texts of a login form into the forms shown and compared: digit
 * filtering, zero padding of octets to three digits, and removal of leading zeros for display.
 * ownAddresses lists this machine's IPv4 addresses in the same zero-padded "ddd.ddd.ddd.ddd" form
 * composeAddress builds, so isLocalModeCandidate can compare a typed address with them as plain
 * text. machineAddress picks one of those addresses, and versionFromReply and windowTitle build
 * the window title from a server reply.
 */
#include "client/link/login_rules.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstdio>

namespace cv::client {
namespace {
// Widens each byte to one char16_t, which keeps the characters only for ASCII text such as the
// snprintf output below.
std::u16string ascii(const std::string &s) { return std::u16string(s.begin(), s.end()); }

// The value of a text of 1 to maxDigits digits, else -1.
int digitsValue(const std::u16string &o, size_t maxDigits) {
    if (o.empty() || o.size() > maxDigits) return -1;
    int v = 0;
    for (char16_t c : o) {
        if (c < u'0' || c > u'9') return -1;
        // maxDigits is 3 or 5 at every call here, so v stays below 100000 and cannot overflow.
        v = v * 10 + (c - u'0');
    }
    return v;
}
}  // namespace

std::u16string digitsOnly(const std::u16string &text, bool *removed) {
    std::u16string out;
    for (char16_t c : text)
        if (c >= u'0' && c <= u'9') out.push_back(c);
    // removed tells whether any character was dropped: "12a3" gives "123" and true.
    if (removed) *removed = out.size() != text.size();
    return out;
}

std::u16string padLeft(const std::u16string &text, size_t width) {
    // A text already as wide or wider is kept whole, not cut: padLeft("1234", 3) is "1234".
    return text.size() >= width ? text : std::u16string(width - text.size(), u'0') + text;
}

std::u16string portShown(const std::u16string &port) {
    const size_t first = port.find_first_not_of(u'0');
    // An all-zero text such as "000" shows as "0"; an empty text stays empty.
    if (first == std::u16string::npos) return port.empty() ? port : u"0";
    return port.substr(first);
}

std::u16string shownAddress(const std::u16string &address) {
    std::u16string out;
    size_t start = 0;
    for (;;) {
        const size_t dot = address.find(u'.', start);
        out += portShown(address.substr(start, dot == std::u16string::npos ? dot : dot - start));
        if (dot == std::u16string::npos) return out;
        out += u'.';
        start = dot + 1;
    }
}

std::u16string composeAddress(const std::array<std::u16string, 4> &octets) {
    std::u16string out;
    for (size_t i = 0; i < 4; ++i) {
        if (i) out += u'.';
        out += padLeft(octets[i], 3);
    }
    return out;
}

std::array<std::u16string, 4> splitAddress(const std::u16string &address) {
    std::array<std::u16string, 4> out;
    for (size_t i = 0; i < 4; ++i) {
        // Reads composeAddress's fixed layout: octet i is the three characters at 4*i, and a short
        // text leaves the later octets empty.
        size_t start = i * 4;
        if (start < address.size()) out[i] = address.substr(start, 3);
    }
    return out;
}

std::vector<std::u16string> ownAddresses() {
    std::vector<std::u16string> out;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs *a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        uint32_t ip = ntohl(reinterpret_cast<sockaddr_in *>(a->ifa_addr)->sin_addr.s_addr);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%03u.%03u.%03u.%03u", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255,
                      ip & 255);
        out.push_back(ascii(buf));
    }
    freeifaddrs(list);
    return out;
}

std::u16string machineAddress() {
    auto own = ownAddresses();
    for (const auto &a : own)
        if (a.compare(0, 3, u"127") != 0) return a;
    // When only loopback addresses exist, the first of them is returned.
    return own.empty() ? u"No. IP Address" : own.front();
}

bool isLocalModeCandidate(const std::u16string &serverType, const std::array<std::u16string, 4> &octets,
                          const std::u16string &port, const std::vector<std::u16string> &own,
                          const std::u16string &ownPort) {
    if (serverType != u"Client") return false;
    // Ports are at most 5 digits (the port edit's length).
    const int ownPortValue = digitsValue(ownPort, 5);
    // The port check is skipped when ownPort is not 1 to 5 digits; otherwise values are compared,
    // so "08080" matches "8080".
    if (ownPortValue >= 0 && digitsValue(port, 5) != ownPortValue) return false;
    std::array<std::u16string, 4> padded;
    for (size_t i = 0; i < 4; ++i) padded[i] = padLeft(octets[i], 3);
    int last = digitsValue(padded[3], 3);
    // Any 127 address ending in 1 to 255 counts as local without looking at own; an ending of
    // "000" does not.
    if (padded[0] == u"127" && padded[3] != u"000" && last >= 0 && last <= 255) return true;
    std::u16string typed = composeAddress(padded);
    for (const auto &a : own)
        if (a == typed) return true;
    return false;
}

std::u16string versionFromReply(const std::u16string &reply) {
    size_t colon = reply.find(u':');
    // The tenth character after the colon (1-based from the text's start
    // when there is no colon).
    size_t start = colon == std::u16string::npos ? 9 : colon + 10;
    size_t bracket = reply.find(u'[');
    // A reply with no "[" at or after start gives an empty version.
    if (bracket == std::u16string::npos || bracket < start) return {};
    return reply.substr(start, bracket - start);
}

std::u16string windowTitle(const std::u16string &serverType, const std::u16string &version, bool localMode) {
    std::u16string title = (serverType == u"Standalone" ? u"Corvanta Standalone v" : u"Corvanta Client v") + version;
    if (localMode) title.insert(0, kLocalModeTitle);
    return title;
}

}  // namespace cv::client
