#pragma once
// The rules of the printer port window, free of widgets: the address check,
// the checks of "Add/Update" in their order, the unique description, the
// records that "SPT" and "SXY" send and the texts a grid row shows.
//
// The four selection lists come from "Data/PortSetUpMenus": column 0 is the
// text shown, column 1 the value.  Port numbers and label forms hold "None"
// in row 0 and port / form n in row n; printer models start with "None";
// the baud rates are sent as their shown text.
#include <optional>
#include <string>
#include <string_view>

#include "client/link/containers.h"
#include "client/link/session.h"

namespace cv::client::ports {

inline constexpr std::u16string_view kAddressFormatMessage =
    u"The format of the printer address is incorrect. If the printer is attached by a serial COM port then it "
    u"must be entered as COM followed by the COM port number. For example serial port COM1 would be entered as "
    u"COM1. If it is a network printer then the address must be entered as a dotted IP address for example: "
    u"\"192.168.0.1\".";
inline constexpr std::u16string_view kOffsetsNotSetMessage =
    u"The printer port settings were updated however an error occured in setting the X and Y offsets. Please "
    u"try setting them again.";
inline constexpr std::u16string_view kDescriptionUsedMessage =
    u"You must enter a unique Printer Description. This description is already used for Port ";

struct PortLists {
    TStringArray2D portNumbers, printerModels, labelForms, baudRates;
};
// Loads the four lists from "Data/PortSetUpMenus" below clientDir; nullopt
// and *error naming the file when one cannot be read.
std::optional<PortLists> loadPortLists(std::u16string_view clientDir, std::u16string *error);

// Address of a serial port ("COM" and its digits) or a dotted address whose
// parts, at most four split at the first three dots, are up to three digits
// each (an empty or missing part counts as "000").  The value of a part is
// not checked against 255: the library refuses such an address when it
// prints.  An empty address is left to the "Add/Update" checks.
bool validPortAddress(std::u16string_view address);

// The row of the baud list to choose by default: the last one showing "9600"
// (-1 when none).
int defaultBaudIndex(const TStringArray2D &baudRates);

// What the editors hold.  Indexes are rows of the lists; -1: nothing chosen.
struct PortEntry {
    int portIndex = 0;
    std::u16string address;
    std::u16string description;
    int modelIndex = 0;
    int baudIndex = -1;
    std::optional<bool> crc;  // "Yes" / "No" of "COM CRC"
    int formIndex = 0;
    std::u16string xOffset = u"0", yOffset = u"0";
};

enum class PortField { kPortNumber, kAddress, kPrinterModel, kBaudRate, kCrc, kLabelForm, kDescription };
struct PortProblem {
    PortField field;
    std::u16string message;
};

// The checks of "Add/Update" in their order, then the unique description
// against the port list (rows of GetPortList; an empty or failed list has no
// rows to search).  The first failure, or nullopt.
std::optional<PortProblem> checkPortEntry(const PortEntry &entry, const PortLists &lists,
                                          const TStringArray2D &portList);

// Column 1 of a list's row ("" for a row that does not exist).
std::u16string listValue(const TStringArray2D &list, int row);
// The row whose column 1 equals value (-1 when none).
int rowOfValue(const TStringArray2D &list, std::u16string_view value);

// The record "SPT" and "SXY" send for the entry: CRC "T" or "F".
PortStruct portRecord(const PortEntry &entry, const PortLists &lists);
// The record that deletes a port: blank texts and "0" in every number.
PortStruct deleteRecord(std::u16string_view portNumber);
// The offsets go out only when both edits hold text.
bool sendsOffsets(const PortEntry &entry);

// The editors filled from a row of the port list and the offsets of its
// port (rows [port, X, Y]).
PortEntry entryFromRow(const TStringArray2D &offsets, const TStringArray &portRow, const PortLists &lists);

// The seven texts a grid row shows for a row of the port list.
TStringArray gridTexts(const TStringArray &portRow, const PortLists &lists);
// "No" for a stored CRC flag "0", "Yes" for anything else.
std::u16string crcShown(std::u16string_view flag);

// True when the port list holds ports (neither empty nor a failed read).
bool holdsPorts(const TStringArray2D &portList);

}  // namespace cv::client::ports
