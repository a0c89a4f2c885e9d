#pragma once
// File names as the system sees them: Windows-style names that arrive with
// "\" separators and in any letter case, resolved on a case-sensitive file
// system.
//
// resolvePath(base, rel): "\" becomes "/"; each component of rel is matched
// in its folder: the exact name, else the one case-insensitive match among
// existing entries, else the name as given (the canonical spelling used when
// creating).  base itself is taken as it is.
//
// A "plain name" is what may arrive from outside as a table, file, folder,
// log month or format name: not empty, no "/", "\", NUL or control
// character, and not "." or "..".
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace cv {

std::string toSlashes(std::string_view path);
std::string joinPath(std::string_view a, std::string_view b);
std::string resolvePath(const std::string &base, std::string_view rel);
// The unique case-insensitive match of name among the entries of folder, or
// name itself when there is none (or more than one, and none exact).
std::string resolveName(const std::string &folder, std::string_view name);

bool isPlainName(std::string_view name);
// True when path, with "." and ".." folded and symbolic links of existing
// parts followed, stays strictly below folder.
bool isBelow(const std::string &folder, const std::string &path);
// Resolves a plain name in folder; empty result when name is not plain or the
// result would leave the folder.
std::string confinedPath(const std::string &folder, std::string_view name);

bool fileExists(const std::string &path);
bool dirExists(const std::string &path);
// Creates the folder and its parents; true when it exists afterwards.
bool makeDirs(const std::string &path);
// How a file written here is shared among accounts.  A new file gets mode
// (before the umask, unless the mode gives others nothing: then exactly, as
// the umask would take a shared file from its group) and, when groupOf names
// a folder, that folder's group; else the writer's own (a setgid folder's).
// A file already there keeps its owner (where the writer may give it: root),
// its group and its mode, narrowed to mode when that gives others nothing: a
// file that holds a secret never becomes readable by more than mode allows.
// Its group is kept only where the mode grants that group something: a file
// for its owner alone may take its writer's group.
struct FileSharing {
    unsigned mode = 0664;
    std::string groupOf;
};

// What a caller of openRegularFile opens: a file for its own use, or one it
// serves to others as a file of its folder's (a format file or its stamp:
// notTheFoldersOwn refuses a private file of this account's too).
enum class Opens { kForItsOwnUse, kToServe };

// The one way a program opens a file in a folder, or a file, that another
// account may change (the format files and their stamps, the shared
// settings, the cipher tables): opened once, without following a link and
// without blocking (O_NOFOLLOW | O_NONBLOCK, the latter cleared once the
// file is known to be regular), refused unless fstat of what was opened
// says it is a regular file, and then used through that descriptor, never
// by its name again.
// Opens path (flags O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT: createMode
// for a new file; never O_TRUNC, which would cut a file before it is
// known to be one to trust) only when it is a regular file: a symbolic
// link is never followed, nor a device, socket or pipe opened or waited
// on, and a file with another name elsewhere, or a private one of this
// account's opened to serve it (opens), is refused where notTheFoldersOwn
// says so.  -1 with *why ("is
// a symbolic link, ...", "has more than one name ...", "cannot be read:
// Permission denied") and errno (ENOENT: there is no file; EMLINK: a file
// notTheFoldersOwn refuses).  *st, when
// given, is the opened file's.
int openRegularFile(const std::string &path, int flags, std::string *why, unsigned createMode = 0,
                    struct stat *st = nullptr, Opens opens = Opens::kForItsOwnUse);
// Reads path whole through openRegularFile: false with *why and *error
// (errno; ENOENT when there is no file).  A file larger than maxBytes is
// refused from its size before a byte is read ("is larger than N bytes").
bool readRegularFile(const std::string &path, std::string *content, std::string *why, int *error = nullptr,
                     size_t maxBytes = SIZE_MAX, Opens opens = Opens::kForItsOwnUse);
// Reads what is left of an open file; at most maxBytes (false, errno
// EFBIG, past them).
bool readOpenFile(int fd, std::string *content, size_t maxBytes = SIZE_MAX);
// Whether an account other than this process's may make, replace or
// remove names in folder: it lets its group or others write, or another
// account owns it (a folder that cannot be looked at counts as such).  A
// file written there goes in as a file of its own, renamed over the name.
bool othersMayChange(const std::string &folder);
// Whether the regular file st, found at path, is never trusted for its
// other names: it has more than one (a hard link) and path's folder is one
// others may change.  There a name may be another account's hard link to
// a file it could not read itself (where fs.protected_hardlinks=0 lets
// anyone link any file): the server's settings or users in a format
// file's place.  A file of a folder only this account changes was put
// there by this account, however many names others gave it elsewhere;
// refusing it would let anyone's link stop the server.
bool hasForeignNames(const std::string &path, const struct stat &st);
// Why the regular file st, found at path, is no file of its folder's, or
// "" when it is.  In a folder others may change: one of more than one name
// (hasForeignNames), or one of this process's account that its group may
// not read.  The second is a private file of the server's (its settings'
// copies, its workstations, the records it owes) whose own name it
// replaced by rename or removed while another account's hard link to it
// stood there: the link is then the old text's only name, a file of the
// server's with one link, that would pass for the folder's own.  What this
// account itself puts in such a folder (a stamp, a format file the
// synchronisation copies) its group may read, so nothing of the folder's
// is lost by it.  toServe false: the file is for the caller's own use (its
// settings, where an older set-up left "Config" open to the group, as the
// server found it; its own private files are read there for itself, never
// served), and only its names are looked at.
std::string notTheFoldersOwn(const std::string &path, const struct stat &st, bool toServe = true);
// Whether the regular file st at path is a stamp the print server of
// account wrote before its stamps in a folder others may change were its
// group's (an older version, under the umask 077): a ".dte" (any case) of
// one name and a stamp's 19 bytes that its group may not read.  The
// server reads it as no stamp, tells it nowhere as a file not served (it
// is no format file), and its next stamp there replaces it by rename.
bool isOlderStamp(const std::string &path, const struct stat &st, uid_t account);

// A new file beside path, open for writing, whose name (*name) is this
// write's own ("<path>.<process>.<n>.tmp~", made with O_EXCL: no two writers
// ever share one), with the owner, group and mode above: model's, the file
// it is to replace, when given, else a new file's.  -1 with *why.
int createBeside(const std::string &path, const FileSharing &sharing, const struct stat *model, std::string *name,
                 std::string *why);

// Replaces path's content atomically: writes a temporary file of its own
// beside it, with the owner, group and mode above, syncs it and renames it
// over path, so the file is never readable by others, not even while it is
// written.  For files whose folder lets their writer replace them (the
// server's own files, the format files); settings files that several
// accounts rewrite go through common/settings_file.h.  A file already there
// that this process cannot read, or that is no regular file (a symbolic
// link), is never replaced (it could not know what it replaces), nor one
// whose group the replacement can neither keep nor set to groupOf's where
// the mode grants that group something (the accounts sharing it through the
// group would lose it).  A file refused by notTheFoldersOwn (a private one
// of this account's too) is replaced as if no file were there: the rename replaces the name, never the file
// it shares, and the new file takes a new file's owner and mode.
// False on failure, with *error the reason ("cannot be read: Permission
// denied"); path keeps its old content then.
// Replaces::kAnyFile lifts that refusal for a file whose whole content the
// caller owns (a stamp): whatever stands in the name's place and is not a
// regular file this process can read (a symbolic link itself, never what
// it leads to; a pipe; a file of another account) is replaced by a new
// file shared as a new file is.  A folder is never replaced.
enum class Replaces { kReadableFile, kAnyFile };
bool writeFileAtomic(const std::string &path, std::string_view content, const FileSharing &sharing,
                     std::string *error, Replaces replaces = Replaces::kReadableFile);
bool writeFileAtomic(const std::string &path, std::string_view content, unsigned mode = 0664);
// On failure *error (when given) is errno: ENOENT when there is no file.
// Follows a link: only for files of folders no other account may change
// (the server's own); others go through readRegularFile, the installation
// file through readInstallation.
bool readFile(const std::string &path, std::string *content, int *error = nullptr);

}  // namespace cv
