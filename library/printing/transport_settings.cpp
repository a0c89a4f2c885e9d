/*
 * Builds the serial, LPD and answer-timing settings for printer transports from a ServerConf. Each
 * numeric entry falls back to its default when it is out of range. TransportSettings::fromConf
 * combines the serial and LPD parts, adds the answer reserve and keeps the conf itself. current()
 * applies this to the global server configuration and home directory. serialDevicePath maps a COM
 * number to a configured device, or to /dev/ttyS numbered one lower.
 */
#include "library/printing/transport_settings.h"

#include "platform/paths.h"

namespace cv {
namespace {

// A setting that is missing, not a number, or negative keeps its default.
int setting(const ServerConf &conf, const char *name, int def, int lowest = 0) {
    long v = conf.number(name, def);
    // The upper bound is one day in milliseconds (86,400,000), which also keeps the value inside
    // int for the cast. For example, SerialOpenAttempts = 0 is below its lowest of 1 and keeps the
    // default.
    if (v < lowest || v > 24L * 3600 * 1000) return def;
    return static_cast<int>(v);
}

}  // namespace

SerialSettings SerialSettings::fromConf(const ServerConf &conf) {
    SerialSettings s;
    s.openAttempts = setting(conf, "SerialOpenAttempts", s.openAttempts, 1);
    s.openRetryMs = setting(conf, "SerialOpenRetryMs", s.openRetryMs);
    s.writeMsPerByte = setting(conf, "SerialWriteMsPerByte", s.writeMsPerByte);
    s.writeTimeoutMs = setting(conf, "SerialWriteTimeoutMs", s.writeTimeoutMs);
    s.byteDelayUs = setting(conf, "SerialByteDelayUs", s.byteDelayUs);
    s.statusTimeoutMs = setting(conf, "SerialStatusTimeoutMs", s.statusTimeoutMs);
    s.ackTimeoutMs = setting(conf, "SerialAckTimeoutMs", s.ackTimeoutMs);
    s.ackGapMs = setting(conf, "SerialAckGapMs", s.ackGapMs);
    s.gapMs = setting(conf, "SerialGapMs", s.gapMs);
    s.busyWaitMs = setting(conf, "SerialBusyWaitMs", s.busyWaitMs);
    s.busyRetries = setting(conf, "SerialBusyRetries", s.busyRetries);
    s.enqTimeoutMs = setting(conf, "SerialEnqTimeoutMs", s.enqTimeoutMs);
    s.pauseMs = setting(conf, "SerialPauseMs", s.pauseMs);
    s.jobAckTimeoutMs = setting(conf, "SerialJobAckTimeoutMs", s.jobAckTimeoutMs);
    return s;
}

LpdSettings LpdSettings::fromConf(const ServerConf &conf, const std::string &dataPath) {
    LpdSettings s;
    long port = conf.number("LPDPort", s.port);
    // A port outside 1 to 65535 keeps the default port.
    if (port >= 1 && port <= 65535) s.port = static_cast<int>(port);
    s.connectTimeoutMs = setting(conf, "LPDConnectTimeoutMs", s.connectTimeoutMs, 1);
    s.ackTimeoutMs = setting(conf, "LPDAckTimeoutMs", s.ackTimeoutMs, 1);
    std::string def;
    // Without a data path there is no default lock file, and only LPDJobLockFile can supply one.
    if (!dataPath.empty()) def = resolvePath(dataPath, "Config/lpdjob.lck");
    s.jobLockFile = conf.text("LPDJobLockFile", def);
    return s;
}

std::string serialDevicePath(int comNumber, const ServerConf &conf) {
    if (comNumber < 1) return {};
    // COM1 defaults to /dev/ttyS0 unless the conf has a "COM1" entry. Numbers below 1 give an
    // empty path.
    return conf.text("COM" + std::to_string(comNumber), "/dev/ttyS" + std::to_string(comNumber - 1));
}

}  // namespace cv

#include "library/storage/global_state.h"

namespace cv {

TransportSettings TransportSettings::fromConf(const ServerConf &conf, const std::string &dataPath) {
    TransportSettings s;
    s.serial = SerialSettings::fromConf(conf);
    s.lpd = LpdSettings::fromConf(conf, dataPath);
    s.answerReserveMs = setting(conf, "PrintAnswerReserveMs", s.answerReserveMs);
    s.conf = conf;
    return s;
}

// Reads the live global configuration at each call, so repeated calls reflect later conf changes.
TransportSettings TransportSettings::current() { return fromConf(serverConf(), globals().gHomeDir); }

}  // namespace cv
