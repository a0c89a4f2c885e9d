#include "server/data_folder.h"

#include <cstring>

#include "common/prot_ini.h"
#include "platform/paths.h"
#include "cv_users.h"
#include "server/library_lock.h"
#include "server/settings.h"

namespace cv::server {

bool writeDataFolder(const std::string &dir, const DataFolderOptions &o, std::string *error) {
    auto fail = [&](const std::string &what) {
        if (error) *error = what;
        return false;
    };
    for (const char *sub : {"Config", "Data", "Data/Old", "Format", "Log", "Quenmar"})
        if (!makeDirs(joinPath(dir, sub))) return fail(std::string("cannot create ") + sub);
    {
        TProtIniFile ini(iniFilePath(dir));
        ini.WriteInteger(kIniSection, "Port", o.port);
        for (const auto &[k, v] : o.ini) ini.WriteString(kIniSection, k, v);
        if (!ini.UpdateFile()) return fail("cannot write CVPrintServer.ini");
    }
    std::string conf = "# Settings of the print server that CVPrintServer.ini does not hold.\n";
    for (const auto &[k, v] : o.conf) conf += k + "=" + v + "\n";
    if (!writeFileAtomic(joinPath(dir, "Config/cvprintserver.conf"), conf))
        return fail("cannot write cvprintserver.conf");
    std::string dnr = joinPath(dir, "Data/DnrTyp.txt");
    if (!fileExists(dnr) && !writeFileAtomic(dnr, o.donationTypes)) return fail("cannot write DnrTyp.txt");
    return true;
}

namespace {
void put(char *dest, size_t size, const std::string &v) {
    std::memset(dest, 0, size);
    std::memcpy(dest, v.data(), std::min(v.size(), size - 1));
}
}  // namespace

int addUser(const std::string &id, const std::string &password, const std::string &level,
            const std::string &rights, const std::string &lastName, const std::string &firstName) {
    UserRecStruct u{};
    put(u.UserID, sizeof u.UserID, id);
    put(u.Paswrd, sizeof u.Paswrd, password);
    put(u.LastName, sizeof u.LastName, lastName);
    put(u.FirstName, sizeof u.FirstName, firstName);
    put(u.SecLevel, sizeof u.SecLevel, level);
    put(u.CustMenuSet, sizeof u.CustMenuSet, rights);
    LibraryLock lock(libraryMutex());
    return CVUserAdd(u);
}

}  // namespace cv::server
