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
// Replaces path's content atomically: writes a temporary file beside it,
// syncs it and renames it over path.  The new file has mode (before the
// umask); a file that holds a secret is written with 0600, so it is never
// readable by others, not even while it is being written.
bool writeFileAtomic(const std::string &path, std::string_view content, unsigned mode = 0664);
bool readFile(const std::string &path, std::string *content);

}  // namespace cv
