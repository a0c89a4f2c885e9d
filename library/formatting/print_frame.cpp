#include "library/formatting/print_frame.h"

#include "library/printing/dispatch.h"
#include "library/storage/global_state.h"
#include "library/storage/ports.h"
#include "library/storage/result_codes.h"

namespace cv {

int composePrint(uint16_t portNumber, const LabelFrame &frame, const ComposeLabel &compose, PilfLineList &lines,
                 PortStruct &port) {
    if (!libraryOpen()) return kNotInitialized;
    port = PortStruct{};
    port.PortNmbr = portNumber;
    if (int r = getPort(&port); r != kOk) return r;
    if (frame.formCode != kNoFormCheck && port.FormCode != frame.formCode) return kLabelFormMismatch;
    lines = PilfLineList(frame.lineCount);
    int index = 1;
    return compose(lines, index, port);
}

static_assert(int{kPrinterResultBase} + int{kPrtNoTime} == CV_PRINT_NO_TIME);

int sendLabel(const SendLabel &send, const PortStruct &port, double width, double height,
              std::span<const std::string> lines, int quantity) {
    // A label without a mark would come out of the printer blank and be
    // reported as printed.
    if (!pilfMarksLabel(lines)) return kEmptyLabel;
    return printFunctionResult(send(port, width, height, lines, quantity));
}

int sendToPrinter(const PortStruct &port, double width, double height, std::span<const std::string> lines,
                  int quantity) {
    int32_t confirmed = 0;  // only an acknowledged SATO printer confirms; no caller reads it
    return PrintLabelOn(port, width, height, lines, quantity, confirmed, TransportSettings::current());
}

PortStruct printerPort(uint16_t portNumber) {
    PortStruct port;
    readPrinterPort(portNumber, port);  // a failed read leaves a record the printer layer refuses
    return port;
}

int runPrintFunction(uint16_t portNumber, const LabelFrame &frame, int quantity, const ComposeLabel &compose,
                     const SendLabel &send) {
    PilfLineList lines(frame.lineCount);
    PortStruct port{};
    if (int r = composePrint(portNumber, frame, compose, lines, port); r != kOk) return r;
    return sendLabel(send, port, frame.width, frame.height, lines.lines(), quantity);
}

}  // namespace cv
