/*
 * Finds the library's exports by name among the objects already loaded in the process, and
 * provides the one mutex around calls into it. libraryApi resolves every export on first use into
 * a function-local static, so all later callers share one table, and an export not found stays
 * null.
 */
#include "server/library_api.h"

#include <dlfcn.h>

namespace cv::server {

// RTLD_DEFAULT searches the process's global symbols; the result is null when no loaded object
// exports the name.
void *findExport(const char *name) { return dlsym(RTLD_DEFAULT, name); }

namespace {
template <typename F>
void bind(F &slot, const char *name) {
    // The cast takes its type from the slot, which is declared from the library's header.
    slot = reinterpret_cast<F>(findExport(name));
}

LibraryApi resolve() {
    LibraryApi a;
    bind(a.userAdd, "CVUserAdd");
    bind(a.userChg, "CVUserChg");
    bind(a.userDel, "CVUserDel");
    bind(a.userRst, "CVUserRst");
    bind(a.userFind, "CVUserFind");
    bind(a.userGetRec, "CVUserGetRec");
    bind(a.userLogIn, "CVUserLogIn");
    bind(a.userLogOut, "CVUserLogOut");
    bind(a.logWrite, "CVLogWrite");
    bind(a.logRead, "CVLogRead");
    // The table and row exports are kept as untyped addresses.
    a.tableCreate = findExport("CVTableCreate");
    a.tableDefinition = findExport("CVTableDefinition");
    a.tableDrop = findExport("CVTableDrop");
    a.rowAdd = findExport("CVRowAdd");
    a.rowChange = findExport("CVRowChange");
    a.rowDelete = findExport("CVRowDelete");
    a.rowFindGE = findExport("CVRowFindGE");
    a.rowReadNext = findExport("CVRowReadNext");
    return a;
}
}  // namespace

const LibraryApi &libraryApi() {
    static const LibraryApi api = resolve();
    return api;
}

std::mutex &libraryMutex() {
    static std::mutex m;
    return m;
}

}  // namespace cv::server
