#pragma once
// The frame every print function shares:
//   1. the library must be open (99);
//   2. the port record is read (its result passed on unchanged);
//   3. the port's label stock must match the function's form code (88);
//   4. a fresh line list of the function's size: line 0 "~FB", index 1;
//   5. the function's formatters run in their fixed order (its compose
//      callable); the first non-zero result ends the function;
//   6. the finished list goes, with the port record read in step 2, the
//      label size and the quantity, to the printer layer, which translates it
//      for the port's printer and sends it over the port's transport; printer
//      results 1..18 are reported as 81..98.  A list that leaves the label
//      without a mark (no text, bar code or graphic: pilfMarksLabel) is not
//      sent but refused (67): no print function reports a blank label as
//      printed.  Every print function sends through sendLabel.
// The port record is read once per label: step 2 reads it and step 6 hands
// it on.
// No partial label is ever printed: the list is sent only after every
// formatter succeeded, and a line list that overflows is a formatter failure
// (98), not a shortened label.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "library/interface/public/cv_base.h"
#include "library/printing/pilf.h"
#include "library/storage/result_codes.h"  // printFunctionResult

namespace cv {

// The label form code of each label kind: the code of the stock a port must
// hold (PortStruct::FormCode).
enum LabelFormCode : int {
    kFormFacility = 1,
    kFormABO = 2,  // also the date-time, instruction and product labels
    kFormFacilityProduct = 3,
    kFormIntendedRecipient = 4,
    kFormABODateTime = 5,
    kFormFullFace = 6,
    kFormWalletCard = 7,
    kFormUnitIDSet = 8,
    kFormCodabarABO = 9,
    kFormCodabarProduct = 10,
    kFormCodabarExpDate = 11,
    kFormMatchUnit = 12,
    kFormWristband = 13,
    kNoFormCheck = -1,  // caller-supplied PILF prints on any stock
};

// What a print function is: its form code, its line-list size and its label
// size in mm (width along "~AO" x, height along the feed).
struct LabelFrame {
    int formCode;
    int lineCount;
    double width;
    double height;
};

// Runs the formatters of one label in their order; returns 0 or the first
// failure.  The port record is there for its offsets and printer model.
using ComposeLabel = std::function<int(PilfLineList &lines, int &index, const PortStruct &port)>;

// Delivers a finished list to the port of record `port`; returns the
// printer layer's result (0, 1..18, 60, 61, 100..133).
using SendLabel = std::function<int(const PortStruct &port, double width, double height,
                                    std::span<const std::string> lines, int quantity)>;

// Steps 1 to 5.  On 0, `lines` holds the label and `port` the port record.
int composePrint(uint16_t portNumber, const LabelFrame &frame, const ComposeLabel &compose, PilfLineList &lines,
                 PortStruct &port);

// Step 6: 67 for a list without a mark, else the list sent with `send` and
// its result as the print function reports it.
int sendLabel(const SendLabel &send, const PortStruct &port, double width, double height,
              std::span<const std::string> lines, int quantity);

// The printer layer's dispatch of a finished label to the port's printer.
int sendToPrinter(const PortStruct &port, double width, double height, std::span<const std::string> lines,
                  int quantity);

// The port record for a label that has no frame (a caller's own PILF): a
// port that cannot be read gives a record without an interface, which the
// printer layer refuses as an invalid port (reported as 81).
PortStruct printerPort(uint16_t portNumber);

// The whole frame; `send` is the printer layer unless a test replaces it.
int runPrintFunction(uint16_t portNumber, const LabelFrame &frame, int quantity, const ComposeLabel &compose,
                     const SendLabel &send = sendToPrinter);

}  // namespace cv
