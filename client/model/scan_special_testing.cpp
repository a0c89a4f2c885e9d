// The special-testing structures of a scan: "&(" (N-code), "=\" (red-cell
// antigens) and "&{" (HLA and platelet antigens).
#include "client/model/scan_decoder.h"
#include "client/model/scan_text.h"

namespace cv::client {

namespace {

using scan::allDigits;
using scan::number;

// Column 0 of a red-cell-antigen row of "Pos17_18.txt" names its meaning.
constexpr std::u16string_view kReserved = u"reserved for future use";
// A positions 17-18 row whose column 0 is this text makes positions17_18Problem refuse the code,
// just as kReserved does; any other text passes.
constexpr std::u16string_view kRemoved = u"removed";

// Only the literal "1aaaa" or an upper-case N followed by exactly four digits passes. "N0123" is
// accepted, but "n0123" and "N012" are not: letter case counts here even though nCodeListed
// ignores it.
bool nCodeFormValid(std::u16string_view c) {
    return c == u"1aaaa" || (c.size() == 5 && c[0] == u'N' && allDigits(c.substr(1)));
}

// Compares column 0 of each non-empty row with the code, both upper-cased, so the table's letter
// case does not matter.
bool nCodeListed(const TStringArray2D &rows, std::u16string_view c) {
    const std::u16string wanted = upperCase(c);
    for (const auto &row : rows)
        if (!row.empty() && upperCase(row[0]) == wanted) return true;
    return false;
}

// The scanned code's test and message from "SpcTst" (its column 2).
void takeNCodeMessage(std::u16string_view c, LabelState &label, ScanPorts &ports) {
    label.gTestCode = u"&(" + std::u16string(c);
    // An empty result here is what makes decodeNCode offer the edit screen.
    label.gTestMessage = lookUpValue(ports.tableRows(u"SpcTst"), c, 0, 2);
}

// A lookup list; when it cannot be read an error box names it.
std::optional<TStringArray2D> readList(std::u16string_view name, ScanPorts &ports) {
    std::u16string error;
    auto rows = ports.dataFile(name, &error);
    // The caller gets nullopt and stops. When dataFile leaves no error text, the list's own name
    // is shown instead.
    if (!rows) ports.message(ScanBox::kError, false, error.empty() ? std::u16string(name) : error);
    return rows;
}

// The Rh rule: without a phenotype in position 1, positions 14 to 16 hold
// only the individual antigen values.
bool rhRuleHolds(std::u16string_view k) {
    // Precondition: k holds at least 16 characters. A 9 in position 1 means no phenotype is coded,
    // so positions 14 to 16 are not checked. Otherwise each must be one of its listed values, so a
    // 1 in position 1 with a 2 in position 14 fails.
    if (k[0] == u'9') return true;
    return std::u16string_view(u"0369").find(k[13]) != std::u16string_view::npos &&
           std::u16string_view(u"09").find(k[14]) != std::u16string_view::npos &&
           std::u16string_view(u"0129").find(k[15]) != std::u16string_view::npos;
}

std::u16string rhRuleMessage(std::u16string_view k) {
    const std::u16string lfcr = u"\n\r";
    return u"The scanned special test code: " + std::u16string(k) + u", is not valid. " +
           u"According to ICCBBA's Standard Technical Specification document:" + lfcr + lfcr + u"\"" +
           u"Common Rh antigens may be encoded together as a phenotype " +
           u"(Rh column 1) or as individual Rh antigens (C,c,E,e, columns " +
           u"14-16). If Rh antigens are encoded individually using " +
           u"positions 14, 15, and/or 16, then the value of column one " +
           u"should be set to 9 (no information). Conversely, if the " +
           u"phenotype is present in column 1, then the values of the " +
           u"C,c,E,e antigens must all be set to ni or NT." + u"\"" + lfcr + lfcr +
           u"For more information please see ICCBBA's Standard Technical " +
           u"Specification Document on Data Structure 012: Special Testing: " + u"Red Blood Cell Antigens.";
}

// Positions 17 and 18 select a row of the list, counted from 0; a value
// beyond the list's last row is not yet assigned.
std::u16string positions17_18Problem(std::u16string_view k, const TStringArray2D &list) {
    // Positions 17 and 18 are two digits, so v is 0 to 99. With "05" and a list of three rows, or
    // with an empty row 5, the meaning falls back to kReserved and the code is refused. An empty
    // result means no problem.
    const size_t v = static_cast<size_t>(number(k.substr(16, 2)));
    const std::u16string meaning = v < list.size() && !list[v].empty() ? list[v][0] : std::u16string(kReserved);
    const std::u16string head = u"The value of positions 17 and 18 in the special test code: " + std::u16string(k);
    if (meaning == kReserved) return head + u" is invalid. According to ICCBBA the value is reserved for future use.";
    if (meaning == kRemoved) return head + u" is invalid. According to ICCBBA this code has been removed.";
    return {};
}

}  // namespace

std::u16string noNCodeMessageQuestion(std::u16string_view code) {
    return u"No message is associated with " + std::u16string(code) +
           u". Would you like to open the NCode Edit screen and add a message?";
}

// The checks run as form, then the NCodes table, then the message. A refusal leaves the label
// untouched, while a valid code sets gTestCode even if its message stays empty.
void decodeNCode(std::u16string_view s, LabelState &label, ScanPorts &ports) {
    const std::u16string_view c = s.substr(2, 5);
    auto refuse = [&] { ports.message(ScanBox::kError, true, std::u16string(c) + u" is not a valid NCode."); };
    if (!nCodeFormValid(c)) return refuse();
    if (!nCodeListed(ports.tableRows(u"NCodes"), c)) return refuse();
    takeNCodeMessage(c, label, ports);
    // Asks again as long as the message is still empty after each edit; a No ends the loop with
    // the code taken but no message.
    while (label.gTestMessage.empty() && ports.ask(ScanBox::kWarning, false, noNCodeMessageQuestion(c))) {
        label.gNCode = c;
        ports.nCodeEdit(label);
        takeNCodeMessage(c, label, ports);
    }
}

void decodeRedCellAntigens(std::u16string_view s, LabelState &label, ScanPorts &ports) {
    // The list is read before any check, so a list that cannot be read stops the decode with only
    // its own error box.
    auto list = readList(kPos17_18List, ports);
    if (!list) return;
    const std::u16string_view k = s.substr(2);
    const std::u16string head = u"The special test code: " + std::u16string(k) + u", is not valid.";
    // The prefix takes 2 characters, so the code itself must be 18; a 19-character scan reports
    // 17.
    if (s.size() != 20) {
        ports.message(ScanBox::kError, false,
                      head + u" The number of characters should be 18 but the scanned value has " +
                          fromWire(std::to_string(s.size() - 2)) + u" characters");
        return;
    }
    // The checks run as digits, then the Rh rule, then positions 17-18, and only the first failure
    // gets a box.
    if (!allDigits(k)) return ports.message(ScanBox::kError, false, head);
    if (!rhRuleHolds(k)) return ports.message(ScanBox::kError, false, rhRuleMessage(k));
    if (auto problem = positions17_18Problem(k, *list); !problem.empty())
        return ports.message(ScanBox::kError, false, problem);
    // The whole scan, prefix included, becomes the test code; no label field changes before every
    // check has passed.
    label.gTestCode = s;
    ports.testMessage(label);
}

void decodeHLA(std::u16string_view s, LabelState &label, ScanPorts &ports) {
    auto hlaA = readList(kHLAAList, ports);
    if (!hlaA) return;
    auto hlaB = readList(kHLABList, ports);
    if (!hlaB) return;
    const std::u16string_view k = s.substr(2, 18);
    if (k.size() != 18 || !allDigits(k))
        return ports.message(ScanBox::kError, false, u"The special test code: " + std::u16string(k) + u", is not valid.");
    static constexpr const char16_t *kNames[] = {u"Positions 1 and 2 (", u"Positions 3 and 4 (", u"Positions 5 and 6 (",
                                                 u"Positions 7 and 8 ("};
    TStringArray parts(kDS14Parts);
    for (int i = 0; i < kDS14Parts; ++i) {
        const std::u16string_view pair = k.substr(2 * i, 2);
        // Pair i comes from positions 2i+1 and 2i+2. The first two pairs are looked up in the
        // HLA-A list and the rest in HLA-B, keyed on column 1 and returning column 0. For "0102…",
        // "01" and then "02" are looked up in HLA-A.
        parts[i] = lookUpFirstValue(i < 2 ? *hlaA : *hlaB, pair, 1, 0, false);
        if (parts[i].empty())
            return ports.message(ScanBox::kError, false,
                                 kNames[i] + std::u16string(pair) + u") of the special test code is not valid.");
    }
    // Written only after every pair was found, so a bad pair leaves the label as it was.
    label.gTestCode = u"&{" + std::u16string(k);
    label.gDS14Parts = parts;
    ports.testMessage(label);
}

}  // namespace cv::client
