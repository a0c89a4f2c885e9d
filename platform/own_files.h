#pragma once
// The print server's own files below its data folder (the users file, its
// settings "Config/cvprintserver.conf", the data folder's lock, the
// workstations, the records it owes the activity log) are trusted only when
// they are its own: a regular file whose owner is the account this process
// runs as, and, for a file that must stay private (the records owed), one
// that gives its group and other accounts nothing.  An older set-up let the
// operators' group replace any file of "Config": what one of them put there
// (a symbolic link, a named pipe, a device, a folder, a file of their own,
// or one of the server's opened to the group) is never followed, never
// opened so that it could block and never read: it is set aside beside
// itself as "<name>.untrusted" (".untrusted.2" and on when that is taken),
// for an administrator to look at, and what was done is told.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace cv {

// The account's name for a command an administrator types ("chown cvprint:
// ..."); its number where it has none.
std::string accountName(uid_t uid);

// Why a file of the status st (from lstat) is not this process's own, or
// "" when it is: "is a symbolic link, which is never followed", "is a named
// pipe, which is never opened", "is not a regular file", "belongs to another
// account (user 65534) than this server's (user 1)", "can be read or written
// by other accounts than its owner (mode 0660)" (privateOnly).
std::string notOwnBecause(const struct stat &st, bool privateOnly);

// Renames what is at path aside (never following it), as above.  The
// sentence for the event log, naming path, why (notOwnBecause) and where it
// went, or that it could not be set aside and why; *setAside tells which.
std::string setAsideUntrusted(const std::string &path, const std::string &why, bool *setAside);
// Renames what is at path (never following it) to the first free name of
// "<path><suffix>", "<path><suffix>.2" and on: the name it took, or "" with
// errno set when it could not.
std::string setAsideAs(const std::string &path, const std::string &suffix);

// Opens path (flags O_RDONLY or O_RDWR) only when it is this process's own
// regular file (privateOnly: also its owner's alone), looked at with lstat
// before any open, opened without following a link or blocking, and checked
// again on the descriptor.  Anything else there is set aside: -1 with *told
// the sentence of setAsideUntrusted, and *stop true when it could not be
// set aside (the caller must not go on as if it were gone).  -1 with errno
// ENOENT and nothing told when there is nothing at path; -1 with *told
// "<path> cannot be read: ..." when its own file cannot be opened.
int openOwnFile(const std::string &path, int flags, bool privateOnly, std::string *told, bool *stop);

// The same check without keeping the file open: "" when path is missing or
// its own; else the sentence told, *stop as above.
std::string settleOwnFile(const std::string &path, bool privateOnly, bool *stop);

}  // namespace cv
