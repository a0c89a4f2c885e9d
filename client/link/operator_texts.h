#pragma once
// What the operator reads of an error the system reports in its own words.
// The texts of the library and the server ("ERR(" code ") " text) stay as
// they are, for whoever looks them up; where the operator can do something
// about the error, a line below says what.  A label that may have printed
// reads as the warning it is, its code at the end.
#include <string>
#include <string_view>

#include "client/link/containers.h"

namespace cv::client {

inline constexpr std::u16string_view kServerBusyAdvice = u"The print server is busy: try again in a moment.";
// A log-in that found no turn for its password check ("ERR(706) Server busy:
// too many log-ins at once"): nothing was wrong with it.
inline constexpr std::u16string_view kLogInsBusyAdvice =
    u"The print server is busy checking other log-ins: try again in a moment.";
inline constexpr std::u16string_view kPrinterRefusedAdvice =
    u"The printer refused the label: look at the printer (its display, labels and ribbon), then print again.";
inline constexpr std::u16string_view kUserFileUnreadableAdvice =
    u"The print server could not read its user file just now: try again in a moment; if it stays so, call the "
    u"administrator.";
inline constexpr std::u16string_view kActivityLogDownAdvice =
    u"Call the administrator; once the activity log is repaired, print the label again.";
inline constexpr std::u16string_view kActivityLogBusyAdvice =
    u"Another program is reading or writing the activity log just now: print the label again in a moment; if it "
    u"stays so, call the administrator.";

inline constexpr std::u16string_view kFormatFileRefusedAdvice =
    u"The format file is refused whole wherever it is read: the administrator saves it as text with CR LF line "
    u"ends, without NUL characters, under 4 MiB, at the central site (the synchronisation brings it here).";

// A one-line error text whose code has an operator's line gets it; a label
// that may have printed ("ERR(707) Label may have printed: ...") becomes
// "Label may have printed: ... (707)".  Any other text, and a text that has
// its line already, is returned as it is.
std::u16string operatorText(std::u16string_view text);

// The printer of a port as the operator knows it, from the port list (rows
// as GetPortList gives them): "Demo Zebra, full-face stock (port 5, address
// 127.0.0.1)"; "on port 5" for a port the list lacks (both read after "the
// printer ").
std::u16string printerNamed(const TStringArray2D &ports, std::u16string_view port);

// A print's result with the printer named (printerNamed) where the operator
// must go and look: the printer did not answer its connection ("ERR(104)
// ...": a line below says what to do), it took no job in time ("ERR(705)
// Printer busy: ...": a line below says that nothing was printed, to print
// again in a moment, and, should it keep happening, to have the printer
// looked at, which may be hung), or it took the label without
// confirming it ("ERR(707) Label may have printed: port 5 (127.0.0.1) took
// ...": the port and address the server names become the printer's name,
// port and address).  Other results as they are: the box that shows them
// (showBox) makes them operatorText's.
std::u16string printResultText(std::u16string_view result, const TStringArray2D &ports, std::u16string_view port);

}  // namespace cv::client
