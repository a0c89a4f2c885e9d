// What the operator reads of a print's result: the printer named, by one
// piece of code, wherever the operator must go and look at it.
#include "client/link/operator_texts.h"

#include <gtest/gtest.h>

namespace cv::client {
namespace {

// Copies each UTF-16 code unit into one byte so that a failing EXPECT_EQ prints readable text.
// Every text compared here is ASCII, so no unit loses anything in the copy.
std::string narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

// The port list as GetPortList gives it: number, interface, description.
const TStringArray2D kPorts = {
    {u"1", u"127.0.0.1", u"Demo Zebra, ABO/Rh stock", u"3", u"9600", u"0", u"2"},
    {u"5", u"127.0.0.1", u"Demo Zebra, full-face stock", u"3", u"9600", u"0", u"6"},
};

// Each case sends a server result through printResultText, with the port table above and the port
// the label went to, and then through operatorText. The whole text the operator would read is then
// compared. Port 5 is found in the table, so the printer is named by its description and address.
// Port 9 is in no row, so the text falls back to "the printer on port 9".
TEST(PrintResultText, NamesThePrinterWhereTheOperatorMustLook) {
    // In these cases the 707 result is rewritten in place, with its code moved to the end. The
    // 104, 705, 709 and 710 results keep the server's line and gain a second line of advice, and
    // ACK comes back unchanged.
    const struct {
        const char *what;
        std::u16string result, port;
        // Held as a narrow string because the result is compared after narrow().
        const char *shown;  // as the box shows it (operatorText of the result)
    } cases[] = {
        {"may have printed", u"ERR(707) Label may have printed: port 5 (127.0.0.1) took the label without "
                             u"confirming it; look at the printer before printing it again",
         u"5",
         "Label may have printed: the printer Demo Zebra, full-face stock (port 5, address 127.0.0.1) took the "
         "label without confirming it; look at the printer before printing it again (707)"},
        {"may have printed, a port the list lacks",
         u"ERR(707) Label may have printed: port 9 (10.0.0.9) took the label without confirming it; look at the "
         u"printer before printing it again",
         u"9",
         "Label may have printed: the printer on port 9 took the label without confirming it; look at the printer "
         "before printing it again (707)"},
        {"does not answer", u"ERR(104) LPD socket connect failed", u"5",
         "ERR(104) LPD socket connect failed\nThe printer Demo Zebra, full-face stock (port 5, address 127.0.0.1) "
         "does not answer: check that it is switched on and connected, then print again."},
        {"does not answer, a port the list lacks", u"ERR(104) LPD socket connect failed", u"9",
         "ERR(104) LPD socket connect failed\nThe printer on port 9 does not answer: check that it is switched on "
         "and connected, then print again."},
        {"printer busy: nothing was printed", u"ERR(705) Printer busy: port 1 (127.0.0.1)", u"1",
         "ERR(705) Printer busy: port 1 (127.0.0.1)\nThe printer Demo Zebra, ABO/Rh stock (port 1, address "
         "127.0.0.1) is busy with other labels: nothing was printed; print the label again in a moment. If this "
         "keeps happening, the printer may be hung: have it looked at."},
        {"printer busy, a port the list lacks", u"ERR(705) Printer busy: port 9 (10.0.0.9)", u"9",
         "ERR(705) Printer busy: port 9 (10.0.0.9)\nThe printer on port 9 is busy with other labels: nothing was "
         "printed; print the label again in a moment. If this keeps happening, the printer may be hung: have it "
         "looked at."},
        {"the activity log cannot take the label's record",
         u"ERR(709) Nothing was printed: the activity log cannot take records; the administrator must repair the "
         u"activity log",
         u"1",
         "ERR(709) Nothing was printed: the activity log cannot take records; the administrator must repair the "
         "activity log\nCall the administrator; once the activity log is repaired, print the label again."},
        {"the activity log busy: its files held by another program",
         u"ERR(710) Nothing was printed: the activity log is busy; try again", u"1",
         "ERR(710) Nothing was printed: the activity log is busy; try again\nAnother program is reading or writing "
         "the activity log just now: print the label again in a moment; if it stays so, call the administrator."},
        {"printed", u"ACK", u"1", "ACK"},
    };
    // Streaming the case's label after the check makes any failure name the result it came from.
    for (const auto &c : cases)
        EXPECT_EQ(narrow(operatorText(printResultText(c.result, kPorts, c.port))), c.shown) << c.what;
}

// A code the operator can act on gets its line; the end of the user list
// and texts that are no bare error stay as they are.
TEST(OperatorText, SaysWhatTheOperatorCanDo) {
    // Checks operatorText alone, with no port table. Codes 218 and 706 gain an advice line. The
    // two 706 texts get different advice, chosen by the words after the code. The 137 text and a
    // bracket holding no number come back as they were sent.
    const struct {
        const char *what;
        std::u16string text;
        // Kept narrow like `shown` above, so it compares directly with narrow(operatorText(...)).
        std::string shown;
    } cases[] = {
        {"a user file the server could not read", u"ERR(218) User file could not be read",
         "ERR(218) User file could not be read\nThe print server could not read its user file just now: try again "
         "in a moment; if it stays so, call the administrator."},
        {"server busy", u"ERR(706) Server busy", "ERR(706) Server busy\nThe print server is busy: try again in a moment."},
        {"a log-in that found no password check's turn", u"ERR(706) Server busy: too many log-ins at once",
         "ERR(706) Server busy: too many log-ins at once\nThe print server is busy checking other log-ins: try again "
         "in a moment."},
        {"past the last user", u"ERR(137) User record read failed", "ERR(137) User record read failed"},
        {"no error code", u"ERR(21x) text", "ERR(21x) text"},
    };
    // The case label travels with each failure, because several cases share a code.
    for (const auto &c : cases) EXPECT_EQ(narrow(operatorText(c.text)), c.shown) << c.what;
}

}  // namespace
}  // namespace cv::client
