#pragma once
// Table handles and row operations.
//
// A handle is a slot number 1-20 of this process.  A slot keeps the open
// data file, the table's layout from its header, the current index, row,
// key and mode, the row buffer and at most one row lock.  Locks:
//   byte 0 of the data file     table-header lock (row numbers, deleted chain)
//   a row's status byte         row lock (read-with-lock until update/delete/unlock)
//   byte 0 of an index file     index-header lock (searches, inserts, deletes)
//   byte 0 of the ".chg" marker change lock: one change of a table at a time
// All are open-file-description locks, so slots exclude each other even
// within one process.
//
// A slot remembers where its last search or step stopped: the index entry,
// and the table's change generation at the time.  While the generation has
// not moved, a search that would land on that entry again (a walk by
// read-next asks for the key of the row it was given last) and a step on
// from it start there, without a descent; any change, by this slot,
// another or another process, moves the generation and so sends the next
// search down from the root.
//
// Every change (add, update, delete, change) runs under the change lock
// between two steps of the marker's generation (engine_marker.h), and puts
// everything back when a step fails: an add that an index refuses leaves no
// row, a delete that an index refuses leaves the row in every index, a
// change whose new key is taken changes nothing.  A delete removes the
// index entries before the row goes on the deleted chain, and a row is
// marked deleted before the chain head names it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/storage/engine_codes.h"

namespace cv {

// One column's definition as get-column-definition hands it out.
struct ColumnDefStruct {
    char ColName[33];
    char ColType[2];
    int32_t ColWidth;
};

// Tables.  path is a folder ending in "/"; the table's files are path,
// name and their extensions.
int PliSAM_TableCreate(const std::string &path, std::string_view definition);
int PliSAM_TableCreateFromFile(const std::string &path, const std::string &name);
// A handle 1-20, or PL_ERROR with the reason in the last error.
int PliSAM_TableOpen(const std::string &path, const std::string &name);
int PliSAM_TableClose(int handle);
// True when the open table's files were dropped or made anew since it was
// opened (or the handle is bad): it must be closed and opened again.
bool PliSAM_TableRetired(int handle);
// Marks the table's change marker retired before its files are dropped or
// replaced; false when its change lock could not be had.
bool retireTable(const std::string &path, const std::string &name);
// Called when every slot is in use: closes one table that the library keeps
// open between calls; false when there is none.
using SlotReclaimer = bool (*)();
void setSlotReclaimer(SlotReclaimer reclaim);

// Rows.
int PliSAM_UseIndex(int handle, std::string_view indexName);
int PliSAM_NewRow(int handle);
int PliSAM_SetColumn(int handle, std::string_view column, std::string_view value);
std::string PliSAM_GetColumn(int handle, std::string_view column);
int PliSAM_GetColumnDef(int handle, ColumnDefStruct *def, int n);
// Every column of the current row as row texts ("quoted","names" and
// "quoted","values", each value as PliSAM_GetColumn gives it); the number
// of columns, or PL_ERROR.
int PliSAM_RowTexts(int handle, std::string *names, std::string *values);
int PliSAM_FindEqual(int handle);
int PliSAM_FindGtrEqu(int handle);
int PliSAM_FindFirst(int handle);
int PliSAM_FindNext(int handle);
int PliSAM_EOF(int handle);
int PliSAM_RowRead(int handle);
int PliSAM_RowReadWithLock(int handle);
int PliSAM_RowUnlock(int handle);
int PliSAM_RowAdd(int handle);
int PliSAM_RowUpdate(int handle);
int PliSAM_RowDelete(int handle);
int PliSAM_GetLastError();
const char *PliSAM_GetVersion();

// The row buffer of a slot (empty for a bad handle).
std::vector<uint8_t> PliSAM_RowBuffer(int handle);
// Replaces the current, locked row by newRow (row-size bytes) in one
// change: the row keeps its number, index entries whose key differs are
// moved, and a new key that another row holds (10021) changes nothing.
int PliSAM_RowChange(int handle, const std::vector<uint8_t> &newRow);
// The table's current index number and row number (0 when none).
int PliSAM_CurrentRow(int handle);

}  // namespace cv

namespace cv {
// Faults that tests inject to reach the paths that put things back: the
// n-th index (from 0) refuses the next insert or removal, once.
struct EngineFaults {
    int failInsertIndex = -1;
    int failRemoveIndex = -1;
};
EngineFaults &engineFaults();
}  // namespace cv
