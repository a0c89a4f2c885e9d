// Tables and rows by name below "Data/".
#include <cstring>
#include <string>
#include <string_view>

#include "library/interface/public/cv_tables.h"
#include "library/interface/export_guard.h"
#include "library/interface/text_buffer.h"
#include "library/storage/engine_codes.h"
#include "library/storage/engine_table_access.h"
#include "library/storage/global_state.h"
#include "library/storage/result_codes.h"
#include "library/storage/table_replace.h"
#include "platform/paths.h"

using namespace cv;

namespace {
// The result of every export here while the library is not open.
constexpr uint16_t kClosed = 99;

// A table export's failure as the engine code it reports (160..216).
constexpr uint16_t engineFailure(EngineCode code) { return static_cast<uint16_t>(code - ENGINE_TO_LIBRARY_OFFSET); }
// Row texts are cut at this many characters, which is why receiving buffers hold one byte more.
constexpr size_t kRowTextMax = 4096;

// A null pointer reads as empty text, so a null name or value reaches the storage layer as "".
std::string str(const char *p) { return p ? std::string(p) : std::string(); }
std::string_view sv(const char *p) { return p ? std::string_view(p) : std::string_view(); }

// The data folder, looked up again only when the library was opened on
// another home folder: a call costs its table work, not a folder search.
const std::string &dataDir() {
    static std::string home, dir;
    // The cached folder is empty before the first call, which forces the first look-up; after that
    // it is rebuilt only when the home folder differs from the one it was built for.
    if (dir.empty() || home != globals().gHomeDir) {
        home = globals().gHomeDir;
        // The trailing "/" lets the storage layer append a table name directly.
        dir = resolvePath(home, "Data") + "/";
    }
    return dir;
}

// Builds the column list from the first count entries; a null array or a count of 0 or less gives
// an empty list, and a null entry becomes "".
ColumnValues pairs(const char *const *names, const char *const *values, int32_t count) {
    ColumnValues cols;
    for (int32_t i = 0; i < count && names && values; ++i) cols.emplace_back(str(names[i]), str(values[i]));
    return cols;
}

// Copies text into a caller buffer: at most max characters, a zero byte
// after them when shorter.
void copyOut(char *dest, const std::string &text, size_t max) {
    // When the text has max characters or more, no zero byte is written, so the caller's buffer
    // must already hold one at index max.
    if (!dest) return;
    size_t n = std::min(text.size(), max);
    std::memcpy(dest, text.data(), n);
    if (n < max) dest[n] = 0;
}

uint16_t find(const char *table, char *names, char *values, int32_t *count, RowSearch how) {
    if (!libraryOpen()) return kClosed;
    // A missing buffer or count is refused before any key text is parsed.
    if (!names || !values || !count) return static_cast<uint16_t>(libraryCodeOf(10013));
    // Kept from call to call: a walk by read-next allocates nothing.
    thread_local ColumnValues cols;
    thread_local std::string name, value, outN, outV;
    std::string_view n(names), v(values);
    size_t used = 0;
    // Reads *count key columns from the input texts, numbered from 1; each name is cut to 32
    // characters and each value to 1024.
    for (int32_t i = 1; i <= *count; ++i, ++used) {
        getColumnNameValue(i, n, v, &name, &value);
        // The list grows only when this call needs more columns than any earlier call on the
        // thread.
        if (used == cols.size()) cols.emplace_back();
        cols[used].first.assign(name, 0, 32);
        cols[used].second.assign(value, 0, 1024);
    }
    // Drops columns left over from a longer earlier call: after 3 keys, a call with 1 leaves a
    // list of 1.
    cols.resize(used);
    int found = 0;
    int r = rowFind(dataDir(), str(table), cols, how, &outN, &outV, &found);
    // On failure the caller's buffers and count stay as they came in.
    if (r != 0) return static_cast<uint16_t>(r);
    // The found row overwrites the key texts in the same buffers, and count becomes its column
    // count, not the number of keys.
    copyOut(names, outN, kRowTextMax);
    copyOut(values, outV, kRowTextMax);
    *count = found;
    return 0;
}
}  // namespace

CV_API uint16_t CVTableCreate(const char *tableName, const char *definition) {
    return guarded(__func__, engineFailure(TABLE_CREATION_ERROR), [&]() -> uint16_t {
        if (!libraryOpen()) return kClosed;
        return static_cast<uint16_t>(tableCreate(dataDir(), str(tableName), str(definition)));
    });
}

CV_API uint16_t CVTableDefinition(const char *tableName, char *buffer) {
    return guarded(__func__, kTableDefinitionNotFound, [&]() -> uint16_t {
        if (!libraryOpen()) return kClosed;
        // Clearing all 4097 bytes first leaves a terminator even when the definition fills 4096
        // characters, and leaves an empty text when the look-up fails.
        if (buffer) std::memset(buffer, 0, kRowTextMax + 1);
        std::string text;
        int r = tableDefinition(dataDir(), str(tableName), &text);
        if (r == 0) copyOut(buffer, text, kRowTextMax);
        return static_cast<uint16_t>(r);
    });
}

CV_API uint16_t CVTableDrop(const char *tableName) {
    return guarded(__func__, engineFailure(TABLE_DATA_FILE_REMOVE_FAILED), [&]() -> uint16_t {
        if (!libraryOpen()) return kClosed;
        return static_cast<uint16_t>(tableDrop(dataDir(), str(tableName)));
    });
}

CV_API uint16_t CVTableReplace(const char *tableName, int32_t rowCount) {
    // Fails the build if the public side-table name and the storage layer's name ever differ.
    static_assert(std::string_view(CV_SIDE_TABLE) == kSideTable);
    return guarded(__func__, engineFailure(TABLE_CREATION_ERROR), [&]() -> uint16_t {
        if (!libraryOpen()) return kClosed;
        return static_cast<uint16_t>(tableReplace(dataDir(), str(tableName), rowCount));
    });
}

CV_API uint16_t CVRowAdd(const char *tableName, const char *const *names, const char *const *values, int32_t count) {
    return guarded(__func__, engineFailure(ROW_WRITE_FAILED), [&]() -> uint16_t {
        if (!libraryOpen()) return kClosed;
        return static_cast<uint16_t>(rowAdd(dataDir(), str(tableName), pairs(names, values, count)));
    });
}

CV_API uint16_t CVRowChange(const char *tableName, const char *const *names, const char *const *values, int32_t count) {
    return guarded(__func__, engineFailure(ROW_WRITE_FAILED), [&]() -> uint16_t {
        if (!libraryOpen()) return kClosed;
        return static_cast<uint16_t>(rowChange(dataDir(), str(tableName), pairs(names, values, count)));
    });
}

CV_API uint16_t CVRowDelete(const char *tableName, const char *const *names, const char *const *values, int32_t count) {
    return guarded(__func__, engineFailure(INDEX_ENTRY_DELETE_FAILED), [&]() -> uint16_t {
        if (!libraryOpen()) return kClosed;
        return static_cast<uint16_t>(rowDelete(dataDir(), str(tableName), pairs(names, values, count)));
    });
}

CV_API uint16_t CVRowFindEQ(const char *tableName, char *names, char *values, int32_t *count) {
    return guarded(__func__, engineFailure(ROW_SEEK_FAILED), [&]() -> uint16_t {
        return find(tableName, names, values, count, RowSearch::Equal);
    });
}

CV_API uint16_t CVRowFindGE(const char *tableName, char *names, char *values, int32_t *count) {
    return guarded(__func__, engineFailure(ROW_SEEK_FAILED), [&]() -> uint16_t {
        return find(tableName, names, values, count, RowSearch::GreaterOrEqual);
    });
}

CV_API uint16_t CVRowReadNext(const char *tableName, char *names, char *values, int32_t *count) {
    return guarded(__func__, engineFailure(ROW_SEEK_FAILED), [&]() -> uint16_t {
        return find(tableName, names, values, count, RowSearch::Next);
    });
}

CV_API const char *CVGetColumnValue(const char *columnName, const char *names, const char *values) {
    return guarded(__func__, "", [&]() -> const char * {
        static TextBuffer buf;
        // Like the statement text, the value lives in one static buffer that the next call
        // overwrites.
        return buf.set(getColumnValue(sv(columnName), sv(names), sv(values)));
    });
}

CV_API uint8_t CVGetColumnNameValue(int32_t n, const char *names, const char *values, char *nameBuffer,
                                    char *valueBuffer, uint16_t maxLen) {
    return guarded(__func__, 0, [&]() -> uint8_t {
        if (nameBuffer) std::memset(nameBuffer, 0, 32);
        // Cleared first, so a refused or missing pair leaves both buffers empty.
        if (valueBuffer) std::memset(valueBuffer, 0, maxLen);
        // The export keeps its callers' rule: a names text of three
        // characters or fewer, or a values text of fewer than two, holds no
        // pair.  The row finds read one-letter key names all the same.
        if (sv(names).size() <= 3 || sv(values).size() < 2) return 0;
        std::string name, value;
        // n counts from 1; a position past the last pair answers 0.
        if (!getColumnNameValue(n, sv(names), sv(values), &name, &value)) return 0;
        copyOut(nameBuffer, name, 32);
        // The value is cut at maxLen characters.
        copyOut(valueBuffer, value, maxLen);
        return 1;
    });
}
