/*
 * Applies the printer port window's rules to plain data: the four selection lists, an entry
 * holding list row indexes and typed texts, and rows of the stored port list. entryFromRow fills
 * an entry from a stored row, checkPortEntry validates it in a fixed order, portRecord turns it
 * into the record to send, and gridTexts turns a stored row into the texts shown. Stored values
 * are matched to list rows through column 1 and shown through column 0, except baud rates, which
 * are matched and sent by their shown text.
 */
#include "client/admin/core/port_rules.h"

#include <algorithm>

#include "client/link/list_requests.h"
#include "client/link/requests.h"

namespace cv::client::ports {

namespace {

// An empty text also counts as all digits, which is what lets an empty address part pass.
bool allDigits(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

std::u16string cell(const TStringArray &row, size_t column) { return column < row.size() ? row[column] : u""; }

// A cell of a list's row ("" for a row that does not exist).
std::u16string listCell(const TStringArray2D &list, int row, size_t column) {
    return row >= 0 && static_cast<size_t>(row) < list.size() ? cell(list[row], column) : u"";
}

// The first row whose cell in column equals text (-1 when none).
int rowOf(const TStringArray2D &list, size_t column, std::u16string_view text) {
    for (size_t i = 0; i < list.size(); ++i)
        if (cell(list[i], column) == text) return static_cast<int>(i);
    return -1;
}

std::u16string listText(const TStringArray2D &list, int row) { return listCell(list, row, 0); }

}  // namespace

std::optional<PortLists> loadPortLists(std::u16string_view clientDir, std::u16string *error) {
    PortLists lists;
    const std::pair<const char16_t *, TStringArray2D *> files[] = {
        {u"PortSetUpMenus\\PortNumbers.txt", &lists.portNumbers},
        {u"PortSetUpMenus\\PrinterModels.txt", &lists.printerModels},
        {u"PortSetUpMenus\\LabelForms.txt", &lists.labelForms},
        {u"PortSetUpMenus\\BaudRate.txt", &lists.baudRates},
    };
    // The first unreadable file ends the load with nullopt, and the lists already read are dropped
    // with it.
    for (const auto &[name, list] : files) {
        auto rows = loadDataFile(name, clientDir, error);
        if (!rows) return std::nullopt;
        *list = std::move(*rows);
    }
    return lists;
}

bool validPortAddress(std::u16string_view address) {
    if (address.empty()) return true;
    // An address starting with "C" must be "COM" followed by at least one digit: "COM1" passes,
    // while "COM" and "COMX" fail.
    if (address[0] == u'C')
        return address.size() > 3 && address.substr(0, 3) == u"COM" && allDigits(address.substr(3));
    // Four parts split at the first three dots; the fourth keeps any dot after.
    std::u16string_view rest = address;
    for (int part = 0; part < 4; ++part) {
        size_t dot = part < 3 ? rest.find(u'.') : std::u16string_view::npos;
        std::u16string_view piece = rest.substr(0, dot);
        rest = dot == std::u16string_view::npos ? std::u16string_view() : rest.substr(dot + 1);
        if (piece.size() > 3 || !allDigits(piece)) return false;
    }
    return true;
}

int defaultBaudIndex(const TStringArray2D &baudRates) {
    int found = -1;
    for (size_t i = 0; i < baudRates.size(); ++i)
        if (cell(baudRates[i], 0) == u"9600") found = static_cast<int>(i);
    return found;
}

std::u16string listValue(const TStringArray2D &list, int row) { return listCell(list, row, 1); }

int rowOfValue(const TStringArray2D &list, std::u16string_view value) { return rowOf(list, 1, value); }

bool holdsPorts(const TStringArray2D &portList) {
    return !portList.empty() && !portList[0].empty() && !portList[0][0].empty() && portList[0][0] != kError;
}

std::optional<PortProblem> checkPortEntry(const PortEntry &entry, const PortLists &lists,
                                          const TStringArray2D &portList) {
    // Row 0 of the port, model and form lists is "None", so index 0 counts as nothing chosen; the
    // baud list has no such row, so only -1 fails there.
    if (entry.portIndex <= 0) return PortProblem{PortField::kPortNumber, u"You must select a Port Number"};
    if (entry.address.empty()) return PortProblem{PortField::kAddress, u"You must enter a Printer Address"};
    if (entry.modelIndex <= 0) return PortProblem{PortField::kPrinterModel, u"You must select a Printer Model"};
    if (entry.baudIndex < 0) return PortProblem{PortField::kBaudRate, u"You must select a Baud Rate"};
    // Only an unset answer fails; false, shown as "No", is a valid choice.
    if (!entry.crc) return PortProblem{PortField::kCrc, u"You must select Yes or No for the CRC COM Flag"};
    if (entry.formIndex <= 0) return PortProblem{PortField::kLabelForm, u"You must select a Label Form"};
    if (entry.description.empty())
        return PortProblem{PortField::kDescription, u"You must enter a unique Printer Description"};
    // With no ports defined there is nothing to clash with.
    if (!holdsPorts(portList)) return std::nullopt;
    const std::u16string port = listValue(lists.portNumbers, entry.portIndex);
    const TStringArray *own = nullptr;
    for (const TStringArray &row : portList)
        if (cell(row, kPortColNumber) == port) own = &row;
    // A defined port may keep its own description exactly as stored.
    if (own && cell(*own, kPortColDescription) == entry.description) return std::nullopt;
    // Otherwise descriptions are compared ignoring case, and the message names the port of the
    // last row using the description.
    const std::u16string typed = upperCase(entry.description);
    std::u16string usedBy;
    for (const TStringArray &row : portList)
        if (upperCase(cell(row, kPortColDescription)) == typed) usedBy = cell(row, kPortColNumber);
    if (usedBy.empty()) return std::nullopt;
    return PortProblem{PortField::kDescription, std::u16string(kDescriptionUsedMessage) + usedBy};
}

PortStruct portRecord(const PortEntry &entry, const PortLists &lists) {
    PortStruct p;
    p.PortNmbr = listValue(lists.portNumbers, entry.portIndex);
    p.PortIntrfc = upperCase(entry.address);
    p.PortDesc = entry.description;
    p.BaudRate = listText(lists.baudRates, entry.baudIndex);
    p.Prtr = listValue(lists.printerModels, entry.modelIndex);
    // An unset CRC answer is sent as "F".
    p.CRC = entry.crc.value_or(false) ? u"T" : u"F";
    p.XOffset = entry.xOffset;
    p.YOffset = entry.yOffset;
    p.FormCode = listValue(lists.labelForms, entry.formIndex);
    return p;
}

PortStruct deleteRecord(std::u16string_view portNumber) {
    PortStruct p;
    p.PortNmbr = std::u16string(portNumber);
    // The address and the description stay empty.
    p.BaudRate = p.Prtr = p.CRC = p.FormCode = p.XOffset = p.YOffset = u"0";
    return p;
}

bool sendsOffsets(const PortEntry &entry) { return !entry.xOffset.empty() && !entry.yOffset.empty(); }

std::u16string crcShown(std::u16string_view flag) { return flag == u"0" ? u"No" : u"Yes"; }

PortEntry entryFromRow(const TStringArray2D &offsets, const TStringArray &portRow, const PortLists &lists) {
    PortEntry e;
    const std::u16string port = cell(portRow, kPortColNumber);
    // A stored value missing from its list falls back to row 0, "None", which checkPortEntry then
    // refuses; the baud rate is matched by its shown text in column 0 and stays -1 when absent.
    e.portIndex = std::max(0, rowOfValue(lists.portNumbers, port));
    e.address = cell(portRow, kPortColInterface);
    e.description = cell(portRow, kPortColDescription);
    e.modelIndex = std::max(0, rowOfValue(lists.printerModels, cell(portRow, kPortColPrinter)));
    e.baudIndex = rowOf(lists.baudRates, 0, cell(portRow, kPortColBaudRate));
    // The CRC answer is always set here, so an entry filled from a row never fails the CRC check.
    e.crc = crcShown(cell(portRow, kPortColCRC)) == u"Yes";
    e.formIndex = std::max(0, rowOfValue(lists.labelForms, cell(portRow, kPortColFormCode)));
    // Offsets are looked up by the port in column 0 of offsets, X from column 1 and Y from column
    // 2.
    e.xOffset = lookUpValue(offsets, port, 0, 1);
    e.yOffset = lookUpValue(offsets, port, 0, 2);
    return e;
}

TStringArray gridTexts(const TStringArray &portRow, const PortLists &lists) {
    // A value not found in its list gives row -1 and so an empty shown text.
    auto shown = [&](const TStringArray2D &list, int column) {
        return listText(list, rowOfValue(list, cell(portRow, column)));
    };
    return {shown(lists.portNumbers, kPortColNumber),
            cell(portRow, kPortColInterface),
            cell(portRow, kPortColDescription),
            shown(lists.printerModels, kPortColPrinter),
            cell(portRow, kPortColBaudRate),
            crcShown(cell(portRow, kPortColCRC)),
            shown(lists.labelForms, kPortColFormCode)};
}

}  // namespace cv::client::ports
