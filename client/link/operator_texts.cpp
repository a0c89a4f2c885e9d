#include "client/link/operator_texts.h"

#include "client/link/connection.h"
#include "client/link/list_requests.h"
#include "protocol/wire.h"

namespace cv::client {

namespace {

// Codes of the library and the server that the operator can act on.
constexpr int kPrinterNotAnswering = 104;  // "LPD socket connect failed"
constexpr int kPrinterBusy = 705;          // "Printer busy: port n (address)": no byte of the label was sent
constexpr int kPrinterRefusedLabel = 127;  // "LPD data record ack invalid"
constexpr int kUserFileUnreadable = 218;   // "User file could not be read" (137: past the last user)
constexpr int kFormatFileTooLarge = 230;   // "FR file larger than 4 MiB", a file read's or a print's
constexpr int kFormatFileUncarried = 231;  // "FR file holds NUL, ETX or lone CR/LF"

constexpr std::u16string_view kErrorStart = u"ERR(";

// The code of a one-line error text "ERR(nnn) text"; 0 for any other text.
int bareErrorCode(std::u16string_view text) {
    if (text.substr(0, kErrorStart.size()) != kErrorStart || text.find(u'\n') != std::u16string_view::npos) return 0;
    int code = 0;
    size_t i = kErrorStart.size();
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) code = code * 10 + (text[i] - u'0');
    return i < text.size() && text[i] == u')' && i > kErrorStart.size() ? code : 0;
}

std::u16string withLine(std::u16string_view text, std::u16string_view line) {
    return std::u16string(text) + u"\n" + std::u16string(line);
}

const TStringArray *portRow(const TStringArray2D &ports, std::u16string_view port) {
    for (const TStringArray &row : ports)
        if (row.size() > kPortColDescription && row[kPortColNumber] == port) return &row;
    return nullptr;
}

}  // namespace

std::u16string operatorText(std::u16string_view text) {
    const int code = bareErrorCode(text);
    switch (code) {
    case kPrinterRefusedLabel: return withLine(text, kPrinterRefusedAdvice);
    case kServerBusyCode:
        return withLine(text, text.substr(text.find(u')') + 1) == u" " + fromWire(std::string(wire::kLogInsBusyText))
                                  ? kLogInsBusyAdvice
                                  : kServerBusyAdvice);
    case kUserFileUnreadable: return withLine(text, kUserFileUnreadableAdvice);
    case kFormatFileTooLarge:
    case kFormatFileUncarried: return withLine(text, kFormatFileRefusedAdvice);
    case wire::kActivityLogDownCode: return withLine(text, kActivityLogDownAdvice);
    case wire::kActivityLogBusyCode: return withLine(text, kActivityLogBusyAdvice);
    case wire::kMayHavePrintedCode: {
        std::u16string_view warning = text.substr(text.find(u')') + 1);
        while (!warning.empty() && warning.front() == u' ') warning.remove_prefix(1);
        return std::u16string(warning) + u" (" + fromWire(std::to_string(code)) + u")";
    }
    default: return std::u16string(text);
    }
}

std::u16string printerNamed(const TStringArray2D &ports, std::u16string_view port) {
    const TStringArray *row = portRow(ports, port);
    if (!row) return u"on port " + std::u16string(port);
    return (*row)[kPortColDescription] + u" (port " + std::u16string(port) + u", address " +
           (*row)[kPortColInterface] + u")";
}

std::u16string printResultText(std::u16string_view result, const TStringArray2D &ports, std::u16string_view port) {
    const int code = bareErrorCode(result);
    if (code == wire::kMayHavePrintedCode) {
        // The server names the port and its address ("port 5 (127.0.0.1)"):
        // the operator goes to the printer by its name.
        const std::u16string said = u": port " + std::u16string(port) + u" (";
        const size_t at = result.find(said);
        const size_t end = at == std::u16string_view::npos ? at : result.find(u')', at + said.size());
        if (end == std::u16string_view::npos) return std::u16string(result);
        return std::u16string(result.substr(0, at)) + u": the printer " + printerNamed(ports, port) +
               std::u16string(result.substr(end + 1));
    }
    if (code == kPrinterBusy)
        return withLine(result, u"The printer " + printerNamed(ports, port) +
                                    u" is busy with other labels: nothing was printed; print the label again in a "
                                    u"moment. If this keeps happening, the printer may be hung: have it looked at.");
    if (code != kPrinterNotAnswering) return std::u16string(result);
    return withLine(result, u"The printer " + printerNamed(ports, port) +
                                u" does not answer: check that it is switched on and connected, then print again.");
}

}  // namespace cv::client
