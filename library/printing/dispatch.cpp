#include "library/printing/dispatch.h"

#include <cstring>
#include <vector>

#include "library/printing/crc16.h"
#include "library/printing/sato.h"
#include "library/printing/serial.h"
#include "library/printing/zebra.h"
#include "library/storage/global_state.h"
#include "library/storage/ports.h"

namespace cv {
namespace {

// The road a job takes, from the port's interface text; false when the text
// is neither a serial port nor an IPv4 address.
bool targetOf(const PortStruct &port, const TransportSettings &settings, PrintTarget &target) {
    const std::string intr(port.PortIntr, strnlen(port.PortIntr, sizeof port.PortIntr));
    if (validComPort(intr)) {
        target.device = settings.device(comPortNumber(intr));
        target.baudRate = port.BaudRate;
        target.crc = port.CRC != 0;
        return true;
    }
    if (validIpAddress(intr)) {
        target.lpdAddress = intr;
        return true;
    }
    return false;
}

}  // namespace

int32_t joinZebraJob(std::span<const std::string> lines, std::string &job) {
    job.clear();
    for (const std::string &line : lines) {
        if (job.size() + line.size() > kJobBufferSize - 1) return kPrtExceedsBuffer;
        for (char c : line) job.push_back(static_cast<uint8_t>(c) == 0xB0 ? static_cast<char>(0xF8) : c);
    }
    return kPrtOk;
}

int32_t PrintLabelOn(const PortStruct &port, double W, double H, std::span<const std::string> lines,
                     int32_t quantity, int32_t &confirmed, const TransportSettings &settings) {
    confirmed = 0;
    PrintTarget target;
    if (!targetOf(port, settings, target)) return kPrtInvalidPort;
    const int32_t model = port.Prtr;
    if (model < kModelM8450 || model > kModelZebra) return kPrtInvalidModel;

    const PrinterOffsets offsets{port.XOffset, port.YOffset};
    std::vector<std::string> output(kOutputLines);
    int32_t last = 0;
    if (isSatoModel(model)) {
        if (PILF_Sato(model, offsets, W, H, lines, output, last) != kSatoOk) return kPrtSatoTranslation;
        if (W > kSatoLongLabel || H > kSatoLongLabel) {
            const std::string esc(1, static_cast<char>(kESC));
            const std::vector<std::string> lengthCheckOff = {esc + "A\r\n" + esc + "EX0\r\n" + esc + "Z\r\n"};
            int32_t ignored = 0;
            int32_t r = PrtToSATO(target, lengthCheckOff, 1, ignored, settings);
            if (r != kPrtOk) return r;
        }
        return PrtToSATO(target, std::span<const std::string>(output).first(static_cast<std::size_t>(last) + 1),
                         quantity, confirmed, settings);
    }
    if (PILF_Zebra(model, offsets, W, H, lines, output, last) != kZebraOk) return kPrtZebraTranslation;
    std::string job;
    int32_t r = joinZebraJob(std::span<const std::string>(output).first(static_cast<std::size_t>(last) + 1), job);
    if (r != kPrtOk) return r;
    return PrtToZEBRA(target, job, quantity, confirmed, settings);
}

int32_t PrintLabel(int32_t port, double W, double H, std::span<const std::string> lines, int32_t quantity,
                   int32_t &confirmed, const GlobalStruct &g) {
    confirmed = 0;
    if (port < 1 || port > kMaxPorts) return kPrtInvalidPort;
    PortStruct record;
    std::memset(&record, 0, sizeof record);
    record.PortNmbr = static_cast<uint16_t>(port);
    if (getPort(&record) != 0) return kPrtInvalidPort;
    return PrintLabelOn(record, W, H, lines, quantity, confirmed,
                        TransportSettings::fromConf(serverConf(), g.gHomeDir));
}

}  // namespace cv
