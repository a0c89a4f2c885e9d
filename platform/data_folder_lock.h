#pragma once
// One print server per data folder.
//
// A print server holds an exclusive flock() on "Config/cvprintserver.lck"
// below its data folder from before it touches the folder until it ends;
// the kernel releases the lock when its process ends, however it ends.  The
// file itself stays: a lock file a killed server left is only a file, whose
// lock the next start takes.  (Removing it on the way out would let two
// processes each hold a lock under that name, one on the removed file and
// one on a new one.)  The holder writes "<process ID> <program>" into it,
// for the message of the process it refuses.
//
// A program that changes tables below a data folder without a print server
// (cv_tabletool, Tessaryn) takes the lock of every data folder the tables
// lie in, for as long as it changes them: it changes nothing a running
// print server holds, and no print server starts on the folder meanwhile.
// The data folders of a table folder are found on the way up from it, both
// as it was named and with every link resolved: each folder there that has
// a lock file, or whose "Data" (a link or not) is the table folder or holds
// it; and any data folder the program knows of (its installation's) whose
// "Data" holds it.  One with no lock file yet gets one: a print server may
// start there later.
//
// The file is in "Config" beside the server's other files of its own, where
// no directory listing of the system looks ("Data" and "Format" are listed
// and copied by the synchronisation).
#include <string>
#include <vector>

namespace cv {

inline constexpr const char *kDataFolderLockFile = "Config/cvprintserver.lck";

// A lock taken on one lock file, let go with this object.
class FolderLock {
public:
    FolderLock() = default;
    explicit FolderLock(int fd) : fd_(fd) {}
    FolderLock(FolderLock &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FolderLock &operator=(FolderLock &&other) noexcept;
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    ~FolderLock();

private:
    int fd_ = -1;
};

// The lock file of the data folder dataPath.
std::string dataFolderLockPath(const std::string &dataPath);

// Takes the lock of the data folder dataPath without waiting, for the
// program named (written into the file); "Config" and the file are made when
// missing.  False with *error a sentence naming the holder ("the data folder
// D is in use by cvprintserver (process 123), which holds D/Config/
// cvprintserver.lck") or what failed.
// *heldByAnother (when given) tells a lock another process holds from any
// other failure.  A symbolic link in the lock file's place is never
// followed, nor anything but a regular file opened: an error.  With setAside
// (the print server's start), the lock file must be this process's own
// (platform/own_files.h): anything else there is set aside, a file of
// another account once its lock is taken here (else that account's server
// holds the folder, as above), and a new one made; each told in *setAside.
bool lockDataFolder(const std::string &dataPath, const std::string &program, FolderLock *lock, std::string *error,
                    bool *heldByAnother = nullptr, std::vector<std::string> *setAside = nullptr);

// The data folders the tables of folder lie in, as above: knownDataFolders
// are data folders the program knows of (its installation's).
std::vector<std::string> dataFoldersOf(const std::string &folder,
                                       const std::vector<std::string> &knownDataFolders = {});

// Takes, without waiting, the lock of every data folder of folder
// (dataFoldersOf), making its lock file where there is none, for the
// program named.  False with *error as above when one is held by another
// process or cannot be opened or made; nothing is held then.
bool lockDataFoldersOf(const std::string &folder, const std::string &program, std::vector<FolderLock> *locks,
                       std::string *error, const std::vector<std::string> &knownDataFolders = {});

}  // namespace cv
