#pragma once
// Settings of the printer transports, read from "Config/cvprintserver.conf"
// (plain Name=Value lines, see platform/server_conf.h).  Every wait of the
// transports is bounded by one of them, so that no printer can hold the print
// server for ever and tests can run with short waits.  The print server bounds
// a job's whole time at its printer besides (PrintWaitMs, server/settings.h);
// each wait is then cut to what is left of it (print_deadline.h).
//
//   COMn=/dev/...             device of serial port "COMn" (default /dev/ttyS<n-1>)
//   SerialOpenAttempts=11     attempts to open (and lock) a serial port
//   SerialOpenRetryMs=1000    pause between two attempts
//   SerialWriteMsPerByte=20   a write may take this long per byte ...
//   SerialWriteTimeoutMs=500  ... plus this; then it has failed
//   SerialByteDelayUs=1000    pause per byte written, letting the printer keep up
//   SerialStatusTimeoutMs=1000  Zebra: first byte of the reply to "~HS"
//   SerialAckTimeoutMs=500    Zebra: first byte of a data frame's acknowledgement
//   SerialAckGapMs=10         Zebra: gap that ends a data frame's acknowledgement
//   SerialGapMs=100           gap that ends every other reply
//   SerialBusyWaitMs=250      Zebra: pause before asking a busy printer again
//   SerialBusyRetries=200     busy answers in a row ("buffer full", "partial
//                             format", SATO "busy") before giving up with 15
//   SerialEnqTimeoutMs=1350   SATO: first byte of the reply to ENQ
//   SerialPauseMs=100         SATO: pause before the job frame
//   SerialJobAckTimeoutMs=15000  SATO: first byte of the reply to the job
//   LPDPort=515               TCP port of the LPD queues
//   LPDConnectTimeoutMs=30000 LPD: time to connect
//   LPDAckTimeoutMs=30000     LPD: time for each answer (and for each send)
//   LPDJobLockFile=...        lock file of the job-number counter
//                             (default <data folder>Config/lpdjob.lck)
//   PrintAnswerReserveMs=3000 under a bound: a job's data goes out only while
//                             this much of the bound (at most half of it) is
//                             left for the printer's answer (LPD: and no less
//                             than its slowest answer so far); else nothing of
//                             it is sent
#include <string>

#include "platform/server_conf.h"

namespace cv {

struct SerialSettings {
    int openAttempts = 11;
    int openRetryMs = 1000;
    int writeMsPerByte = 20;
    int writeTimeoutMs = 500;
    int byteDelayUs = 1000;
    int statusTimeoutMs = 1000;
    int ackTimeoutMs = 500;
    int ackGapMs = 10;
    int gapMs = 100;
    int busyWaitMs = 250;
    int busyRetries = 200;
    int enqTimeoutMs = 1350;
    int pauseMs = 100;
    int jobAckTimeoutMs = 15000;

    static SerialSettings fromConf(const ServerConf &conf);
};

struct LpdSettings {
    int port = 515;
    int connectTimeoutMs = 30000;
    int ackTimeoutMs = 30000;
    std::string jobLockFile;  // empty: the counter is guarded inside the process only

    // dataPath: the library's data folder ("" when none), for the default lock file.
    static LpdSettings fromConf(const ServerConf &conf, const std::string &dataPath);
};

// The device of serial port "COMn" (n from the validated interface text).
std::string serialDevicePath(int comNumber, const ServerConf &conf);

}  // namespace cv

namespace cv {

struct TransportSettings {
    SerialSettings serial;
    LpdSettings lpd;
    int answerReserveMs = 3000;
    ServerConf conf;  // for the device mapping "COMn=..."

    // The device of serial port "COMn".
    std::string device(int comNumber) const { return serialDevicePath(comNumber, conf); }

    static TransportSettings fromConf(const ServerConf &conf, const std::string &dataPath);
    // From the running process's server settings and the library's data folder.
    static TransportSettings current();
};

}  // namespace cv
