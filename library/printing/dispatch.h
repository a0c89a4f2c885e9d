#pragma once
// Label dispatch: the one road from a finished PILF line list to a printer.
//
//   port record --(interface text)--> transport: "COMn" a serial line
//        |                                        (serial.h), a dotted IPv4
//        |                                        address an LPD queue (lpd.h)
//        +-----(printer model)------> translator: SATO (sato.h) or Zebra
//                                                 (zebra.h)
//   lines --translator--> job (job.h) --transport--> printer
//
// The port record is read once per label, by the print function's frame,
// and handed in; the transport is chosen once from it.  A port of model
// "NONE" or "SCANNER" is never printed to (result 2).
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "library/interface/public/cv_base.h"
#include "library/printing/job.h"
#include "library/printing/pilf.h"
#include "library/printing/printer_results.h"
#include "library/printing/transport_settings.h"

namespace cv {

struct GlobalStruct;

// Printer models: the number a port's Prtr field holds.
enum PrinterModel : int32_t {
    kModelNone = 0,
    kModelM8450 = 1,  // SATO command language
    kModelCL412 = 2,  // SATO command language
    kModelZebra = 3,  // ZPL II
    kModelScanner = 4,
};
inline constexpr int32_t kLowestModel = kModelNone;
inline constexpr int32_t kHighestModel = kModelScanner;
inline constexpr std::array<const char *, 5> kPrinterModelNames = {"NONE", "M8450", "CL412", "ZEBRA", "SCANNER"};

inline bool isSatoModel(int32_t model) { return model == kModelM8450 || model == kModelCL412; }

// Labels wider or longer than this (mm) are preceded, on SATO printers, by
// a job that switches the printer's label-length check off.
inline constexpr double kSatoLongLabel = 178.0;

// Prints one label to the port of record `port`: translates the lines for
// its model and delivers the job over its transport.  W runs across the print
// head, H along the feed (mm).  `confirmed` becomes 0, and the quantity when
// an acknowledged SATO printer confirms the job.  Returns a PrinterResult.
int32_t PrintLabelOn(const PortStruct &port, double W, double H, std::span<const std::string> lines,
                     int32_t quantity, int32_t &confirmed, const TransportSettings &settings);

// Reads the record of port `port` for printing.  False when the number is
// outside 1..64 or the record cannot be read; `record` is then a record of
// that number without an interface, which PrintLabelOn refuses with result 1.
bool readPrinterPort(int32_t port, PortStruct &record);

// The same for a port number (1..64): reads the port record, then as
// PrintLabelOn with the transports' settings from the running server
// settings and the data folder of `g`.
int32_t PrintLabel(int32_t port, double W, double H, std::span<const std::string> lines, int32_t quantity,
                   int32_t &confirmed, const GlobalStruct &g);

}  // namespace cv
