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

// Opens path (flags O_RDONLY or O_RDWR) only when it is a regular file: a
// symbolic link is never followed, nor a device or pipe opened.  -1 with
// *why ("is a symbolic link, ...", "cannot be read: Permission denied") and
// errno (ENOENT: there is no file).
int openRegularFile(const std::string &path, int flags, std::string *why);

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
// group would lose it).
// False on failure, with *error the reason ("cannot be read: Permission
// denied"); path keeps its old content then.
bool writeFileAtomic(const std::string &path, std::string_view content, const FileSharing &sharing,
                     std::string *error);
bool writeFileAtomic(const std::string &path, std::string_view content, unsigned mode = 0664);
// On failure *error (when given) is errno: ENOENT when there is no file.
bool readFile(const std::string &path, std::string *content, int *error = nullptr);

}  // namespace cv
