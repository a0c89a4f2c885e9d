#include "library/storage/engine_table_access.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "library/storage/definition.h"
#include "library/storage/engine_codes.h"
#include "library/storage/index_file.h"
#include "library/storage/stamps.h"
#include "library/storage/table.h"
#include "library/storage/table_replace.h"
#include "library/storage/check.h"
#include "platform/paths.h"

namespace cv {

namespace {
constexpr int kReadPastEnd = 211;
constexpr int kTableExists = 220;
constexpr int kDefinitionNotFound = 221;
constexpr int kTableNotFound = 222;
constexpr int kCopyIncomplete = 217;
constexpr int kInvalidTableHandle = INVALID_TABLE_HANDLE - ENGINE_TO_LIBRARY_OFFSET;
constexpr int kInvalidTableName = INVALID_TABLE_NAME - ENGINE_TO_LIBRARY_OFFSET;
constexpr size_t kRowTextMax = 4096;

// The table's own spelling of a name from outside: a plain name whose
// files stay in the data folder.  Empty when refused.
std::string tableName(const std::string &dataDir, const std::string &name) {
    if (!isPlainName(name) || name.size() > static_cast<size_t>(MAX_TABLE_NAME_LENGTH)) return {};
    std::string p = confinedPath(dataDir, name + ".tbl");
    if (p.empty()) return {};
    std::string file = p.substr(p.find_last_of('/') + 1);
    if (file.size() > 4 && strcasecmp(file.c_str() + file.size() - 4, ".tbl") == 0) return file.substr(0, file.size() - 4);
    return name;
}

bool isSideTable(const std::string &name) { return strcasecmp(name.c_str(), kSideTable) == 0; }

// Tables kept open between calls, most recently used last.  Each keeps the
// name it was asked by, the table's own spelling, its stamp file (mapped at
// the first change) and whether its stamp was written since it was last
// synced.  The engine keeps them coherent with other processes (change
// generation, locks); a table dropped or made anew is opened again.
struct KeptTable {
    std::string dataDir, asked, name;
    int handle = 0;
    bool stampUnsynced = false;
    std::shared_ptr<MappedStamp> stampFile;
};
constexpr size_t kKeepOpen = 8;
std::vector<KeptTable> gKept;

void release(const KeptTable &t) {
    if (t.stampUnsynced && t.stampFile) t.stampFile->sync();
    PliSAM_TableClose(t.handle);
}

// Closes the least recently used kept table; false when none is kept.
bool releaseOldest() {
    if (gKept.empty()) return false;
    KeptTable t = gKept.front();
    gKept.erase(gKept.begin());
    release(t);
    return true;
}

void forget(const std::string &dataDir, const std::string &name) {
    for (size_t i = gKept.size(); i-- > 0;)
        if (gKept[i].dataDir == dataDir && gKept[i].name == name) {
            release(gKept[i]);
            gKept.erase(gKept.begin() + static_cast<long>(i));
        }
}

// Opens a table by name; answers the handle or a negative library code.
int openFresh(const std::string &dataDir, const std::string &name, std::string *resolved) {
    std::string t = tableName(dataDir, name);
    if (t.empty()) return -kInvalidTableHandle;
    *resolved = t;
    int h = PliSAM_TableOpen(dataDir, t);
    if (h > 0) return h;
    int e = PliSAM_GetLastError();
    if (e == TOO_MANY_TABLES_OPEN || e == PATH_NAME_TOO_LONG) return -libraryCodeOf(e);
    // A missing or unreadable table: the code its first operation gave.
    return -kInvalidTableHandle;
}

// The kept table for a name, opened (again) when needed; nullptr with the
// library code in *code when it cannot be opened.
KeptTable *openTable(const std::string &dataDir, const std::string &name, int *code) {
    setSlotReclaimer(releaseOldest);
    for (size_t i = gKept.size(); i-- > 0;) {
        if (gKept[i].asked != name || gKept[i].dataDir != dataDir) continue;
        if (PliSAM_TableRetired(gKept[i].handle)) {
            release(gKept[i]);
            gKept.erase(gKept.begin() + static_cast<long>(i));
            break;
        }
        std::rotate(gKept.begin() + static_cast<long>(i), gKept.begin() + static_cast<long>(i) + 1, gKept.end());
        return &gKept.back();
    }
    KeptTable t{dataDir, name, {}, 0, false, nullptr};
    int h = openFresh(dataDir, name, &t.name);
    if (h < 0) {
        *code = -h;
        return nullptr;
    }
    t.handle = h;
    if (isSideTable(t.name)) PliSAM_DeferSyncs(h);
    if (gKept.size() >= kKeepOpen) releaseOldest();
    gKept.push_back(t);
    return &gKept.back();
}

// Ends a call on a kept table: no row lock outlives the call.
void endCall(KeptTable &t) { PliSAM_RowUnlock(t.handle); }

// The table's stamp after a change made through it.
void stamp(KeptTable &t) {
    if (!t.stampFile) t.stampFile = std::make_shared<MappedStamp>(t.dataDir, t.name);
    t.stampFile->set();
    t.stampUnsynced = true;
}

int lastCode() { return libraryCodeOf(PliSAM_GetLastError()); }

int setColumns(int h, const ColumnValues &cols) {
    PliSAM_NewRow(h);
    for (auto &[c, v] : cols)
        if (PliSAM_SetColumn(h, c, v) != PL_NOERROR) return lastCode();
    return 0;
}

// Positions on the row of the first index whose key equals the given one.
int findExact(int h) {
    int r = PliSAM_FindEqual(h);
    if (r == 0) return 0;
    // On a first index with duplicates a search that stopped on a greater
    // key found nothing.
    if (r == 1 || (PliSAM_GetLastError() == 0 && PliSAM_EOF(h) == 1)) return kReadPastEnd;
    return lastCode();
}

std::string cut(const std::string &s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

std::string_view trim(std::string_view s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}
}  // namespace

void closeKeptTables() {
    while (releaseOldest()) {
    }
}

int libraryCodeOf(int e) { return isEngineCode(e) ? e - ENGINE_TO_LIBRARY_OFFSET : e; }

int tableCreate(const std::string &dataDir, const std::string &name, const std::string &definition) {
    if (!isPlainName(name)) return kInvalidTableName;
    std::string t = tableName(dataDir, name);
    if (t.empty()) return kInvalidTableName;
    if (isSideTable(t))
        if (int r = finishTableReplacement(dataDir)) return r;
    if (fileExists(dataDir + t + ".tbl")) return kTableExists;
    if (definition.empty()) return 0;
    std::string text;
    for (char c : definition) {
        if (c == '|') text += "\r\n";
        else text += c;
    }
    // The table takes its name from the definition: that must be the table
    // the existence test was made for.
    size_t pos = 0;
    std::string first = PL_GetToken(text, pos);
    if (!PL_ValidName(first)) return kInvalidTableName;
    if (strcasecmp(first.c_str(), name.c_str()) != 0) return kInvalidTableName;
    if (PliSAM_TableCreate(dataDir, text) != PL_NOERROR) return lastCode();
    return 0;
}

int tableDefinition(const std::string &dataDir, const std::string &name, std::string *text) {
    text->clear();
    std::string t = tableName(dataDir, name);
    std::string content;
    if (t.empty()) return kDefinitionNotFound;
    std::string p = joinPath(dataDir, resolveName(dataDir, t + ".def"));
    if (!fileExists(p) || !readFile(p, &content)) return kDefinitionNotFound;
    size_t pos = 0;
    bool firstLine = true;
    while (pos < content.size()) {
        size_t eol = content.find('\n', pos);
        std::string line = content.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!firstLine) *text += "|";
        *text += line;
        firstLine = false;
        if (eol == std::string::npos) break;
        pos = eol + 1;
    }
    *text = cut(*text, kRowTextMax);
    return 0;
}

int tableDrop(const std::string &dataDir, const std::string &name) {
    std::string t = tableName(dataDir, name);
    if (t.empty()) return kTableNotFound;
    if (isSideTable(t))
        if (int r = finishTableReplacement(dataDir)) return r;
    std::string base = dataDir + t;
    auto remove = [](const std::string &p) { return ::unlink(p.c_str()) == 0 || errno == ENOENT; };
    // Every process that keeps the table open learns that it is gone.
    forget(dataDir, t);
    retireTable(dataDir, t);
    // The data file first: once it is gone the table no longer exists, and
    // whatever is left is replaced by the next create of the name.
    if (!remove(base + ".tbl")) return TABLE_DATA_FILE_REMOVE_FAILED - ENGINE_TO_LIBRARY_OFFSET;
    for (int k = 0; k < MAX_INDICES; ++k) {
        std::string p = indexPath(base, k);
        if (!fileExists(p)) break;
        if (!remove(p)) return TABLE_INDEX_FILE_REMOVE_FAILED - ENGINE_TO_LIBRARY_OFFSET;
    }
    remove(base + ".chg");
    if (!remove(base + ".def")) return TABLE_DATA_FILE_REMOVE_FAILED - ENGINE_TO_LIBRARY_OFFSET;
    removeFileStamp(dataDir, t);
    return 0;
}

int tableReplace(const std::string &dataDir, const std::string &name, int32_t rows) {
    std::string t = tableName(dataDir, name);
    if (t.empty() || isSideTable(t)) return kInvalidTableName;
    std::string side = tableName(dataDir, kSideTable);
    if (!fileExists(dataDir + side + ".tbl")) return kTableNotFound;
    // Both are closed here: the side table's rows go to the disk, and the
    // table is opened anew after the move.
    forget(dataDir, side);
    forget(dataDir, t);
    // A side table whose filling was cut short fails the check.
    CheckResult check = checkTable(dataDir, side);
    if (!check.ok() || check.liveRows != rows) return kCopyIncomplete;
    return replaceTableBySide(dataDir, side, t);
}

int rowAdd(const std::string &dataDir, const std::string &name, const ColumnValues &cols) {
    int r = 0;
    KeptTable *t = openTable(dataDir, name, &r);
    if (!t) return r;
    int h = t->handle;
    r = setColumns(h, cols);
    if (r == 0 && PliSAM_RowAdd(h) != PL_NOERROR) r = lastCode();
    if (r == 0) stamp(*t);
    endCall(*t);
    return r;
}

// Positions on the row whose key the row buffer holds and locks it: the
// start of a change and of a delete.
int findLocked(int h) {
    int r = findExact(h);
    if (r == 0 && PliSAM_RowReadWithLock(h) != PL_NOERROR) r = lastCode();
    return r;
}

int rowChange(const std::string &dataDir, const std::string &name, const ColumnValues &cols) {
    int r = 0;
    KeptTable *t = openTable(dataDir, name, &r);
    if (!t) return r;
    int h = t->handle;
    // The new row is exactly the given columns; it replaces the found row
    // in one change, which fails whole (a taken key leaves the old row).
    r = setColumns(h, cols);
    std::vector<uint8_t> row = PliSAM_RowBuffer(h);
    if (r == 0) r = findLocked(h);
    if (r == 0 && PliSAM_RowChange(h, row) != PL_NOERROR) r = lastCode();
    if (r == 0) stamp(*t);
    endCall(*t);
    return r;
}

int rowDelete(const std::string &dataDir, const std::string &name, const ColumnValues &cols) {
    int r = 0;
    KeptTable *t = openTable(dataDir, name, &r);
    if (!t) return r;
    int h = t->handle;
    r = setColumns(h, cols);
    if (r == 0) r = findLocked(h);
    if (r == 0 && PliSAM_RowDelete(h) != PL_NOERROR) r = lastCode();
    if (r == 0) stamp(*t);
    endCall(*t);
    return r;
}

namespace {
// Positions the table on the row a search names.
int search(int h, const ColumnValues &cols, RowSearch how) {
    int r = setColumns(h, cols);
    if (r != 0) return r;
    if (how == RowSearch::Equal) return findExact(h);
    int f = PliSAM_FindGtrEqu(h);
    if (f >= 0 && how == RowSearch::Next) f = PliSAM_FindNext(h) == 1 ? 0 : PL_ERROR;
    if (f < 0) return PliSAM_GetLastError() == 0 ? kReadPastEnd : lastCode();
    return 0;
}

// The current row as row texts, each cut at kRowTextMax characters.
int rowTexts(int h, std::string *names, std::string *values, int *count) {
    int n = PliSAM_RowTexts(h, names, values);
    if (n < 0) return lastCode();
    if (names->size() > kRowTextMax) names->resize(kRowTextMax);
    if (values->size() > kRowTextMax) values->resize(kRowTextMax);
    *count = n;
    return 0;
}
}  // namespace

int rowFind(const std::string &dataDir, const std::string &name, const ColumnValues &cols, RowSearch how,
            std::string *names, std::string *values, int *count) {
    int r = 0;
    KeptTable *t = openTable(dataDir, name, &r);
    if (!t) return r;
    int h = t->handle;
    r = search(h, cols, how);
    if (r == 0 && PliSAM_RowRead(h) != PL_NOERROR) r = lastCode();
    if (r == 0) r = rowTexts(h, names, values, count);
    endCall(*t);
    return r;
}

void MoveTableInfo(std::string *names, std::string *values, int handle) {
    names->clear();
    values->clear();
    ColumnDefStruct d;
    for (int i = 1; PliSAM_GetColumnDef(handle, &d, i) == i; ++i) {
        if (i > 1) {
            *names += ",";
            *values += ",";
        }
        *names += "\"" + std::string(d.ColName) + "\"";
        *values += "\"" + cut(PliSAM_GetColumn(handle, d.ColName), 2048) + "\"";
    }
}

int CompKey(const std::string &code, const std::string &key, int length) {
    for (int i = 0; i < length; ++i) {
        auto at = [i](const std::string &s) {
            return static_cast<size_t>(i) < s.size() ? static_cast<unsigned char>(s[static_cast<size_t>(i)]) : 0u;
        };
        unsigned c = at(code), k = at(key);
        if (k == '?' || c == k) continue;
        return c > k ? 1 : -1;
    }
    return 0;
}

std::string getColumnValue(std::string_view column, std::string_view names, std::string_view values) {
    if (column.empty()) return {};
    size_t at = names.find(column);
    if (at == std::string_view::npos) return {};
    size_t k = static_cast<size_t>(std::count(names.begin(), names.begin() + static_cast<long>(at), ','));
    std::string_view v = values;
    for (size_t i = 0; i < k; ++i) {
        size_t sep = v.find("\",");
        if (sep == std::string_view::npos) return {};
        v.remove_prefix(sep + 2);
    }
    size_t lead = v.find_first_not_of(' ');
    v.remove_prefix(lead == std::string_view::npos ? v.size() : lead);
    if (v.empty() || v[0] != '"') return {};
    size_t close = v.find('"', 1);
    if (close == std::string_view::npos) return {};
    return std::string(v.substr(1, std::min<size_t>(close - 1, 2049)));
}

bool getColumnNameValue(int n, std::string_view names, std::string_view values, std::string *name, std::string *value) {
    name->clear();
    value->clear();
    if (n < 1) return false;
    for (int i = 1; i < n; ++i) {
        size_t c = names.find(',');
        size_t q = values.find("\",");
        if (c == std::string_view::npos || q == std::string_view::npos) return false;
        names.remove_prefix(c + 1);
        values.remove_prefix(q + 2);
    }
    auto quoted = [](std::string_view s, std::string_view *out) {
        if (s.empty() || s[0] != '"') return false;
        size_t close = s.find('"', 1);
        if (close == std::string_view::npos) return false;
        *out = s.substr(1, close - 1);
        return true;
    };
    std::string_view nm, vl;
    if (!quoted(names, &nm) || !quoted(values, &vl)) return false;
    name->assign(trim(nm));
    value->assign(trim(vl));
    return true;
}

}  // namespace cv
