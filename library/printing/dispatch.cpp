#include "library/printing/dispatch.h"

#include <cstring>
#include <optional>
#include <vector>

#include "library/printing/lpd.h"
#include "library/printing/sato.h"
#include "library/printing/serial.h"
#include "library/printing/zebra.h"
#include "library/storage/global_state.h"
#include "library/storage/ports.h"
#include "library/storage/wait_gate.h"

namespace cv {
namespace {

// The one transport a port names, chosen once from its interface text: a
// printer on a serial line ("COMn") or an LPD queue (a dotted IPv4 address).
class Transport {
public:
    static std::optional<Transport> of(const PortStruct &port, const TransportSettings &settings) {
        const std::string intr(port.PortIntr, strnlen(port.PortIntr, sizeof port.PortIntr));
        if (validComPort(intr)) {
            SerialTarget serial{settings.device(comPortNumber(intr)), port.BaudRate, port.CRC != 0};
            return Transport(settings, std::move(serial));
        }
        if (validIpAddress(intr)) return Transport(settings, intr);
        return std::nullopt;
    }

    // A SATO job: the translator's lines, framed for the transport.
    int32_t sendSato(std::span<const std::string> lines, int32_t quantity, int32_t &confirmed,
                     const PrintDeadline &deadline) const {
        if (serial_) return PrtToSATO(*serial_, lines, quantity, confirmed, settings_.serial, deadline);
        std::string job;
        if (int32_t r = buildSatoFrame(lines, false, false, job); r != kPrtOk) return r;
        return LPD_Print(lpdAddress_, job, settings_.lpd, deadline);
    }

    // A Zebra job: the translator's lines, joined.
    int32_t sendZebra(std::span<const std::string> lines, const PrintDeadline &deadline) const {
        std::string job;
        if (int32_t r = joinZebraJob(lines, job); r != kPrtOk) return r;
        return serial_ ? PrtToZEBRA(*serial_, job, settings_.serial, deadline)
                       : LPD_Print(lpdAddress_, job, settings_.lpd, deadline);
    }

private:
    Transport(const TransportSettings &settings, SerialTarget serial)
        : settings_(settings), serial_(std::move(serial)) {}
    Transport(const TransportSettings &settings, std::string lpdAddress)
        : settings_(settings), lpdAddress_(std::move(lpdAddress)) {}

    const TransportSettings &settings_;
    std::optional<SerialTarget> serial_;
    std::string lpdAddress_;  // when there is no serial line
};

// The one-line job that switches a SATO printer's label-length check off.
const std::vector<std::string> kLengthCheckOff = {"\x1b" "A\r\n\x1b" "EX0\r\n\x1b" "Z\r\n"};

// The printer's turn, as the host gives it (wait_gate.h): the time the jobs
// may take there, or none at all, and how long an answer to data that has
// gone out may still be waited for.  Every road out of the turn settles it
// with the job's result, which the host hears before the turn ends.
PrintDeadline deadlineOf(const WaitGate &gate, const TransportSettings &settings) {
    return PrintDeadline(gate.allowedMs(), settings.answerReserveMs, gate.answerMs());
}

}  // namespace

int32_t PrintLabelOn(const PortStruct &port, double W, double H, std::span<const std::string> lines,
                     int32_t quantity, int32_t &confirmed, const TransportSettings &settings) {
    confirmed = 0;
    const std::optional<Transport> transport = Transport::of(port, settings);
    if (!transport) return kPrtInvalidPort;
    const int32_t model = port.Prtr;
    if (model < kModelM8450 || model > kModelZebra) return kPrtInvalidModel;

    const PrinterOffsets offsets{port.XOffset, port.YOffset};
    std::vector<std::string> output(kOutputLines);
    int32_t last = 0;
    auto job = [&] { return std::span<const std::string>(output).first(static_cast<std::size_t>(last) + 1); };
    // The translated job, the transport and its settings are this call's
    // own: the printer's waits need nothing of the library's shared state.
    const std::string printer(port.PortIntr, strnlen(port.PortIntr, sizeof port.PortIntr));
    if (isSatoModel(model)) {
        if (PILF_Sato(model, offsets, W, H, lines, output, last) != kTranslateOk) return kPrtSatoTranslation;
        WaitGate wait(printer);
        if (wait.allowedMs() == 0) return wait.settle(kPrtNoTime);
        const PrintDeadline deadline = deadlineOf(wait, settings);
        if (W > kSatoLongLabel || H > kSatoLongLabel) {
            int32_t ignored = 0;
            if (int32_t r = transport->sendSato(kLengthCheckOff, 1, ignored, deadline); r != kPrtOk)
                return wait.settle(r);
        }
        return wait.settle(transport->sendSato(job(), quantity, confirmed, deadline));
    }
    if (PILF_Zebra(model, offsets, W, H, lines, output, last) != kTranslateOk) return kPrtZebraTranslation;
    WaitGate wait(printer);
    if (wait.allowedMs() == 0) return wait.settle(kPrtNoTime);
    return wait.settle(transport->sendZebra(job(), deadlineOf(wait, settings)));
}

bool readPrinterPort(int32_t port, PortStruct &record) {
    const auto number = static_cast<uint16_t>(port);
    std::memset(&record, 0, sizeof record);
    record.PortNmbr = number;
    if (port >= 1 && port <= kMaxPorts && getPort(&record) == 0) return true;
    std::memset(&record, 0, sizeof record);
    record.PortNmbr = number;
    return false;
}

int32_t PrintLabel(int32_t port, double W, double H, std::span<const std::string> lines, int32_t quantity,
                   int32_t &confirmed, const GlobalStruct &g) {
    confirmed = 0;
    PortStruct record;
    if (!readPrinterPort(port, record)) return kPrtInvalidPort;
    return PrintLabelOn(record, W, H, lines, quantity, confirmed,
                        TransportSettings::fromConf(serverConf(), g.gHomeDir));
}

}  // namespace cv
