#pragma once
// Reads and changes that take many requests: one connection for the whole
// loop, request after request, the replies gathered into a table (or a list
// of lines), the connection closed at the end or at the first stop.
//
// Tables start as one row of two empty cells: a loop that gathers nothing
// returns that row.  On failure an error row ["ERROR", message] is put in
// front as row 0; rows gathered before the failure follow it.  Rows are
// padded to the width of the widest.
#include <string>

#include "client/link/containers.h"

namespace cv::client {

// Columns of a GetPortList row: the printer model comes before the baud
// rate, as on the wire.
enum PortListColumn {
    kPortColNumber = 0,
    kPortColInterface = 1,
    kPortColDescription = 2,
    kPortColPrinter = 3,
    kPortColBaudRate = 4,
    kPortColCRC = 5,
    kPortColFormCode = 6,
};

inline constexpr std::u16string_view kEndOfTable = u"ERR(211) ISAM - Read past end of file";
inline constexpr std::u16string_view kEqualKeysStop =
    u"Table read stopped: the table's first index holds equal keys.";
inline constexpr std::u16string_view kNoActivity =
    u"No activity exists within the selected date range.";

// "RGE" from the start values, then "RNX" with the key cells of the last
// row until the end of the table.  The server finds "the row after the first
// row whose key is >= the key given", so rows of equal keys cannot be walked:
// when a row comes back with the very key values sent, the read stops with
// kEqualKeysStop instead of asking for the same row forever.
TStringArray2D GetTableRows(std::u16string_view table, const TStringArray &keyNames,
                            const TStringArray &startValues, const TIntegerArray &keyColumns);
// The rows whose key cell lies between startValue and endValue (ordinal by
// character code).  When already the first row lies beyond, the only row
// has an empty first cell.
TStringArray2D GetTableRowRange(std::u16string_view table, std::u16string_view keyName,
                                std::u16string_view startValue, std::u16string_view endValue,
                                int keyColumn);
// Every product code of "AltPCode" as rows [code, ""].
TStringArray2D GetAltPCodeList();
// Reads every row from startValue in each key column (the pick list's items
// start at "0"; "" reads a whole table, rows keyed below "0" included),
// deletes them all and adds newRows.  A read or a deletion that fails stops
// there (adding over rows that are still present would mix old and new);
// the result is that step's error.
TStringArray ReplaceTableRows(std::u16string_view table, const TStringArray &columnNames,
                              const TIntegerArray &keyColumns, const TStringArray2D &newRows,
                              std::u16string_view startValue = u"0");
// Replaces every row of table by rows in one step that never leaves the
// table half filled, on one connection: the side table (protocol/
// table_copy.h) is dropped and made anew from definition (the table's own,
// as "TDF" answers it: its name is changed), filled with rows ("RAD"; the
// first refusal stops), and "TRP" puts it in the table's place with the
// number of rows sent.  When every cell of rows is empty (the read of an
// empty table) no row is sent.  The result is ["ACK", ""], or the error
// row of the step that stopped: the table then holds its old rows.
TStringArray ReplaceWholeTable(std::u16string_view table, std::u16string_view definition,
                               const TStringArray &columnNames, const TStringArray2D &rows);
// One "RAD" / "RDE" per row; a refused row does not stop the loop, but the
// result is ["ERROR", error text of the first refused row] when any row was
// refused, else [last reply, ""].  No rows: ["", ""].
TStringArray AddTableRows(std::u16string_view table, const TStringArray &columnNames,
                          const TStringArray2D &rows);
TStringArray DeleteTableRows(std::u16string_view table, const TStringArray &keyNames,
                             const TStringArray2D &keyRows);
// One "SPD" per row, every cell as it stands; the first refusal stops.
TStringArray SetProducts(const TStringArray2D &productRows);
// Rows [file name, stamp]; a file without stamp gives "NA".  Any other
// error ends the list, except, when passUnusable is set, a stamp its
// server found but could not read as one (225 to 227: a link, pipe,
// folder or file it may not read in the stamp's place, or a short file),
// which gives kUnusableStamp and the list goes on.  A name no request
// carries (wire::plainFieldCarries: one holding ",") is never sent: it
// gives kNameNotCarried, which the messages that name such a file say,
// and the list goes on.
inline constexpr std::u16string_view kUnusableStamp = u"UNUSABLE";
inline constexpr std::u16string_view kNameNotCarried =
    u"no request to a print server carries a name holding \",\" (a double quote, a comma and a double quote)";
TStringArray2D GetFileDateTimes(std::u16string_view folder, const TStringArray2D &files, bool passUnusable = false);
// One row per defined port, ports 1 to 64 in order.
TStringArray2D GetPortList();
// Rows [port, X offset, Y offset] of the defined ports.
TStringArray2D GetPortOffsetList();
// Product rows for the codes in column 0, up to a row ">MORE".
TStringArray2D GetProductInfoList(const TStringArray2D &codes);
// Rows [record number, the user's record...]; user ID in column 1.
TStringArray2D GetUserList();
// The lines of a file opened with FileReadBegin (at least two cells).  A
// connection the server closed between two blocks is replaced by a new one
// on which the read goes on where it was; a block asked for whose answer
// was lost with its connection fails the read (the server may have handed
// it out: asked for again, it would be the next one).
TStringArray FileReadData(std::u16string_view handle);
// A whole file read as its begin ("FRB"), its data (FileReadData) and its
// finish ("FRF") read it.  When a block's answer was lost with its
// connection, the file is read once more by a read begun anew, from its
// start.  The lines, or the error row of the step that failed.
TStringArray FileReadWhole(std::u16string_view fileName);
// A whole file read as FileReadWhole reads it, as its bytes: the lines
// joined by CR LF, the last one ended by CR LF where the file's last block
// ended its line.  A server refuses a file its blocks cannot carry whole
// (a NUL, an ETX, a CR or LF outside CR LF: 231; larger than 4 MiB: 230),
// so these are the file's bytes; a read past kMaxFormatFileBytes (an older
// server hands out any file) stops there with kFileTooLarge.  error: why
// not ("" when read).
inline constexpr std::u16string_view kFileTooLarge = u"The file is larger than 4 MiB.";
struct FileBytes {
    std::string bytes;  // Windows-1252, as on the server
    std::u16string error;
};
FileBytes FileReadBytes(std::u16string_view fileName);
// Log entries of the months named in column 0: [user, m/d/y date, time,
// activity code, text].
TStringArray2D ReadServerLogs(const TStringArray2D &logNames);

}  // namespace cv::client
