#pragma once
// File primitives of the table engine.
//
// Files are read and written with positioned calls (no shared file offset,
// so one descriptor may serve every operation of a table slot).  Locks are
// open-file-description byte-range locks (F_OFD_SETLK): they belong to the
// descriptor, so two slots of one process exclude each other exactly like
// two processes do, and they vanish when the descriptor is closed or its
// process dies.
//
// "Write-through" is kept by fdatasync at the points the engine names
// (syncData); with durability switched off those calls do nothing, which the
// benchmarks use to compare against a non-durable SQLite.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cv::engine_io {

// Opens for reading and writing; -1 with errno set on failure.
int openRW(const std::string &path);
int openRO(const std::string &path);
void closeFile(int fd);

// Exact reads and writes: false (errno set; EIO for a short read) unless
// every byte was transferred.
bool readAt(int fd, void *buf, size_t n, off_t off);
bool writeAt(int fd, const void *buf, size_t n, off_t off);
// Size of an open file, -1 on failure.
off_t fileSize(int fd);

// Writes the whole content to path through a temporary file renamed over it
// (path + kTemporarySuffix), synced first, so that the old file stays whole
// until the new one is.  Only a write cut short leaves the temporary file.
inline constexpr std::string_view kTemporarySuffix = ".new~";
bool replaceFile(const std::string &path, const void *data, size_t n);
// Renames from over to; removes a file (one that is absent counts as
// removed).  Each is a write to the folder: the hook sees it.
bool renameOver(const std::string &from, const std::string &to);
bool removeFile(const std::string &path);
// Makes the folder's names (files made, renamed or removed) durable.
bool syncFolder(const std::string &folder);

void setDurable(bool on);
bool durable();
// fdatasync when durable; true otherwise.
bool syncData(int fd);

// One try of a write lock on [off, off+len).
bool tryLock(int fd, off_t off, off_t len);
// Tries for about waitMs milliseconds in all (at least once).
bool lockWait(int fd, off_t off, off_t len, int waitMs);
bool unlock(int fd, off_t off, off_t len);

// Test hook: called before every write the engine makes (renames and
// removals included), with a running count; crash tests use it to die at a
// chosen write.
using WriteHook = void (*)(uint64_t writeNumber);
void setWriteHook(WriteHook hook);

}  // namespace cv::engine_io
