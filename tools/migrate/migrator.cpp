/*
 * Brings Data/AltPCode to the current layout. runMigration checks the installation, the Installing
 * flag and the definition's layout, locks the folder and refuses while a print server is present.
 * It then copies the four table files into Data/Old/Solvane, stamping the copy. convertAltPCode
 * builds a new table in Solvane/Converted through the engine, checks its row count against the
 * saved file, and swaps it into Data with the table in use parked in Solvane/Replaced until the
 * swap succeeds. Progress is reported per step, first with done false and then with its outcome.
 */
#include "tools/migrate/migrator.h"

#include <cctype>
#include <cstdio>

#include "library/storage/builtin_tables.h"
#include "library/storage/data_file.h"
#include "library/storage/definition.h"
#include "library/storage/table.h"
#include "platform/clock.h"
#include "platform/data_folder_lock.h"
#include "platform/paths.h"
#include "platform/shared_map.h"

namespace cv::migrate {

namespace {

// The files copied into Solvane, in this order; a missing AltPCode.tbl marks the table as missing
// and skips the conversion.
const char *const kTableFiles[] = {"AltPCode.def", "AltPCode.i00", "AltPCode.i01", "AltPCode.tbl"};
// Every file of ours that may belong to the table: its four files, the
// change marker, the journal and the stamp.
const char *const kTableExtensions[] = {".def", ".i00", ".i01", ".tbl", ".chg", ".jnl", ".dte"};

// Folders derived from the root: Data, Data/Old, Data/Old/Solvane, and Converted and Replaced
// inside Solvane.
struct Places {
    std::string data, old, solvane, converted, replaced;
};

Places placesOf(const std::string &root) {
    Places p;
    p.data = resolvePath(root, "Data");
    p.old = resolvePath(p.data, "Old");
    p.solvane = resolvePath(p.old, "Solvane");
    p.converted = resolvePath(p.solvane, "Converted");
    p.replaced = resolvePath(p.solvane, "Replaced");
    return p;
}

std::string in(const std::string &folder, const std::string &name) {
    return joinPath(folder, resolveName(folder, name));
}

// Reads the engine's last error when called, so it belongs right after the failing engine call.
std::string engineError(const char *what) {
    return std::string(what) + " (engine code " + std::to_string(PliSAM_GetLastError()) + ").";
}

// A file written whole under a temporary name, then renamed into place.
bool placeFile(FileLayer &files, const std::string &path, const std::string &content) {
    // The content lands under path only through the rename, so path never holds a half-written
    // file; a failed write or rename removes the temporary file.
    std::string tmp = path + ".tmp~";
    if (files.writeFile(tmp, content) && files.rename(tmp, path)) return true;
    files.remove(tmp);
    return false;
}

bool copyInto(FileLayer &files, const std::string &source, const std::string &target) {
    std::string tmp = target + ".tmp~";
    if (files.copyFile(source, tmp) && files.rename(tmp, target)) return true;
    files.remove(tmp);
    return false;
}

// The stamp file of "AltPCode" in folder: 17 digits of local time, CR LF.
bool stampTable(FileLayer &files, const std::string &folder) {
    LocalTime t = localNow();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%03d\r\n", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.ms);
    // Four digits of year and two each of month, day, hour, minute and second plus three of
    // milliseconds make 17 digits; with CR LF that is the 19 bytes kept.
    return placeFile(files, in(folder, "AltPCode.dte"), std::string(buf, 19));
}

// Removes every file of the table from folder; true when none is left.
bool clearTable(FileLayer &files, const std::string &folder) {
    // A folder that does not exist counts as cleared; the first removal that fails stops the loop
    // and fails the call.
    if (!files.isDir(folder)) return true;
    for (const char *ext : kTableExtensions) {
        std::string path = in(folder, std::string("AltPCode") + ext);
        if (files.exists(path) && !files.remove(path)) return false;
    }
    return true;
}

// Copies every row of the table in source into the one in target.  "No
// row" is the end of the table; any other failure to find a row is an
// error.
bool copyRows(const std::string &source, const std::string &target, int *read, int *added, std::string *detail) {
    int from = PliSAM_TableOpen(source, "AltPCode");
    if (from < 0) {
        *detail = engineError("The saved table could not be opened");
        return false;
    }
    int to = PliSAM_TableOpen(target, "AltPCode");
    if (to < 0) {
        *detail = engineError("The new table could not be opened");
        PliSAM_TableClose(from);
        return false;
    }
    bool ok = true;
    int rc = PliSAM_FindFirst(from);
    // The error code is taken right after each find, before other engine calls, so the end check
    // below judges the last find.
    int findError = PliSAM_GetLastError();
    // A negative find result is the end of the rows or an error; which one is decided after the
    // loop.
    while (ok && rc >= 0) {
        if (PliSAM_RowRead(from) != PL_NOERROR) {
            *detail = engineError("A row of the saved table could not be read");
            ok = false;
            break;
        }
        ++*read;
        ok = PliSAM_NewRow(to) == PL_NOERROR;
        // Once ok is false the remaining SetColumn calls are skipped and the row goes to the error
        // branch below.
        for (const std::string &column : copiedColumns()) {
            std::string value = PliSAM_GetColumn(from, column);
            ok = ok && PliSAM_GetLastError() == 0 && PliSAM_SetColumn(to, column, value) == PL_NOERROR;
            // PrintReverseTM is not among the copied columns, so every row gets "F" for it, set
            // right after AddAttributes.
            if (column == "AddAttributes") ok = ok && PliSAM_SetColumn(to, "PrintReverseTM", "F") == PL_NOERROR;
        }
        if (!ok || PliSAM_RowAdd(to) != PL_NOERROR) {
            *detail = engineError("A row could not be added to the new table");
            ok = false;
            break;
        }
        ++*added;
        rc = PliSAM_FindNext(from);
        findError = PliSAM_GetLastError();
    }
    // A clean end needs both no find error and the engine's EOF flag equal to 1; anything else
    // means rows may have been left unread.
    if (ok && (findError != 0 || PliSAM_EOF(from) != 1)) {
        *detail = "The saved table could not be read to its end (engine code " + std::to_string(findError) + ").";
        ok = false;
    }
    PliSAM_TableClose(from);
    // The target is closed even after an error, but a close failure only sets the message when no
    // earlier error did, so the first cause is kept.
    if (PliSAM_TableClose(to) != PL_NOERROR && ok) {
        *detail = engineError("The new table could not be closed");
        ok = false;
    }
    return ok;
}

bool buildConverted(const Places &p, int expectedRows, FileLayer &files, std::string *detail) {
    // The path gets a trailing slash for the engine, as in the copyRows call below.
    if (PliSAM_TableCreate(p.converted + "/", currentProductDefinition()) != PL_NOERROR) {
        *detail = engineError("The new table could not be created");
        return false;
    }
    int read = 0, added = 0;
    if (!copyRows(p.solvane + "/", p.converted + "/", &read, &added, detail)) return false;
    // Both counts must match the live rows counted in the saved .tbl: with 120 expected and 118
    // added, the message is "Only 118 of the 120 rows of the old table were converted."
    if (read != expectedRows || added != expectedRows) {
        *detail = "Only " + std::to_string(added) + " of the " + std::to_string(expectedRows) +
                  " rows of the old table were converted.";
        return false;
    }
    if (!stampTable(files, p.converted)) {
        *detail = "The stamp of the new table could not be written.";
        return false;
    }
    return true;
}

// Moves the table in use into "Replaced" and the new one into "Data"; puts
// everything back when a move fails.
bool swapIn(const Places &p, FileLayer &files, std::string *detail) {
    // Each successful rename is recorded so that a failure can be undone in reverse order.
    struct Move {
        std::string from, to;
    };
    std::vector<Move> done;
    auto move = [&](const std::string &from, const std::string &to) {
        if (!files.rename(from, to)) return false;
        done.push_back({from, to});
        return true;
    };
    // When Replaced cannot be made, ok is false, no file is moved, and the failure path below only
    // removes the folder.
    bool ok = files.makeDir(p.replaced);
    for (const char *ext : kTableExtensions) {
        std::string live = in(p.data, std::string("AltPCode") + ext);
        // The file keeps the name it has in Data.
        if (ok && files.exists(live)) ok = move(live, joinPath(p.replaced, live.substr(live.rfind('/') + 1)));
    }
    // Moves up to this count parked the table in use; later ones brought the new table in.
    const size_t movedOut = done.size();
    for (const char *ext : kTableExtensions) {
        std::string made = in(p.converted, std::string("AltPCode") + ext);
        if (ok && files.exists(made)) ok = move(made, joinPath(p.data, std::string("AltPCode") + ext));
    }
    if (ok) {
        // Only after every move succeeded are the parked old files deleted; their removal results
        // are not checked.
        for (size_t i = 0; i < movedOut; ++i) files.remove(done[i].to);
        files.removeDir(p.replaced);
        return true;
    }
    *detail = "The new table could not be put in place; the table in use was kept.";
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        // When an undo fails the rest stays as it is, and convertAltPCode refuses later runs while
        // Replaced holds any table file.
        if (!files.rename(it->to, it->from)) {
            *detail = "The table in use could not be put back whole; its files are in " + p.replaced + ".";
            return false;
        }
    }
    files.removeDir(p.replaced);
    return false;
}

}  // namespace

// Built once from the current definition; TestMessage and PrintReverseTM are left out, the latter
// being set by copyRows instead.
const std::vector<std::string> &copiedColumns() {
    static const std::vector<std::string> columns = [] {
        TableDef def;
        parseDefinition(currentProductDefinition(), &def);
        std::vector<std::string> c;
        for (const ColumnDef &col : def.columns)
            if (col.name != "TestMessage" && col.name != "PrintReverseTM") c.push_back(col.name);
        return c;
    }();
    return columns;
}

// Compares each line, with any trailing CR removed, to kCurrentLayoutLine exactly; a last line
// without LF is checked too.
bool isCurrentLayout(std::string_view text) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line == kCurrentLayoutLine) return true;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return false;
}

// An empty result means the definition parses and has every copied column; otherwise the phrase
// follows the file's path in a message, naming the first missing column.
std::string definitionProblem(std::string_view text) {
    TableDef def;
    if (!parseDefinition(text, &def)) return "is not a table definition";
    for (const std::string &c : copiedColumns())
        if (def.findColumn(c) < 0) return "lacks the column " + c;
    return "";
}

std::optional<int> liveRowCount(std::string_view bytes) {
    TableHeader h;
    if (bytes.size() < static_cast<size_t>(TABLE_HDR_SIZE) ||
        !decodeTableHeader(reinterpret_cast<const uint8_t *>(bytes.data()), &h))
        return std::nullopt;
    int live = 0;
    // Rows are numbered from 1 up to nextRow minus 1: nextRow 4 checks rows 1, 2 and 3, each
    // counted when its first byte is ROW_LIVE.
    for (int32_t row = 1; row < h.nextRow; ++row) {
        int64_t at = rowOffset(h.rowSize, row);
        // A file too short for any row it claims gives no count rather than a partial one.
        if (at + h.rowSize + 1 > static_cast<int64_t>(bytes.size())) return std::nullopt;
        if (bytes[static_cast<size_t>(at)] == ROW_LIVE) ++live;
    }
    return live;
}

// For (1, 2) the text is "1 file copy or conversion has failed, 2 files were missing."; for (0, 0)
// it is empty.
std::string summaryText(int failed, int missing) {
    std::string s;
    if (failed > 0)
        s = std::to_string(failed) +
            (failed == 1 ? " file copy or conversion has failed" : " file copies or conversions have failed");
    if (missing > 0)
        s += (s.empty() ? "" : ", ") + std::to_string(missing) +
             (missing == 1 ? " file was missing" : " files were missing");
    return s.empty() ? s : s + ".";
}

bool printServerHolds(const std::string &dataPath) {
    // Every process with the library open holds the presence lock of the
    // folder's logged-in-user map.
    return sharedMapAttached(sharedStateFolder(dataPath), "CVPSUsers");
}

bool convertAltPCode(const std::string &root, FileLayer &files, std::string *detail) {
    Places p = placesOf(root);
    // The copy made by runMigration is the source of the conversion and of the expected row count.
    std::string saved = in(p.solvane, "AltPCode.tbl");
    if (!files.exists(saved) || !files.isDir(p.data)) {
        *detail = "The saved table or the \"Data\" folder is missing.";
        return false;
    }
    // A table file left in Replaced by an unfinished swap would be overwritten by a new swap, so
    // the run stops.
    for (const char *ext : kTableExtensions) {
        if (files.exists(in(p.replaced, std::string("AltPCode") + ext))) {
            *detail = "An earlier migration left the table in use in " + p.replaced + "; nothing was changed.";
            return false;
        }
    }
    std::string bytes;
    std::optional<int> rows;
    if (!files.readFile(saved, &bytes) || !(rows = liveRowCount(bytes))) {
        *detail = "The saved table " + saved + " could not be read.";
        return false;
    }
    // Leftovers of a former run are removed before the engine creates the new table.
    if (!clearTable(files, p.converted) || !files.makeDir(p.converted)) {
        *detail = "The folder " + p.converted + " could not be prepared.";
        return false;
    }
    bool ok = buildConverted(p, *rows, files, detail) && swapIn(p, files, detail);
    // Converted is emptied and removed whatever the result; after a successful swap its files are
    // already in Data.
    clearTable(files, p.converted);
    files.removeDir(p.converted);
    return ok;
}

RunResult runMigration(FileLayer &files, const Progress &progress) {
    std::string why;
    bool missing = false;
    const std::optional<Installation> installation = readInstallation(&why, &missing);
    // A missing installation passes on as an empty optional, which the overload below reports with
    // kRegistryMissing.
    if (!installation && !missing) return {Outcome::kNotStarted, why};
    return runMigration(installation, files, progress);
}

RunResult runMigration(const std::optional<Installation> &installation, FileLayer &files,
                       const Progress &progress) {
    if (!installation || installation->dataPath().empty()) return {Outcome::kNotStarted, kRegistryMissing};
    // A relative one would be the working folder's.
    if (std::string why = installation->noDataPathBecause(); !why.empty())
        return {Outcome::kNotStarted, why + "; nothing was changed."};
    // Without Installing nothing is done and the default result is returned.
    if (!installation->has("Installing")) return {};
    // The root always ends in "/", so the messages can append "Data/", and the lock below drops
    // that slash again.
    std::string root = toSlashes(installation->dataPath());
    if (root.back() != '/') root += '/';
    const Places p = placesOf(root);
    const std::string def = in(p.data, "AltPCode.def");
    std::string text;
    if (!files.exists(def)) return {};
    if (!files.readFile(def, &text))
        return {Outcome::kNotStarted, root + "Data/AltPCode.def could not be read; nothing was changed."};
    // A definition already in the current layout needs no lock and no change.
    if (isCurrentLayout(text)) return {};
    // Held until the run ends: no print server starts on the folder while
    // its table changes.  One that runs is refused by its lock, or, for a
    // process with the library open and no lock, by its presence.
    FolderLock lock;
    std::string error;
    bool held = false;
    if (!lockDataFolder(root.substr(0, root.size() - 1), "Tessaryn", &lock, &error, &held)) {
        // The lock's message opens a sentence here, so its first letter is raised.
        error[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(error[0])));
        // A folder held by another process is a refusal, which exitCodeOf maps to 2.
        if (held) return {Outcome::kRefused, std::string(kServerRunning) + " " + error + "."};
        return {Outcome::kNotStarted, error + "; nothing was changed."};
    }
    // Checked after taking the lock, so no print server can appear between the check and the
    // changes.
    if (printServerHolds(root)) return {Outcome::kRefused, kServerRunning};
    if (std::string problem = definitionProblem(text); !problem.empty())
        return {Outcome::kNotStarted, root + "Data/AltPCode.def " + problem + "; nothing was changed."};
    // makeDir also succeeds on an existing folder, so a repeated run goes on.
    if (!files.makeDir(p.old)) return {Outcome::kNotStarted, "Failed to create \"Data/Old\" subfolder."};
    if (!files.makeDir(p.solvane)) return {Outcome::kNotStarted, "Failed to create \"Data/Old/Solvane\" subfolder."};

    int failed = 0, missing = 0;
    bool allCopied = true, tableMissing = false;
    for (const char *name : kTableFiles) {
        const std::string line =
            "Copy of " + root + "Data/" + name + " to " + root + "Data/Old/Solvane/" + name + " ";
        progress(line, false);
        const std::string source = in(p.data, name);
        const bool isDef = std::string_view(name) == "AltPCode.def";
        std::string end = "completed";
        if (!files.exists(source)) {
            end = "file missing";
            ++missing;
            tableMissing = tableMissing || std::string_view(name) == "AltPCode.tbl";
        } else if (!copyInto(files, source, in(p.solvane, name)) || (isDef && !stampTable(files, p.solvane))) {
            end = "failed";
            ++failed;
        }
        allCopied = allCopied && end == "completed";
        progress(line + end, true);
    }

    const std::string line =
        "Conversion of " + root + "Data/Old/Solvane/AltPCode.tbl to " + root + "Data/AltPCode.tbl ";
    progress(line, false);
    std::string detail;
    if (tableMissing) {
        ++missing;
        progress(line + "file missing", true);
    } else if (!allCopied || !convertAltPCode(root, files, &detail)) {
        ++failed;
        progress(line + "failed", true);
        progress(detail.empty() ? "Not converted: the copies of this run are incomplete." : detail, true);
    } else {
        progress(line + "completed", true);
    }
    // Any failed or missing file makes the run kFailed, with summaryText as its message.
    if (failed + missing == 0) return {Outcome::kCompleted, ""};
    return {Outcome::kFailed, summaryText(failed, missing)};
}

int exitCodeOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::kNothingToDo:
    case Outcome::kCompleted:
        return 0;
    case Outcome::kRefused:
        return 2;
    // kNotStarted and kFailed both give 1.
    default:
        return 1;
    }
}

}  // namespace cv::migrate
