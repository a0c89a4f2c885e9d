#pragma once
// Result codes of the printer layer, in the two kinds the layer has:
//
//   TranslateResult   what a translator (SATO or Zebra) says of a PILF list:
//                     the tokenizer's codes 2..6 and 9, the first pass's 10..17;
//                     element 0 of the translator's output carries the message.
//                     It never leaves the layer: dispatch reports any failed
//                     translation as 60 (SATO) or 61 (Zebra).
//   PrinterResult     what dispatch and the transports report: 0, 1..18,
//                     60, 61 and the LPD transport's 100..133.  The print
//                     functions report 1..18 as 81..98 and pass the others
//                     on unchanged; the texts live with the library's
//                     result-code table.
#include <cstdint>

namespace cv {

enum TranslateResult : int32_t {
    kTranslateOk = 0,
    // 2..6 and 9: the tokenizer's codes (PilfResult, pilf.h), passed on.
    kTranslateMissingFB = 10,       // "Missing ~FB Command"
    kTranslateOriginX = 11,         // ~AO x beyond the model's width
    kTranslateOriginY = 12,         // ~AO y beyond the model's height
    kTranslateBadRotation = 13,     // ~RT other than 0, 90, 180, 270
    kTranslateBadRatio = 14,        // ~BR not beginning 0.5, 0.4 or 0.3
    kTranslateOutputFull = 15,      // "Output array upper limit exceeded."
    kTranslateTooManyCommands = 16, // more commands than the translator holds
    kTranslateBadBarCodeData = 17,  // bar-code data the printer must not get or cannot encode
};

enum PrinterResult : int32_t {
    kPrtOk = 0,
    kPrtInvalidPort = 1,         // port out of range, unreadable, or interface neither COMn nor IPv4
    kPrtInvalidModel = 2,        // "NONE", "SCANNER" or unknown model: never printed to
    kPrtCrcErrors = 3,           // SATO: reply to the job missing, short or corrupt
    kPrtCommTimeout = 4,         // Zebra, plain: writing the job failed
    kPrtNoTime = 7,              // the host's time for the job ran out (or it allowed none) before
                                 // any of the job's data was sent: the print server's "printer busy"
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

    // The LPD transport, step by step (lpd.h).
    kLpdOk = kPrtOk,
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
    kLpdDataSend = 123,          // data file: none of it went
    // The data file began to go and the queue never confirmed it: it may
    // have printed.
    kLpdDataEorSend = 124,       // the data file, or its zero byte, did not go whole
    kLpdDataWait = 125,          // no answer to the data file in time
    kLpdDataEmpty = 126,         // the connection closed, reset or unreadable instead of the answer
    kLpdDataRefused = 127,       // the server refused the data file
    kLpdBlockingMode = 130,
    kLpdConnectWait = 132,
    kLpdConnectTimeout = 133,
};

}  // namespace cv
