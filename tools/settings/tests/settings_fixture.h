#pragma once
// A data folder for the settings program's tests: the installation file,
// "Config/" and a user file with one user per security level.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "library/storage/password.h"
#include "library/storage/user_file.h"
#include "platform/paths.h"
#include "testsupport/test_dirs.h"

namespace cv::settings::testing {

// Users of the test data folder: "ADMIN1" (level 3) and "SUPER1" (level 2),
// both with the password "Secret7".
inline constexpr const char *kPassword = "Secret7";

inline bool addUser(const std::string &folder, const std::string &id, const std::string &level) {
    auto file = UserFile::open(folder, UserFile::Access::kWrite, true);
    if (!file) return false;
    UserRecStruct u{};
    CV_SET_FIELD(u, UserID, id);
    CV_SET_FIELD(u, Paswrd, makeVerifier(id, kPassword));
    CV_SET_FIELD(u, SecLevel, level);
    CV_SET_FIELD(u, LastName, "Test");
    return file->write(file->count(), u);
}

// Qt test programs run a watchdog thread that reads the environment; there
// the variable is changed under Qt's environment lock.
inline void setInstallation(const char *file) {
#ifdef QT_CORE_LIB
    if (file) qputenv("CORVANTA_INSTALLATION", file);
    else qunsetenv("CORVANTA_INSTALLATION");
#else
    if (file) setenv("CORVANTA_INSTALLATION", file, 1);
    else unsetenv("CORVANTA_INSTALLATION");
#endif
}

class SettingsFolder {
public:
    // extraLines: installation lines after DataPath (empty when withDataPath is false).
    explicit SettingsFolder(const std::string &extraLines = "", bool withDataPath = true) {
        config_ = dir_.path() + "/Config";
        makeDirs(config_);
        installation_ = dir_.path() + "/installation.ini";
        std::ofstream(installation_) << (withDataPath ? "DataPath=" + dir_.path() + "\n" : "DataPath=\n")
                                     << extraLines;
        chmod(installation_.c_str(), 0644);
        setInstallation(installation_.c_str());
    }
    ~SettingsFolder() { setInstallation(nullptr); }
    bool addUsers() const { return addUser(config_, "ADMIN1", "3") && addUser(config_, "SUPER1", "2"); }

    const std::string &data() const { return dir_.path(); }
    const std::string &config() const { return config_; }
    const std::string &installation() const { return installation_; }
    std::string ini() const { return config_ + "/CVPrintServer.ini"; }
    std::string bak() const { return config_ + "/CVPrintServer.bak"; }

private:
    cv::testing::TempDir dir_;
    std::string config_, installation_;
};

inline std::string fileText(const std::string &path) {
    std::string s;
    return readFile(path, &s) ? s : std::string("<missing>");
}

}  // namespace cv::settings::testing
