#pragma once
// Result codes of the printer layer: label dispatch, the serial transport
// and the LPD transport.  The print functions report 1..18 as 81..98 and
// pass 60, 61 and 100..133 on unchanged; the texts live with the library's
// result-code table.
#include <cstdint>

namespace cv {

enum PrinterResult : int32_t {
    kPrtOk = 0,
    kPrtInvalidPort = 1,         // port out of range, unreadable, or interface neither COMn nor IPv4
    kPrtInvalidModel = 2,        // "NONE", "SCANNER" or unknown model: never printed to
    kPrtCrcErrors = 3,           // SATO: reply to the job missing, short or corrupt
    kPrtCommTimeout = 4,         // Zebra, plain: writing the job failed
    kPrtNotResponding = 9,       // no reply to a Zebra data frame, or to eleven ENQs
    kPrtPaused = 10,             // paused or off line
    kPrtOutOfLabels = 11,
    kPrtOutOfRibbon = 12,
    kPrtHeadUnlatched = 13,
    kPrtHeadFailure = 14,
    kPrtCommErrors = 15,         // port not opened, write failed, malformed reply, endless busy
    kPrtZebraRamCorrupt = 16,
    kPrtSatoUndefined = 17,      // a SATO status character without a meaning
    kPrtExceedsBuffer = 18,      // the job does not fit the job buffer
    kPrtSatoTranslation = 60,
    kPrtZebraTranslation = 61,
};

// Results of the LPD transport.
enum LpdResult : int32_t {
    kLpdOk = 0,
    kLpdSocketVersion = 100,     // not produced on this platform (no socket start-up)
    kLpdSocketCreate = 101,
    kLpdSocketOption = 102,
    kLpdConnectFailed = 104,     // refused, unreachable, or failed after the wait
    kLpdRequestSend = 105,       // receive-a-printer-job command not sent whole
    kLpdRequestWait = 106,
    kLpdRequestEmpty = 107,      // connection closed, or no answer in time
    kLpdReadFailed = 108,        // a read failed, or no answer in time (control/data subcommands)
    kLpdRequestRefused = 109,    // the queue refused the job
    kLpdJobNumberSend = 110,     // control-file subcommand
    kLpdJobNumberWait = 111,
    kLpdJobNumberEmpty = 112,
    kLpdJobNumberRefused = 113,
    kLpdControlSend = 114,       // control file
    kLpdControlEorSend = 115,
    kLpdControlWait = 116,
    kLpdControlEmpty = 117,
    kLpdControlRefused = 118,
    kLpdDataNameSend = 119,      // data-file subcommand
    kLpdDataNameWait = 120,
    kLpdDataNameEmpty = 121,
    kLpdDataNameRefused = 122,
    kLpdDataSend = 123,          // data file
    kLpdDataEorSend = 124,
    kLpdDataWait = 125,          // no answer to the data file in time
    kLpdDataRefused = 127,       // the server refused the data file
    kLpdBlockingMode = 130,
    kLpdConnectWait = 132,
    kLpdConnectTimeout = 133,
};

}  // namespace cv
