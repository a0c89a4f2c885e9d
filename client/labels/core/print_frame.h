#pragma once
// The rules every label print dialog shares, free of widgets: the printers
// of the dialog's label stock, the offsets of a printer, the number of
// labels, the format-file list and the rights that hide the printer set-up
// and the offsets.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/link/containers.h"
#include "common/set_format.h"

namespace cv::client::frame {

inline constexpr std::u16string_view kPrinterRequired = u"A Printer must be selected";
inline constexpr std::u16string_view kOffsetsSet = u"The X and Y Offsets have been set";
inline constexpr int kRightPrinterSetUp = 11;
inline constexpr int kRightOffsets = 12;

// The rows of GetPortList whose label form code equals formCode (letter case
// ignored).  A failed read ("ERROR" row) or an empty list offers no printer.
TStringArray2D printersOfForm(const TStringArray2D &portList, std::u16string_view formCode);

// The port number of a printer description ("" when none).
std::u16string portOfPrinter(const TStringArray2D &printers, std::u16string_view description);

// After the port window: the row of printers to select again, the row
// of the remembered port when its description is still exactly the one the
// operator had chosen; -1 otherwise (deleted, renamed, other label stock).
int reselectedPrinter(const TStringArray2D &printers, std::u16string_view port,
                      std::u16string_view description);

struct Offsets {
    std::u16string x, y;
};
// The stored offsets of a port (empty texts when it has none).
Offsets offsetsOfPort(const TStringArray2D &offsetList, std::u16string_view port);

// A format file of the "Format" folder: the name shown and sent (the file
// name without its trailing ".FMT", any letter case) and the name on disk.
struct FormatFile {
    std::u16string name;
    std::u16string fileName;
};
std::u16string formatName(std::u16string_view fileName);
// The "*.FMT" files of dataPath + "/Format" (letter case ignored), by name.
std::vector<FormatFile> formatFiles(std::u16string_view dataPath);
// Reads the text of a format file the listing found, under the name it
// found, below "Format" only.  The folder is the operators' group's: a
// link (symbolic or hard) or a pipe put in the file's place is neither
// followed nor waited on, and a file larger than any format file
// (kMaxFormatFileBytes, as the library bounds it) is refused from its size,
// unread.  False with *why ("is larger than 4194304 bytes", "cannot be
// read: No such file or directory") and *error (errno; ENOENT: not there).
bool readFormatFile(std::u16string_view dataPath, const FormatFile &file, std::string *text, std::string *why,
                    int *error = nullptr);
// A file of the folder that could not be read, and why: the dialog names
// it, as it is offered by none.
struct UnreadFormatFile {
    std::u16string fileName;
    std::string why;
};
// Those of them that lay out a set of that kind (cv::laysOutSet): a set
// dialog offers no file that would print blank labels in its set (a Codabar
// set, a template) or that cannot be read (*unread, when given, has those
// still there).
std::vector<FormatFile> setFormatFiles(std::u16string_view dataPath, SetKind kind,
                                       std::vector<UnreadFormatFile> *unread = nullptr);
// Those that lay out no set of either kind: the templates the wristband
// and the custom label fill (a set file there would print nothing the
// printer takes).
std::vector<FormatFile> templateFormatFiles(std::u16string_view dataPath,
                                            std::vector<UnreadFormatFile> *unread = nullptr);

// ---- Checks of a field ------------------------------------------------------
// A rule a field's text keeps: nullopt when it keeps it, else the message.
// The dialog checks it each time the operator leaves the field and again at
// Print, before anything is sent, with field the field's caption: the box
// names the field it is about (a rule given "" says it without a name).
using FieldRule = std::function<std::optional<std::u16string>(std::u16string_view text, std::u16string_view field)>;

// "The number entered is invalid it must contain at least N digits." ("...
// contain N digits." where the field takes exactly N); at Print "The
// <field> entered is invalid ...".
std::u16string digitsMessage(int digits, bool exactly = false, std::u16string_view field = {});
// An empty text, or one of at least min characters.
FieldRule minimumDigits(int min, bool exactly = false);
// The same with a message that names its field itself.
FieldRule minimumLength(int min, std::u16string_view message);
// A text without the double quote, inside which every request field
// travels, and without the tilde, the printers' command prefix
// (printFieldRefusal).
FieldRule noReservedCharacter();
// A rule whose message names its field itself.
FieldRule selfNamed(std::function<std::optional<std::u16string>(std::u16string_view)> rule);

// Whether the rights leave the printer set-up (11) or the offsets (12) to
// the operator: only "0" allows.
bool rightShown(std::u16string_view rights, int position);

}  // namespace cv::client::frame
