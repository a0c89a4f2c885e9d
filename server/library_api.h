#pragma once
// The library exports the verbs call, found by name in the loaded
// libCorvantaLIB when the server starts.
//
// The library grows export by export; a verb whose exports are missing
// answers "unknown verb" (701) instead of the server failing to link or
// load.  Every pointer is either null or the library's own function, typed
// from its public header, so a changed signature fails to compile here.
//
// Calling any of them requires the library lock (libraryLock()): the
// library is not re-entrant.
#include <mutex>

#include "CorvantaLIB.h"
#include "cv_log.h"
#include "cv_users.h"

namespace cv::server {

struct LibraryApi {
    // Users and log-in.
    decltype(&CVUserAdd) userAdd = nullptr;
    decltype(&CVUserChg) userChg = nullptr;
    decltype(&CVUserDel) userDel = nullptr;
    decltype(&CVUserRst) userRst = nullptr;
    decltype(&CVUserFind) userFind = nullptr;
    decltype(&CVUserGetRec) userGetRec = nullptr;
    decltype(&CVUserLogIn) userLogIn = nullptr;
    decltype(&CVUserLogOut) userLogOut = nullptr;
    // Monthly logs.
    decltype(&CVLogWrite) logWrite = nullptr;
    decltype(&CVLogRead) logRead = nullptr;
    // Tables and rows (names only: the verbs call them through exportOf).
    void *tableCreate = nullptr;
    void *tableDefinition = nullptr;
    void *tableDrop = nullptr;
    void *rowAdd = nullptr;
    void *rowChange = nullptr;
    void *rowDelete = nullptr;
    void *rowFindGE = nullptr;
    void *rowReadNext = nullptr;
};

// Resolved on first use from the process's loaded objects.
const LibraryApi &libraryApi();
// Any export by name, or null.
void *findExport(const char *name);

// The one lock around every call into the library.
std::mutex &libraryMutex();
using LibraryLock = std::lock_guard<std::mutex>;

}  // namespace cv::server
