/*
 * Picks the printers, offsets and format files a label print dialog offers, and builds the checks
 * its fields keep. Port-list rows are filtered by label form code, then looked up by description
 * or by port number. Format files are listed from the data path's "Format" folder and sorted by
 * file name. Each file is then read, so the set and template lists keep only files whose text lays
 * out the wanted kind. The field rules are std::function objects that take the text and the
 * field's caption and return nullopt or a message.
 */
#include "client/labels/core/print_frame.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/model/rights.h"
#include "platform/paths.h"

namespace cv::client::frame {

TStringArray2D printersOfForm(const TStringArray2D &portList, std::u16string_view formCode) {
    // A failed or empty read gives the dialog no printer, so an "ERROR" row is never shown as one.
    // Rows too short to hold a form code are skipped below.
    if (portList.empty() || portList[0].empty() || portList[0][0].empty() || portList[0][0] == kError) return {};
    TStringArray2D rows;
    for (const TStringArray &row : portList)
        if (row.size() > kPortColFormCode && upperCase(row[kPortColFormCode]) == upperCase(formCode))
            rows.push_back(row);
    return rows;
}

std::u16string portOfPrinter(const TStringArray2D &printers, std::u16string_view description) {
    // An empty description (nothing selected) gives "" without a search, so a row with a blank
    // description is never matched.
    if (description.empty()) return {};
    return lookUpValue(printers, description, kPortColDescription, kPortColNumber);
}

int reselectedPrinter(const TStringArray2D &printers, std::u16string_view port,
                      std::u16string_view description) {
    if (port.empty()) return -1;
    // Only the first row with the port decides: if its description changed, the result is -1 even
    // when a later row has the same port and description.
    for (size_t i = 0; i < printers.size(); ++i)
        if (printers[i].size() > kPortColDescription && printers[i][kPortColNumber] == port)
            return printers[i][kPortColDescription] == description ? static_cast<int>(i) : -1;
    return -1;
}

Offsets offsetsOfPort(const TStringArray2D &offsetList, std::u16string_view port) {
    if (port.empty()) return {};
    return {lookUpValue(offsetList, port, 0, 1), lookUpValue(offsetList, port, 0, 2)};
}

std::u16string formatName(std::u16string_view fileName) {
    // e.g. "Unit.fmt" gives "Unit"; a name without the suffix is shown as it stands.
    if (fileName.size() >= 4 && upperCase(fileName.substr(fileName.size() - 4)) == u".FMT")
        return std::u16string(fileName.substr(0, fileName.size() - 4));
    return std::u16string(fileName);
}

std::vector<FormatFile> formatFiles(std::u16string_view dataPath) {
    std::vector<FormatFile> out;
    for (const TStringArray &row : listFiles(std::u16string(dataPath) + u"/Format", u"*.FMT"))
        if (!row.empty() && !row[0].empty()) out.push_back({formatName(row[0]), row[0]});
    // The folder's own order differs between file systems; the list is by name.
    std::sort(out.begin(), out.end(), [](const FormatFile &a, const FormatFile &b) { return a.fileName < b.fileName; });
    return out;
}

bool readFormatFile(std::u16string_view dataPath, const FormatFile &file, std::string *text, std::string *why,
                    int *error) {
    const std::string path = confinedPath(toWire(dataPath) + "/Format", toWire(file.fileName));
    // An empty path from confinedPath is reported as ENOENT, like a file that is gone, so
    // formatFilesWhose leaves it out of both the list and *unread.
    if (path.empty()) {
        if (why) *why = std::string("cannot be read: ") + std::strerror(ENOENT);
        if (error) *error = ENOENT;
        return false;
    }
    return readRegularFile(path, text, why, error, kMaxFormatFileBytes, Opens::kToServe);
}

namespace {

// The files of the folder whose text keeps offers; a file that cannot be
// read is offered by no dialog.
std::vector<FormatFile> formatFilesWhose(std::u16string_view dataPath,
                                         const std::function<bool(std::string_view)> &keeps,
                                         std::vector<UnreadFormatFile> *unread) {
    std::vector<FormatFile> out = formatFiles(dataPath);
    std::erase_if(out, [&](const FormatFile &f) {
        std::string text, why;
        int error = 0;
        // A readable file stays only when keeps accepts its text; every file that cannot be read
        // is erased.
        if (readFormatFile(dataPath, f, &text, &why, &error)) return !keeps(text);
        // One removed since the listing is simply gone.
        if (unread && error != ENOENT) unread->push_back({f.fileName, why});
        return true;
    });
    return out;
}

}  // namespace

std::vector<FormatFile> setFormatFiles(std::u16string_view dataPath, SetKind kind,
                                       std::vector<UnreadFormatFile> *unread) {
    return formatFilesWhose(dataPath, [kind](std::string_view text) { return laysOutSet(text, kind); }, unread);
}

std::vector<FormatFile> templateFormatFiles(std::u16string_view dataPath, std::vector<UnreadFormatFile> *unread) {
    return formatFilesWhose(
        dataPath,
        [](std::string_view text) { return !laysOutSet(text, SetKind::kUnitID) && !laysOutSet(text, SetKind::kCodabar); },
        unread);
}

std::u16string digitsMessage(int digits, bool exactly, std::u16string_view field) {
    // e.g. digits 9, exactly false, field "" gives "The number entered is invalid it must contain
    // at least 9 digits."; with exactly, "at least " is left out.
    return u"The " + std::u16string(field.empty() ? u"number" : field) + u" entered is invalid it must contain " +
           std::u16string(exactly ? u"" : u"at least ") + fromWire(std::to_string(digits)) + u" digits.";
}

FieldRule minimumDigits(int min, bool exactly) {
    return [min, exactly](std::u16string_view text, std::u16string_view field) -> std::optional<std::u16string> {
        // Only the length counts: with min 4, "" and "1234" pass and "123" gets the digits
        // message. exactly changes only the wording.
        if (text.empty() || static_cast<int>(text.size()) >= min) return std::nullopt;
        return digitsMessage(min, exactly, field);
    };
}

FieldRule minimumLength(int min, std::u16string_view message) {
    return [min, message = std::u16string(message)](std::u16string_view text,
                                                     std::u16string_view) -> std::optional<std::u16string> {
        // The caption is ignored and the stored message is returned as given.
        if (text.empty() || static_cast<int>(text.size()) >= min) return std::nullopt;
        return message;
    };
}

FieldRule noReservedCharacter() {
    return [](std::u16string_view text, std::u16string_view field) { return printFieldRefusal(text, field); };
}

FieldRule selfNamed(std::function<std::optional<std::u16string>(std::u16string_view)> rule) {
    // Adapts a one-argument rule to FieldRule by dropping the caption.
    return [rule = std::move(rule)](std::u16string_view text, std::u16string_view) { return rule(text); };
}

bool rightShown(std::u16string_view rights, int position) { return rightAllowed(rights, position); }

}  // namespace cv::client::frame
