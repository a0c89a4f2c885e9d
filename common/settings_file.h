#pragma once
// A settings file that more than one account rewrites ("Config/CVClient.ini",
// "Config/CVPrintServer.ini"), in a folder those accounts' group may not
// write: the group can neither make, replace nor remove a file there, so a
// settings file is rewritten in place, on the file itself, never renamed.
//
// Every reader holds flock(LOCK_SH) on the file while it reads, every writer
// flock(LOCK_EX) around its whole read-change-write: a reader never sees a
// half-written file, and a writer changes what the one before it wrote.
// Only a regular file is opened (O_NOFOLLOW, fstat): a symbolic link put
// there is never followed.
//
// Crash safety comes from the journal beside it, "<file>.journal", which
// has the file's group and mode:
//
//   offset 0   "CVJ1"               magic
//          4   length    uint32 LE  of the content
//          8   crc       uint32 LE  CRC-32 of the content (common/crc32.h)
//         12   content   length bytes: the file's whole new text
//
// A writer writes the new text there and syncs it, then overwrites the
// file, cuts it to the new length and syncs it, then empties the journal.
// A journal whose size, magic and CRC agree is pending: a reader reads its
// content in place of the file's, a writer first finishes it.  An empty or
// torn journal is none (the file is still whole: it is overwritten only
// after the journal was synced).
//
// A missing file is made whole under a name of its own and then linked to
// its name (never over another's), by a writer that may write the folder;
// so is a missing journal.  The print server, which owns the folder, makes
// both at its start (settleSharedFile).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace cv {

// How long a reader or writer waits for another's lock on a settings file
// before it gives up and says so: 10 s.  For tests only, the environment
// variable CORVANTA_SETTINGS_LOCK_WAIT_MS (1 to 600000) sets another wait,
// read here alone, at each wait.
inline constexpr int kSettingsLockWaitMs = 10000;
int settingsLockWaitMs();
// The wait as the messages tell it ("10 s", "0.3 s").
std::string settingsLockWaitText(int waitMs);

// A settings file or journal larger than this is refused before it is
// read (a member of the group could make a sparse one of many gigabytes):
// the largest settings file in use holds a few kilobytes.
inline constexpr long long kMaxSettingsFileBytes = 1 << 20;

std::string journalPath(const std::string &path);

enum class SettingsRead { kRead, kMissing, kFailed };
// The file's current text (a pending journal's, where there is one).  On
// kFailed *why says why, without the file's name ("cannot be read:
// Permission denied", "is a symbolic link, ...", "is held by another
// program: ...").  The lock is waited for waitMs at most (0: not at all).
SettingsRead readSettingsFile(const std::string &path, std::string *text, std::string *why);
SettingsRead readSettingsFile(const std::string &path, std::string *text, std::string *why, int waitMs);

// The new text from the current one (empty when the file is missing);
// nullopt leaves the file as it is.
using SettingsChange = std::function<std::optional<std::string>(const std::string &current, bool exists)>;

// Rewrites path under its exclusive lock: change is called with the text
// the file holds at that moment, and what it returns lands whole.  A
// missing file is made as sharing says (platform/paths.h); one already
// there keeps its owner and group, and its mode narrowed as sharing says.
// True only when the new text is what the file holds afterwards; false with
// *why (without the file's name), the file then holding what it held.
bool updateSettingsFile(const std::string &path, const FileSharing &sharing, const SettingsChange &change,
                        std::string *why);

// The print server's start, for a settings file its operators share: makes
// the file (empty) and its journal where missing, then gives both the data
// folder's group and sharing.mode, acting on the descriptors it opened
// (never on a path a link could send elsewhere).  What could not be done,
// one line each naming the file and why; empty when all was.
std::vector<std::string> settleSharedFile(const std::string &path, const FileSharing &sharing);

}  // namespace cv
