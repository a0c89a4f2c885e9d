#pragma once
// Label dispatch: the one road from a finished PILF line list to a printer.
// The port's record decides the road (its interface: "COMn" is a serial
// printer, a dotted IPv4 address an LPD queue) and the translator (its
// printer model); the translated job goes to the matching transport.
//
// A port of model "NONE" or "SCANNER" is never printed to (result 2).
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "library/interface/public/cv_base.h"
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
// Lines of the translators' output array (index 0 to 512).
inline constexpr int kOutputLines = 513;

// Prints one label on port `port` (1..64): reads the port record, translates
// the lines for its model and delivers the job.  W runs across the print
// head, H along the feed (mm).  `confirmed` becomes 0, and the quantity when
// an acknowledged SATO printer confirms the job.  The transports' settings
// come from the running server settings.
int32_t PrintLabel(int32_t port, double W, double H, std::span<const std::string> lines, int32_t quantity,
                   int32_t &confirmed, const GlobalStruct &g);

// The same with an explicit port record and settings.
int32_t PrintLabelOn(const PortStruct &port, double W, double H, std::span<const std::string> lines,
                     int32_t quantity, int32_t &confirmed, const TransportSettings &settings);

// Joins the lines of a Zebra job into one buffer, each byte 0xB0 as 0xF8.
// kPrtExceedsBuffer when the job would pass 16,383 bytes.
int32_t joinZebraJob(std::span<const std::string> lines, std::string &job);

}  // namespace cv
