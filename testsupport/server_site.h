#pragma once
// A site of the print server's account and the real server started on it
// as that account, in place (startProgramAs): the tests of what the
// server's own account keeps from other accounts and of how a test starts
// and ends it.
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <string>
#include <utility>

#include "server/data_folder.h"
#include "testsupport/accounts.h"
#include "testsupport/loopback.h"
#include "testsupport/programs.h"

namespace cv::test {

// A file's bytes, or as many as were read: a file of /proc/PID ends early
// when its process ends between the folder's listing and the read, whose
// error an ifstream would throw; "" for a file that cannot be opened.
inline std::string bytesOf(const std::string &path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

// The site's template password (TemplatePassword of its
// "Config/cvprintserver.conf").
inline constexpr const char *kSiteTemplatePassword = "Tmpl4site7";

// A site in dir given to the server's account and the group it shares
// with the operators, as an older set-up left it (folders "rwxrws---": the
// server takes back at its start what the group may write), and the print
// server program started on it as that account, listening on a port kept
// for the test on 127.0.0.1, with no installation settings and its
// standard error into errFile in the folder logs (which any account may
// write).
class ServersSite {
public:
    ServersSite(std::string program, std::string dir, std::string logs, std::string errFile)
        : program_(std::move(program)), dir_(std::move(dir)), logs_(std::move(logs)), err_(std::move(errFile)) {}

    // Makes the site: "" or what failed.
    std::string make() const {
        cv::server::DataFolderOptions options;
        options.conf["TemplatePassword"] = kSiteTemplatePassword;
        std::string error;
        if (!cv::server::writeDataFolder(dir_, options, &error)) return error;
        if (!giveFolder(dir_, kServerAccount, "daemon")) return "the site could not be given to the server's account";
        return chmod(logs_.c_str(), 0777) == 0 ? "" : "the logs folder could not be opened to every account";
    }
    pid_t start() const {
        return startProgramAs(kServerAccount,
                              {program_, "--data", dir_, "--port", std::to_string(port()), "--bind", "127.0.0.1"},
                              {"CORVANTA_INSTALLATION=" + logs_ + "/no-installation.ini"}, err_);
    }
    int port() const { return reserved_.port(); }

private:
    std::string program_, dir_, logs_, err_;
    const PortReservation reserved_;
};

}  // namespace cv::test
