/*
 * Composes the expiration-date block of a label in two layouts, appending lines at the running
 * index through a LineWriter. Both layouts first check the date, the time and, when enabled,
 * whether the date has passed. They then write the date bar code with its caption and eye-readable
 * date, the special-testing bar code or message, any statement, and the processing-facility block,
 * moving a y position down the label as they go. FmtNewExp also looks up a US caution statement by
 * product code and refuses test codes that bar-code data cannot carry. Only after every line fits
 * does it store the date and test data structures in GlobalStruct. FmtExp is the older layout: its
 * statement comes from the record, its pitch is fixed, and it leaves the global state untouched.
 */
#include "library/formatting/expiration.h"

#include <cstdio>
#include <tuple>
#include <vector>

#include "library/formatting/ancillary.h"
#include "library/formatting/facility.h"
#include "library/formatting/pilf_text.h"
#include "library/formatting/special_testing.h"
#include "common/date_proc.h"
#include "library/storage/engine_table_access.h"
#include "library/storage/product_lookup.h"
#include "library/storage/result_codes.h"
#include "library/storage/statements.h"
#include "common/str_funcs.h"
#include "platform/clock.h"

namespace cv {
namespace {

// The compliance authority for which cautionStatement looks up a statement; any other authority
// gets none.
constexpr int kUSCompliance = 0;
// Pitch of the current layout's texts: one sixth of a millimetre, rounded.
constexpr double kPitch = 0.16666666;
// Messages and statements are cut by wrapLine into lines of at most this many characters.
constexpr int kMessageWrap = 36;
// The current layout's multi-line messages use the shortest form; its single antigen line and
// every line of the older layout use the fixed form.
constexpr const char *kMessageWidth = "1.4";        // shortest form
constexpr const char *kMessageWidthFixed = "1.40";  // "%f"

// Zero-pads to the given width without truncating: digits(7, 3) gives "007" but digits(2025, 3)
// gives "2025", which is why the year is reduced modulo 1000 before use.
std::string digits(int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

// The current layout's pitch as text; the older layout passes ".2" instead.
std::string p() { return fmtG(kPitch); }

// Every line of `text` as WrapLine cuts it; an empty text is one empty line.
std::vector<std::string> wrapAll(std::string text, int limit) {
    std::vector<std::string> lines;
    std::string line;
    bool more;
    // wrapLine reports whether text remains, and the do-while keeps at least one entry, so callers
    // may always read wrapped[0].
    do {
        more = wrapLine(&text, &line, limit);
        lines.push_back(line);
    } while (more);
    return lines;
}

// Checks 1 to 3, before any line.
int checkDate(const DateTimeStruct &d, const GlobalStruct &g) {
    const int month = d.Month, day = d.Day, year = d.Year;
    // A date with any zero part is treated as no date, skips the range checks and is not printed.
    if (month != 0 && day != 0 && year != 0) {
        // The data structure carries the last three digits of a four-digit
        // year; other years cannot be encoded.
        if (month > 12 || day > 31 || year < 1000 || year > 9999 || !valIntDate(month, day, year)) return kInvalidDate;
    }
    // The time is checked only when TimeFlag is set.
    if (d.TimeFlag != 0 && (d.Hour > 23 || d.Minute > 59)) return kInvalidTime;
    if (g.gCheckExp) {
        const LocalTime now = localNow();
        // Tuples compare year, then month, then day: 5 Mar 2025 against today's 6 Mar 2025 is
        // passed. A date with zero parts compares below any real today, so with gCheckExp set it
        // is reported as passed.
        if (std::make_tuple(year, month, day) < std::make_tuple(now.year, now.month, now.day)) return kExpirationPassed;
    }
    return kOk;
}

// A nonzero CollDateFlag suppresses the date rows even when the date is complete.
bool datePrinted(const DateTimeStruct &d) { return d.Month != 0 && d.Day != 0 && d.Year != 0 && d.CollDateFlag == 0; }

// Rows 5 to 7; returns the data structure.
std::string writeDate(LineWriter &out, const DateTimeStruct &d, const GlobalStruct &g, const std::string &pitch) {
    // Year part: 2025 % 1000 = 25 gives "025", followed by the three-digit day number from
    // calendarToJulianDay.
    std::string data = digits(d.Year % 1000, 3) + digits(calendarToJulianDay(d.Month, d.Day, d.Year), 3);
    std::string structure;
    // Format 0 appends HHMM even when TimeFlag is clear and marks the structure "&>"; other
    // formats carry the date alone as "=>" with narrower eye-readable digits.
    if (g.gEDTFmt == 0) {
        data += digits(d.Hour, 2) + digits(d.Minute, 2);
        out.put("~RX3.5~RY1~BSCODE128~BW.25($B&>^C" + data + ")~RY11.5~CW2~CH2~CP" + pitch + "{" + data + "}");
        structure = "&>" + data;
    } else {
        out.put("~RX3.5~RY1~BSCODE128~BW.25($B=>^C" + data + ")~RY11.5~CW1.8~CH2~CP" + pitch + "{" + data + "}");
        structure = "=>" + data;
    }
    // The captions keep the quiet zone of 10 modules (2.5 mm) right of the
    // longest date bar code, which ends at 34.25 mm.
    out.put("~RX37.0~RY2~CW1.6~CH1.8~CP" + pitch + "{Expiration}" +
            (d.TimeFlag != 0 ? "~RX37.5~RY4.8{Date/Time}" : "~RX40.0~RY4.8{Date}"));
    std::string text;
    intToDateStr(d.Month, d.Day, d.Year, &text);
    // The time joins the text only with TimeFlag: 9:05 adds " 09:05".
    if (d.TimeFlag != 0) text += " " + digits(d.Hour, 2) + ":" + digits(d.Minute, 2);
    out.put("~CW2.0~CH2.2~CP.2~RY14.5~RX.1~CB50{" + pilfText(text) + "}~CE");
    return structure;
}

enum class TestKind { None, General, Antigen };

// The special-testing code's kind.  A code that could end its bar code or
// start a command counts as unrecognised: the older layout prints nothing
// for it, the current layout has refused it before (checkTestCode).
TestKind testKind(const std::string &code) {
    // Unsafe codes are treated as unrecognised, so the older layout silently prints no test bar
    // code for them.
    if (code.empty() || !barCodeDataSafe(code)) return TestKind::None;
    if (code.size() == 5) return TestKind::General;
    // rfind with position 0 is a prefix test; the 21 characters are a two-character prefix, 18
    // data characters and a last character.
    if (code.size() == 21 && (code.rfind("=\\", 0) == 0 || code.rfind("&{", 0) == 0)) return TestKind::Antigen;
    return TestKind::None;
}

// A code that would go into the special-testing bar code but holds a
// character the bar code cannot carry ("(" or ")" would end its data, "~"
// or "^" start a command, a blank or control byte) is refused: printing the
// label without it would drop the operator's test message unseen.
int checkTestCode(const DateTimeStruct &date, const std::string &statement, uint16_t printerModel) {
    const std::string code = recordText(date.TestCode);
    // Nothing to refuse when there is no code, when a statement displaces the test bar code, or
    // when the code is safe.
    if (code.empty() || !statement.empty() || barCodeDataSafe(code)) return kOk;
    return refusedDataResult(printerModel);
}

std::string testBarCode(const std::string &code, const std::string &pitch) {
    // A five-character code follows "&(" as it is; otherwise the first two characters lead, the
    // next 18 go after "^C", and the eye-readable text shows those 18 with the last character in
    // brackets.
    if (code.size() == 5)
        return "~RY18.0~RX3.5~BSCODE128~BW.25($B&(" + code + ")~RY28.5~CH1.9~CW1.9~CP" + pitch + "{" + pilfText(code) +
               "}";
    return "~RY18~RX3.5~BSCODE128~BW.25($B" + code.substr(0, 2) + "^C" + code.substr(2, 18) +
           ")~RY28.5~CH1.9~CW1.9~CP" + pitch + "{" + pilfText(code.substr(2, 18) + " [" + code.substr(20, 1) + "]") +
           "}";
}

// Row 8 of the current layout from y 20: the special-testing bar code with
// its message, or the message alone; returns the data structure printed
// ("" without a bar code) and moves y below the message.
std::string writeSpecialTesting(LineWriter &out, const DateTimeStruct &date, const std::string &statement,
                                const GlobalStruct &g, uint16_t printerModel, double &y) {
    const std::string code = recordText(date.TestCode);
    const std::string message = recordText(date.TestMsg);
    const std::string lineHead = "~RX.1~CW" + std::string(kMessageWidth);
    std::string testStructure;
    // A caution statement displaces the test bar code; the message then falls to the plain-message
    // branch below.
    if (!code.empty() && statement.empty()) {
        const TestKind kind = testKind(code);
        if (kind == TestKind::General) {
            testStructure = "&(" + code;
            out.put(testBarCode(code, p()));
            // From y 20 the bar code ends at 32.5, where a single message line is printed before y
            // moves to 34.
            y += 12.5;
            // Only the first two wrapped lines of the first 200 characters are printed.
            const std::vector<std::string> wrapped = wrapAll(message.substr(0, 200), kMessageWrap);
            if (wrapped.size() > 1) {
                out.put("~RY31" + lineHead + "~CH1.7~CP" + p() + "{" + pilfText(wrapped[0]) + "}");
                out.put("~RY33.5" + lineHead + "~CH1.7~CP" + p() + "{" + pilfText(wrapped[1]) + "}");
                y = 35.6;
            } else {
                out.put("~RY" + fmtG(y) + lineHead + "~CH1.8~CP" + p() + "{" + pilfText(wrapped[0]) + "}");
                y = 34;
            }
        } else if (kind == TestKind::Antigen) {
            testStructure = code;
            out.put(testBarCode(code, p()));
            y += 12.5;
            const bool redCell = code.rfind("=\\", 0) == 0;
            std::string text = message;
            // A red-cell code without its own message gets the default text looked up for it.
            if (redCell && text.empty()) text = getDS12DefaultTestMessage(code, g.gHomeDir);
            const std::vector<std::string> wrapped = wrapAll(text.substr(0, 200), kMessageWrap);
            // Reverse printing applies only to red-cell codes while gReversePrint is set.
            const bool reverse = redCell && g.gReversePrint;
            if (wrapped.size() > 1) {
                // Every antigen line is printed, from 31 in 2.5 mm steps: three lines sit at 31,
                // 33.5 and 36 and leave y at 38.5.
                y = 31;
                for (const std::string &line : wrapped) {
                    out.put("~RY" + fmtG(y) + lineHead + "~CH1.7~CP" + p() + "{" + pilfText(line) + "}");
                    if (reverse) RevPrintCKS(printerModel, line, 1.7, 1.4, kPitch, y, 0.1, 50, out);
                    y += 2.5;
                }
            } else {
                out.put("~RY" + fmtG(y) + "~RX" + fmtG(0.1) + "~CW" + kMessageWidthFixed + "~CH1.8~CP" + p() + "{" +
                        pilfText(wrapped[0]) + "}");
                if (reverse) RevPrintCKS(printerModel, wrapped[0], 1.8, 1.4, kPitch, y, 0.1, 50, out);
                y = 34;
            }
        }
    } else if (!message.empty()) {
        // Without a bar code, the whole message is printed from y 20 in 2.2 mm steps.
        for (const std::string &line : wrapAll(message, kMessageWrap)) {
            out.put("~RY" + fmtG(y) + lineHead + "~CH1.8~CP" + p() + "{" + pilfText(line) + "}");
            y += 2.2;
        }
    }
    return testStructure;
}

constexpr ClosingForm kCurrentClosing{true, 2.0, 1.2, kFacilityLine, false};
constexpr ClosingForm kOlderClosing{false, 2.0, 1.2, kFacilityLineOlder, true};

}  // namespace

void writeStatementAndFacility(LineWriter &out, const std::string &statement, double y, const ClosingForm &form,
                               const FacilityStruct &facility, const GlobalStruct &g, uint16_t printerModel) {
    if (!statement.empty()) {
        for (const std::string &line : wrapAll(statement, kMessageWrap)) {
            // xFirst changes only the order of the coordinate commands and the x position (.1 or
            // 2).
            const std::string at = form.xFirst ? "~RX.1~RY" + fmtG(y) : "~RY" + fmtG(y) + "~RX2";
            out.put(at + "~CW1.6~CH1.6~CP.2{" + pilfText(line) + "}");
            y += form.step;
        }
        y += form.gap;
    }
    // The facility block never starts above 30 mm, so a short message or no statement still leaves
    // it below the message rows.
    if (y < 30) y = 30;
    writeProcessingFacility(out, facility, g, y, form.wrap, form.centred, printerModel);
}

void writeProcessingFacility(LineWriter &out, const FacilityStruct &f, const GlobalStruct &g, double y, int wrap,
                             bool centred, uint16_t printerModel) {
    const FacilityFields fields = facilityFields(f);
    if (fields.name.empty()) return;
    double size = 1.6, step = 2.1;
    // Names shrink only when text has pushed the block below 30 mm: one broken name gives size 1.4
    // and step 1.9, two give 1.2 and 1.7.
    if (y > 30) {
        const int two = brokenFacilityNames(fields, wrap);
        if (two == 1) size = 1.4, step = 1.9;
        if (two == 2) size = 1.2, step = 1.7;
    }
    FacilityBlockWriter block(out, printerModel, facilityRoom(centred));
    const std::string process = recordText(f.ProcessMsg);
    // A process message, when present, takes the first row of the block.
    if (!process.empty()) {
        block.put(process, y, size, size);
        y += step;
    }
    for (const FacilityLine &line : facilityLines(fields, wrap, facilityNumbers(g), FacilityBlockKind::kProcessing)) {
        block.put(line, y, size, size);
        y += step;
    }
}

std::string cautionStatement(const std::string &productCode, const GlobalStruct &g) {
    // No statement unless the authority is US, the product code has five characters and statement
    // tables are loaded.
    if (g.gLabelComplianceAuthority != kUSCompliance || productCode.size() != 5 || !g.gStatements) return {};
    std::string names, values;
    if (getProdInfo("", productCode, &names, &values) != kOk) return {};
    const std::string caution = getColumnValue("MfrCaution", names, values);
    if (caution.size() != 2) return {};
    const StatementTables &t = *g.gStatements;
    // Scanning stops at the table's count or its row limit, whichever is smaller; the first rule
    // with the caution code decides, and an empty SOther gives no statement.
    for (int i = 0; i < t.rules.Count && i < kStatementRows; ++i) {
        const StmtForm &rule = t.rules.Rec[static_cast<size_t>(i)];
        if (rule.ACode != caution) continue;
        return rule.SOther.empty() ? std::string() : statementText(&t, rule.SOther);
    }
    return {};
}

int FmtNewExp(uint16_t printerModel, double x, double y0, int rotation, int quantity, PilfLineList &lines, int &index,
              const DateTimeStruct &date, const FacilityStruct &facility, const std::string &productCode,
              GlobalStruct &g) {
    // All refusals come before the first line, so a refused label leaves the line list unchanged.
    if (int rc = checkDate(date, g); rc != kOk) return rc;
    const std::string statement = cautionStatement(productCode, g);
    if (int rc = checkTestCode(date, statement, printerModel); rc != kOk) return rc;

    LineWriter out(lines, index);
    out.origin(rotation, x, y0);
    std::string expStructure;
    if (datePrinted(date)) expStructure = writeDate(out, date, g, p());

    // The test rows start at 20 mm whether or not the date rows were printed.
    double y = 20.0;
    const std::string testStructure = writeSpecialTesting(out, date, statement, g, printerModel, y);
    writeStatementAndFacility(out, statement, y + 1.2, kCurrentClosing, facility, g, printerModel);
    out.quantity(quantity);
    // The global data structures change only after every line fit; on failure they keep their
    // earlier values.
    if (out.result() != kOk) return out.result();
    if (!expStructure.empty()) g.gExpDateTimeBC = expStructure;
    if (!testStructure.empty()) g.gTestMessageBC = testStructure;
    return kOk;
}

int FmtExp(uint16_t printerModel, double x, double y0, int rotation, int quantity, PilfLineList &lines, int &index,
           const DateTimeStruct &date, const FacilityStruct &facility, const GlobalStruct &g) {
    if (int rc = checkDate(date, g); rc != kOk) return rc;
    const std::string statement = recordText(date.OtherStmt);

    LineWriter out(lines, index);
    out.origin(rotation, x, y0);
    if (datePrinted(date)) writeDate(out, date, g, ".2");

    double y = 20.0;
    const std::string code = recordText(date.TestCode);
    const std::string message = recordText(date.TestMsg);
    // Each line of the older layout is set in a ~CB50 block with pitch .35.
    const std::string head = "~RX.1~CW" + std::string(kMessageWidthFixed);
    auto messageLine = [&](const std::string &at, const char *height, const std::string &text) {
        out.put("~RY" + at + head + "~CH" + height + "~CP.35~CB50{" + pilfText(text) + "}~CE");
    };
    if (!code.empty() && statement.empty()) {
        const TestKind kind = testKind(code);
        if (kind != TestKind::None) {
            out.put(testBarCode(code, ".2"));
            y += 12.5;
            // Cutting to 72 characters leaves at most two 36-character lines.
            const std::vector<std::string> wrapped = wrapAll(message.substr(0, 72), kMessageWrap);
            if (wrapped.size() > 1) {
                messageLine("31", "1.7", wrapped[0]);
                messageLine("33.5", "1.7", wrapped[1]);
                // An antigen code keeps y at 32.5 after the bar code and adds 2.2 below, giving
                // 34.7.
                if (kind == TestKind::General) y = 35.6;
            } else {
                messageLine(kind == TestKind::General ? fmtG(y) : "31", "1.8", wrapped[0]);
                if (kind == TestKind::General) y = 34;
            }
            if (kind == TestKind::Antigen) y += 2.2;
        }
    } else if (!message.empty()) {
        const std::vector<std::string> wrapped = wrapAll(message, kMessageWrap);
        if (wrapped.size() > 1) {
            for (const std::string &line : wrapped) {
                messageLine(fmtG(y), "1.7", line);
                y += 2.2;
            }
        } else {
            // A lone message line sits at a fixed 25 mm, while y advances only from 20 to 22.2.
            messageLine("25", "1.8", wrapped[0]);
            y += 2.2;
        }
    }

    // The statement starts 1.2 mm below the final y, and the facility block is centred.
    writeStatementAndFacility(out, statement, y + 1.2, kOlderClosing, facility, g, printerModel);
    out.quantity(quantity);
    return out.result();
}

}  // namespace cv
