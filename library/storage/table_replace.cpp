/*
 * Moves a fully written side table over a named table and recovers that move after a crash, with
 * the intent file as the one record that decides which table is current. replaceTableBySide
 * finishes any pending move, flushes the side table, renames its definition to the target, records
 * the side files present in the intent file and hands over to finishTableReplacement. That
 * function renames each listed side file over the target's file, deletes target files the side
 * table lacked, rewrites the stamp and removes the intent between folder syncs; it can be run
 * again on a half-finished move. recordedReplacement reports the recorded target, and
 * removeUnfinishedCopy clears what a copy left before it was recorded.
 */
#include "library/storage/table_replace.h"

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <vector>

#include "library/storage/definition.h"
#include "library/storage/engine_codes.h"
#include "library/storage/engine_io.h"
#include "library/storage/index_file.h"
#include "library/storage/stamps.h"
#include "library/storage/table.h"
#include "platform/paths.h"

namespace cv {

namespace io = engine_io;

// With an empty folder the result is the bare file name, which removeUnfinishedCopy compares
// against names read from the folder.
std::string intentPath(const std::string &path) { return path + kSideTable + ".rpl"; }

namespace {

constexpr const char *kIntentMagic = "CVRPL1";

// Every extension a table's files may have, in the order they are moved:
// the data file last.
std::vector<std::string> tableExtensions() {
    // The data file goes last because its presence makes a table exist; index names are built on
    // an empty base, one for each index number below MAX_INDICES.
    std::vector<std::string> out{".def"};
    for (int k = 0; k < MAX_INDICES; ++k) out.push_back(indexPath("", k));
    out.insert(out.end(), {".jnl", ".chg", ".tbl"});
    return out;
}

// The stem of a table's file name, "<stem><extension>" with one of the
// extensions the engine writes (always in lower case; withStamp: the
// stamp's ".dte" too); nullopt for any other name.
std::optional<std::string_view> tableFileStem(std::string_view name, bool withStamp) {
    // Matching is case-sensitive and needs a non-empty stem: "T.tbl" gives "T", while ".tbl" and
    // "T.TBL" give nullopt.
    std::vector<std::string> extensions = tableExtensions();
    if (withStamp) extensions.push_back(".dte");
    for (const std::string &ext : extensions)
        if (name.size() > ext.size() && name.ends_with(ext)) return name.substr(0, name.size() - ext.size());
    return std::nullopt;
}

// Falls back to EIO when a failed helper left errno at 0, so a failure is never reported as the
// success code 0.
int lastErrno(int fallback = EIO) { return errno ? errno : fallback; }

// The side table's definition with the target's name as its first word.
int renameDefinition(const std::string &base, const std::string &target) {
    std::string text;
    if (!readFile(base + ".def", &text)) return lastErrno();
    // Everything before the first colon is swapped for target, e.g. "_SyncCopy: A,C,4; K: A;"
    // becomes "T: A,C,4; K: A;"; parsing the result again refuses a target the definition syntax
    // rejects.
    size_t colon = text.find(':');
    if (colon == std::string::npos) return EINVAL;
    text = target + text.substr(colon);
    TableDef def;
    if (!parseDefinition(text, &def) || def.name != target) return EINVAL;
    return io::replaceFile(base + ".def", text.data(), text.size()) ? 0 : lastErrno();
}

// Every file of the side table on the disk, its marker clean.
int flushSide(const std::string &path, const std::string &side) {
    // Opening and flushing the side table puts its files on the disk; the handle is closed on both
    // outcomes, and ENOENT is returned when the open failed without recording an error.
    int h = PliSAM_TableOpen(path, side);
    if (h <= 0) return PliSAM_GetLastError() ? PliSAM_GetLastError() : ENOENT;
    int r = PliSAM_TableFlush(h) == PL_NOERROR ? 0 : PliSAM_GetLastError();
    PliSAM_TableClose(h);
    return r;
}

struct Intent {
    std::string target;
    std::vector<std::string> extensions;
};

bool readIntent(const std::string &path, Intent *intent) {
    std::string text;
    if (!readFile(intentPath(path), &text)) return false;
    std::istringstream in(text);
    std::string magic, ext;
    // A missing or foreign file, a target that isPlainName refuses, or an extension list that is
    // empty or does not end in ".tbl" makes the record unreadable.
    if (!std::getline(in, magic) || magic != kIntentMagic || !std::getline(in, intent->target)) return false;
    if (!isPlainName(intent->target)) return false;
    while (in >> ext) intent->extensions.push_back(ext);
    return !intent->extensions.empty() && intent->extensions.back() == ".tbl";
}

}  // namespace

int replaceTableBySide(const std::string &path, const std::string &side, const std::string &target) {
    // An earlier replacement still recorded is finished first, so its intent file is never
    // overwritten; while it cannot be finished, no new one starts.
    if (int r = finishTableReplacement(path)) return r;
    const std::string from = path + side;
    if (int r = flushSide(path, side)) return r;
    if (int r = renameDefinition(from, target)) return r;
    // Only side files that exist are listed, in tableExtensions order so ".tbl" comes last, e.g.
    // "CVRPL1", "T", ".def .i00 .chg .tbl " on three lines.
    std::string text = std::string(kIntentMagic) + "\n" + target + "\n";
    for (const std::string &ext : tableExtensions())
        if (fileExists(from + ext)) text += ext + " ";
    text += "\n";
    // If the record cannot be written and synced it is removed again, so the old table stays the
    // current one.
    if (!io::replaceFile(intentPath(path), text.data(), text.size()) || !io::syncFolder(path)) {
        int e = lastErrno();
        io::removeFile(intentPath(path));
        return e;
    }
    // Once the record is synced, a failure here leaves it in place for the next finisher.
    return finishTableReplacement(path);
}

std::optional<std::string> recordedReplacement(const std::string &path) {
    if (!fileExists(intentPath(path))) return std::nullopt;
    Intent intent;
    // An intent file that is present but unreadable gives "".
    return readIntent(path, &intent) ? intent.target : std::string();
}

int finishTableReplacement(const std::string &path) {
    if (!fileExists(intentPath(path))) return 0;
    Intent intent;
    // An unreadable record is left in place and reported as EINVAL.
    if (!readIntent(path, &intent)) return EINVAL;
    const std::string from = path + kSideTable, to = path + intent.target;
    // Whoever keeps the old table open reads it anew: its marker is retired
    // while it is still the table's.
    if (fileExists(from + ".chg") && !retireTable(path, intent.target)) return EBUSY;
    // A file an earlier run already moved is absent and passed over; a failed rename stops here
    // with the record kept.
    for (const std::string &ext : intent.extensions)
        if (fileExists(from + ext) && !io::renameOver(from + ext, to + ext)) return lastErrno();
    // Target files whose extension the record does not list are removed, e.g. "T.i01" and "T.jnl"
    // when the side table had one index and no journal.
    for (const std::string &ext : tableExtensions()) {
        bool moved = std::find(intent.extensions.begin(), intent.extensions.end(), ext) != intent.extensions.end();
        if (!moved && !io::removeFile(to + ext)) return lastErrno();
    }
    removeFileStamp(path, kSideTable);
    if (setFileStamp(path, intent.target) != 0) return lastErrno();
    // The first sync makes the renames durable before the record disappears.
    if (!io::syncFolder(path) || !io::removeFile(intentPath(path)) || !io::syncFolder(path)) return lastErrno();
    return 0;
}

std::vector<std::string> removeUnfinishedCopy(const std::string &path) {
    // Checked once up front: while a replacement is recorded, the side table's files are its
    // pending data and are kept.
    const bool recorded = fileExists(intentPath(path));
    const std::string intentName = intentPath("");
    std::vector<std::string> found;
    if (DIR *d = opendir(path.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (!fileExists(path + name)) continue;
            // A leftover temporary file counts when, without its suffix, it is the intent file's
            // name or any table's file name.
            if (name.ends_with(io::kTemporarySuffix)) {
                const std::string_view written =
                    std::string_view(name).substr(0, name.size() - io::kTemporarySuffix.size());
                if (written == intentName || tableFileStem(written, false)) found.push_back(name);
            } else if (!recorded) {
                const std::optional<std::string_view> stem = tableFileStem(name, true);
                // The side table as whoever made it spelt its name.
                if (stem && strcasecmp(std::string(*stem).c_str(), kSideTable) == 0) found.push_back(name);
            }
        }
        closedir(d);
    }
    // Sorting gives the promised order of the result, and the removals follow it.
    std::sort(found.begin(), found.end());
    std::vector<std::string> removed;
    // Only files actually removed are reported, and the folder is synced only when something went.
    for (const std::string &name : found)
        if (io::removeFile(path + name)) removed.push_back(name);
    if (!removed.empty()) io::syncFolder(path);
    return removed;
}

}  // namespace cv
