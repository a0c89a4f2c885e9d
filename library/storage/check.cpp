/*
 * Checks a table's files against the engine's invariants and rebuilds them from the rows.
 * checkTable and rebuildTable open the data file and the change marker and hold the marker's lock
 * while they work. checkTable decodes the header, lets checkRows collect the status bytes, the
 * chain and the live rows, and hands the live rows to checkIndex once per index. rebuildTable
 * opens every index file and leaves the work to rebuildLocked. That function puts back an
 * interrupted row and rescans the rows under the data file's lock. It then rewrites the chain and
 * the allocation fields, rebuilds each index from sorted keys under that index's lock, syncs, and
 * marks the table clean.
 */
#include "library/storage/check.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "common/crc32.h"
#include "library/storage/engine_codes.h"
#include "library/storage/engine_io.h"
#include "library/storage/engine_marker.h"
#include "library/storage/index_file.h"

namespace cv {

namespace io = engine_io;

namespace {
using Entries = std::vector<std::pair<std::vector<uint8_t>, int32_t>>;

// Calls fn(row number, row image) for every row below next that lies
// wholly inside the file; answers the usable next row number.
template <class F>
bool scanRows(int fd, int32_t rowSize, int32_t next, int32_t *usableNext, F &&fn) {
    off_t size = io::fileSize(fd);
    if (size < 0) return false;
    // Counts only rows wholly present after the header, so a trailing partial row is dropped: with
    // rowSize 9 and a 10040-byte file, (10040 - 10005) / 10 gives 3.
    int64_t inFile = size > TABLE_HDR_SIZE ? (size - TABLE_HDR_SIZE) / (rowSize + 1) : 0;
    // Never beyond next - 1: with next 5 and 3 rows in the file, last is 3 and *usableNext is 4. A
    // new table (next 1) gives last 0 and scans nothing.
    int32_t last = static_cast<int32_t>(std::min<int64_t>(next - 1, inFile));
    if (last < 0) last = 0;
    *usableNext = last + 1;
    // About a megabyte of rows per read, and at least one row even when a row is larger than that;
    // rowSize 9 gives 104857 rows a chunk.
    const int32_t perChunk = std::max<int32_t>(1, (1 << 20) / (rowSize + 1));
    std::vector<uint8_t> buf;
    for (int32_t first = 1; first <= last; first += perChunk) {
        int32_t n = std::min(perChunk, last - first + 1);
        buf.resize(static_cast<size_t>(n) * static_cast<size_t>(rowSize + 1));
        // A failed read stops the scan with false; fn has then seen only the earlier chunks.
        if (!io::readAt(fd, buf.data(), buf.size(), rowOffset(rowSize, first))) return false;
        // Each image is the status byte followed by rowSize data bytes.
        for (int32_t i = 0; i < n; ++i) fn(first + i, buf.data() + static_cast<size_t>(i) * static_cast<size_t>(rowSize + 1));
    }
    return true;
}

// A row whose change in place was cut short gets its old image back, unless
// the row on disk is the new image whole (the change got that far).
bool putBackUndo(int dataFd, const TableHeader &h, ChangeMarker &marker) {
    int32_t row = 0;
    uint32_t newCrc = 0;
    std::string image;
    // No saved image, a row number below 1, or an image that is not exactly one status byte plus a
    // row leaves nothing to undo, and that counts as success.
    if (!marker.readUndo(&row, &image, &newCrc) || row <= 0 || image.size() != static_cast<size_t>(h.rowSize) + 1)
        return true;
    std::string now(image.size(), '\0');
    off_t size = io::fileSize(dataFd);
    int64_t off = rowOffset(h.rowSize, row);
    // The new image is recognised by its checksum. A file too short to hold the row, or a failed
    // read, falls through to writing the old image.
    if (size >= off + static_cast<int64_t>(now.size()) && io::readAt(dataFd, now.data(), now.size(), off) &&
        crc32(now) == newCrc)
        return true;
    return io::writeAt(dataFd, image.data(), image.size(), off);
}
}  // namespace

std::string CheckResult::text() const {
    std::string s;
    for (auto &p : problems) s += p + "\n";
    return s;
}

bool rebuildLocked(int dataFd, const TableHeader &h, const std::vector<int> &indexFds, ChangeMarker &marker) {
    // Odd while the files are rewritten, so that no reader keeps what it
    // reads meanwhile (a change cut short left it odd already); even again,
    // and so a step on, once they are whole.
    if (!(marker.generation() & 1)) marker.bumpGeneration();
    // The image goes back before the scan, so the rows read below, and the keys built from them,
    // are the restored ones.
    if (!putBackUndo(dataFd, h, marker)) return false;
    std::vector<IndexFile> files;
    std::vector<Entries> entries(indexFds.size());
    for (int fd : indexFds) {
        files.emplace_back(fd);
        // Only each index's layout is loaded here; its tree is replaced by rebuild further on.
        if (!files.back().loadLayout()) return false;
    }
    // The lock on byte 0 of the data file is held from reading the allocation fields until they
    // are written back. On timeout errno becomes EAGAIN for the caller, and the marker keeps its
    // odd generation.
    if (!io::lockWait(dataFd, 0, 1, 10 * 1000)) {
        errno = EAGAIN;
        return false;
    }
    int32_t next = 1, head = 0, usable = 1;
    std::vector<int32_t> deleted;
    bool ok = readAllocation(dataFd, &next, &head) &&
              scanRows(dataFd, h.rowSize, next, &usable, [&](int32_t row, const uint8_t *img) {
                  // Any row not marked live, an unexpected status byte included, is collected as
                  // deleted and rewritten with D below.
                  if (img[0] != ROW_LIVE) {
                      deleted.push_back(row);
                      return;
                  }
                  for (size_t k = 0; k < files.size(); ++k) {
                      std::vector<uint8_t> key(static_cast<size_t>(files[k].keyLength()));
                      buildKey(files[k].header(), img + 1, row, key.data());
                      entries[k].emplace_back(std::move(key), row);
                  }
              });
    // The chain again: lowest row first out, every deleted row on it once.
    head = 0;
    // Walks the deleted rows from highest to lowest, linking each to the one written before it.
    // Deleted rows 2, 5 and 7 become 7→0, 5→7 and 2→5, with head 2.
    for (auto it = deleted.rbegin(); ok && it != deleted.rend(); ++it) {
        uint8_t b[5];
        b[0] = ROW_DELETED;
        if (rowsHoldLink(h.rowSize)) {
            putLE32(b + 1, head);
            ok = io::writeAt(dataFd, b, 5, rowOffset(h.rowSize, *it));
            head = *it;
        } else {
            // Rows too short for a link get only their status byte, and head stays 0.
            ok = io::writeAt(dataFd, b, 1, rowOffset(h.rowSize, *it));
        }
    }
    // The next row number becomes the first row not wholly in the file, so a header that pointed
    // past the end is pulled back.
    ok = ok && writeAllocation(dataFd, usable, head);
    // The data lock is released before the indexes are rebuilt; each index then takes its own
    // lock.
    io::unlock(dataFd, 0, 1);
    for (size_t k = 0; ok && k < files.size(); ++k) {
        auto &e = entries[k];
        // Sorting by key and then row number puts equal keys in row order, so the unique pass
        // below keeps the lowest row of each key.
        std::sort(e.begin(), e.end());
        // A unique index keeps the first row of a key; the checker reports
        // any other.
        e.erase(std::unique(e.begin(), e.end(), [](auto &a, auto &b) { return a.first == b.first; }), e.end());
        int fd = indexFds[k];
        if (!io::lockWait(fd, 0, 1, 100 * 1000)) {
            errno = EAGAIN;
            return false;
        }
        ok = files[k].rebuild(e);
        io::unlock(fd, 0, 1);
    }
    // Any failure returns with the undo image and the odd generation left in place.
    if (!ok) return false;
    // Files are synced before the undo image is cleared and the generation made even, so a stop
    // before this point still finds the table due for a rebuild.
    io::syncData(dataFd);
    for (int fd : indexFds) io::syncData(fd);
    marker.clearUndo();
    marker.bumpGeneration();
    return marker.markClean();
}

namespace {
using LiveRows = std::map<int32_t, std::vector<uint8_t>>;

// The rows' status bytes and the deleted-row chain; the live rows' data in
// *live.
void checkRows(int fd, const TableHeader &h, CheckResult *res, LiveRows *live) {
    auto bad = [&](const std::string &what) { res->problems.push_back(what); };
    // Indexed by row number; slot 0 and rows absent from the file stay 0. There is at least one
    // slot even when nextRow is below 1.
    std::vector<char> status(static_cast<size_t>(std::max(h.nextRow, 1)), 0);
    int32_t usable = 1;
    if (!scanRows(fd, h.rowSize, h.nextRow, &usable, [&](int32_t row, const uint8_t *img) {
            status[static_cast<size_t>(row)] = static_cast<char>(img[0]);
            if (img[0] == ROW_LIVE) live->emplace(row, std::vector<uint8_t>(img + 1, img + 1 + h.rowSize));
            else if (img[0] == ROW_DELETED) ++res->deletedRows;
            else bad("row " + std::to_string(row) + ": status byte neither blank nor D");
        }))
        bad("rows unreadable");
    // scanRows stops at the last whole row, so a smaller usable value means the header counts rows
    // the file does not hold.
    if (usable != h.nextRow) bad("next row number beyond the end of the file");
    res->liveRows = static_cast<int>(live->size());
    // Tables with short rows are only checked for an empty chain head.
    if (!rowsHoldLink(h.rowSize)) {
        if (h.deletedHead != 0) bad("deleted chain in a table whose rows cannot hold its links");
        return;
    }
    int chained = 0;
    std::vector<char> onChain(status.size(), 0);
    for (int32_t r = h.deletedHead; r != 0;) {
        // A link must name a row wholly in the file; a link of 0 ends the walk through the loop
        // condition.
        if (r < 1 || r >= usable) {
            bad("deleted chain leaves the table at " + std::to_string(r));
            break;
        }
        // A row reached twice means a cycle; stopping here keeps the walk finite.
        if (onChain[static_cast<size_t>(r)]) {
            bad("deleted chain loops at " + std::to_string(r));
            break;
        }
        onChain[static_cast<size_t>(r)] = 1;
        if (status[static_cast<size_t>(r)] != ROW_DELETED) bad("live row " + std::to_string(r) + " on the deleted chain");
        ++chained;
        uint8_t b[4];
        // The link is the four bytes after the status byte. A failed read ends the walk with no
        // report of its own and shows up in the count below.
        if (!io::readAt(fd, b, 4, rowOffset(h.rowSize, r) + 1)) break;
        r = getLE32(b);
    }
    // Every deleted row belongs on the chain once, so a broken or short chain shows as a lower
    // count.
    if (chained != res->deletedRows)
        bad("deleted chain holds " + std::to_string(chained) + " of " + std::to_string(res->deletedRows) + " deleted rows");
}

// Index k: its tree's structure, then exactly one entry per live row.
void checkIndex(const std::string &base, int k, const LiveRows &live, CheckResult *res) {
    std::string at = "index " + std::to_string(k) + ": ";
    auto bad = [&](const std::string &what) { res->problems.push_back(at + what); };
    int ifd = io::openRW(indexPath(base, k));
    // Returning bad's void result records the problem and ends the check of this index.
    if (ifd < 0) return bad("missing");
    IndexFile f(ifd);
    if (!f.load()) {
        io::closeFile(ifd);
        return bad("header unreadable or not sound");
    }
    std::vector<std::string> probs;
    Entries got;
    // got receives the tree's entries as key and row pairs, and probs receives the structural
    // problems.
    f.checkTree(&probs, &got);
    for (auto &p : probs) bad(p);
    Entries want;
    for (auto &[row, data] : live) {
        std::vector<uint8_t> key(static_cast<size_t>(f.keyLength()));
        buildKey(f.header(), data.data(), row, key.data());
        want.emplace_back(std::move(key), row);
    }
    std::sort(want.begin(), want.end());
    // Only indexes without duplicates forbid equal keys; once sorted, equal keys sit next to each
    // other.
    if (!f.header().dups)
        for (size_t i = 1; i < want.size(); ++i)
            if (want[i].first == want[i - 1].first)
                bad("rows " + std::to_string(want[i - 1].second) + " and " + std::to_string(want[i].second) + " share a unique key");
    std::sort(got.begin(), got.end());
    // Both lists are sorted, so set_difference counts the live rows lacking their entry and the
    // entries matching no live row with that key.
    if (got != want) {
        Entries d;
        std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(d));
        size_t missing = d.size();
        d.clear();
        std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(d));
        bad(std::to_string(missing) + " rows without their entry, " + std::to_string(d.size()) + " entries without their row");
    }
    io::closeFile(ifd);
}
}  // namespace

CheckResult checkTable(const std::string &path, const std::string &name) {
    CheckResult res;
    std::string base = path + name;
    int fd = io::openRW(base + ".tbl");
    if (fd < 0) {
        res.problems.push_back("no data file");
        return res;
    }
    ChangeMarker marker;
    std::vector<uint8_t> hb(TABLE_HDR_SIZE);
    TableHeader h;
    // The marker's lock keeps changes out while rows and indexes are read; without it nothing
    // further is checked.
    if (!marker.open(base + ".chg") || !marker.lock(10 * 1000)) {
        res.problems.push_back("change marker unusable");
    } else {
        // A pending recovery is reported, but the files are still checked as they are.
        if (marker.needsRecovery()) res.problems.push_back("a change was cut short (rebuild due)");
        if (!io::readAt(fd, hb.data(), hb.size(), 0) || !decodeTableHeader(hb.data(), &h)) {
            res.problems.push_back("data header unreadable or not sound");
        } else {
            LiveRows live;
            checkRows(fd, h, &res, &live);
            // Index files are checked by number, 0 to the index count minus 1, as indexPath names
            // them.
            for (size_t k = 0; k < h.indexNames.size(); ++k) checkIndex(base, static_cast<int>(k), live, &res);
        }
        marker.unlock();
    }
    io::closeFile(fd);
    return res;
}

int rebuildTable(const std::string &path, const std::string &name) {
    std::string base = path + name;
    int fd = io::openRW(base + ".tbl");
    if (fd < 0) {
        setEngineLastError(errno);
        return PL_ERROR;
    }
    std::vector<uint8_t> hb(TABLE_HDR_SIZE);
    TableHeader h;
    ChangeMarker marker;
    std::vector<int> fds;
    int result = PL_ERROR;
    // A header that does not decode is reported as a definition error before any lock is taken.
    if (!io::readAt(fd, hb.data(), hb.size(), 0) || !decodeTableHeader(hb.data(), &h)) {
        setEngineLastError(TABLE_DEF_ERROR);
    } else if (!marker.open(base + ".chg") || !marker.lock(100 * 1000)) {
        setEngineLastError(TABLE_HEADER_LOCKED);
    } else {
        bool opened = true;
        // Every index file must open; those that did are still closed at the end.
        for (size_t k = 0; k < h.indexNames.size(); ++k) {
            int ifd = io::openRW(indexPath(base, static_cast<int>(k)));
            if (ifd < 0) opened = false;
            else fds.push_back(ifd);
        }
        // On failure rebuildLocked leaves errno set, and that value becomes the last error.
        if (!opened) setEngineLastError(INDEX_OPEN_FAILED);
        else if (!rebuildLocked(fd, h, fds, marker)) setEngineLastError(errno);
        else {
            setEngineLastError(0);
            result = PL_NOERROR;
        }
        // The lock is released on every path that took it, whether the rebuild succeeded or not.
        marker.unlock();
    }
    for (int f : fds) io::closeFile(f);
    io::closeFile(fd);
    return result;
}

}  // namespace cv
