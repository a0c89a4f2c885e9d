/*
 * Reads the red-cell-antigen default test text table below the data folder and builds the default
 * message from its rows, logging a warning and giving "" when there is no row to use. It also
 * writes reverse-print boxes over stand-alone lower-case c, k and s and a sign right after one.
 * reversePrintMarks picks the character positions. RevPrintCKS then measures the text before each
 * mark with the SATO or Zebra width function, at the same fitted character width, so each box
 * lands on its character.
 */
#include "library/formatting/special_testing.h"

#include "library/printing/dispatch.h"
#include "library/printing/sato.h"
#include "library/printing/zebra.h"
#include "library/storage/table_rows.h"
#include "platform/event_log.h"
#include "platform/paths.h"

namespace cv {
namespace {

// Only ASCII digits and letters count as part of a word; any other byte, including space, "+" and
// "-", frees a neighbouring c, k or s.
bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isCKS(char c) { return c == 'c' || c == 'k' || c == 's'; }

}  // namespace

std::optional<std::vector<DS12Row>> getDS12TesText(const std::string &homeDir) {
    const std::string table = resolvePath(resolvePath(homeDir, "Data"), "DS12TestText");
    return readTableRows(table, ds12ColumnNames());
}

std::string getDS12DefaultTestMessage(std::string_view code, const std::string &homeDir) {
    auto rows = getDS12TesText(homeDir);
    // Both failures return "", but the warning tells an unopenable table apart from one that
    // opened with no row.
    if (!rows || rows->empty()) {
        logWarning(rows ? "The table DS12TestText holds no row: no red-cell-antigen default test text"
                        : "The table DS12TestText cannot be opened: no red-cell-antigen default test text");
        return {};
    }
    return buildDS12DefaultTestMessage(code, *rows);
}

std::vector<size_t> reversePrintMarks(std::string_view text) {
    std::vector<size_t> marks;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        // A letter is marked only when neither neighbour is alphanumeric, so in "ck" or "Kc"
        // nothing is marked and in "c k" both letters are.
        const bool leftFree = i == 0 || !isAlnum(text[i - 1]);
        if (isCKS(c)) {
            const bool rightFree = i + 1 == n || !isAlnum(text[i + 1]);
            if (leftFree && rightFree) marks.push_back(i);
        } else if ((c == '+' || c == '-') && i > 0 && isCKS(text[i - 1]) && (i == 1 || !isAlnum(text[i - 2]))) {
            marks.push_back(i);
        }
    }
    return marks;
}

void RevPrintCKS(uint16_t printerModel, std::string_view text, double charHeight, double charWidth, double pitch,
                 double y, double x, double availWidth, LineWriter &out) {
    if (text.empty()) return;
    const bool sato = isSatoModel(printerModel);
    auto width = [&](double cw, std::string_view t) {
        return sato ? SatoTextWidth(cw, pitch, t) : ZebraTextWidth(cw, pitch, t);
    };
    double cw = charWidth;
    // The width is fitted only when the text would overflow; a text that fits keeps charWidth, so
    // boxes match the width the line is printed at.
    if (width(cw, text) > availWidth)
        cw = sato ? SFitChrW(availWidth, cw, pitch, text) : ZFitChrW(availWidth, cw, pitch, text);
    for (size_t i : reversePrintMarks(text)) {
        // The box starts at x plus the width of everything before the mark, measured with the same
        // cw and function as the whole text.
        double bx = x + width(cw, text.substr(0, i));
        double bw = width(cw, text.substr(i, 1));
        if (sato) {
            // On SATO models each box is widened by 0.17 on both sides (0.34 in all) and raised by
            // the same 0.17 as every box.
            bx -= 0.17;
            bw += 0.34;
        }
        out.put("~RX" + fmtG(bx) + "~RY" + fmtG(y - 0.17) + "~RB" + fmtG(bw) + "," + fmtG(charHeight + 0.425));
    }
}

}  // namespace cv
