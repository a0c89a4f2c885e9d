// cvprintserver: the print server.
//
//   cvprintserver [--data DIR] [--port N] [--bind ADDRESS]
//
// The installation file is read as every program reads it
// (platform/installation.h): one another account could change stops the
// start, named with the mend, even with --data (it says whether this is a
// "Client" workstation's server, which takes the synchronisation's writes).
// The data folder is DataPath of the installation settings unless --data
// names one.  Where the installation settings name a data folder, the
// server listens only where this machine's clients and cvsync look for it,
// their ServerPort, else 5500: a --port or a Port of
// "Config/cvprintserver.conf" naming another stops the start, named with
// the mend; without them, --port, else Port, else 5500 (listenPort,
// server/settings.h; a value that is no port stops the start, named).  Port
// of "Config/CVPrintServer.ini", which the operators' group writes, never
// moves it.  Runs in the foreground until
// SIGINT, SIGTERM or SIGHUP, each of which closes the library cleanly.
// It starts only on what it can take back: a data folder or "Config" of
// another account ends it with 1, named with the command that mends it
// (settleOwnFolders, which only looks here).  Then it takes the data
// folder's lock (platform/data_folder_lock.h); while another process holds
// it, it ends with 1 and has changed nothing.  Then, before anything reads
// them, it stops on a users file, settings or workstations file of another
// account or on anything but a regular file in the users file's place,
// else sets aside whatever is in the place of its other own files and is
// not its own (a link, a pipe), and takes from the operators' group and
// from other accounts what an older set-up gave them of its folders and
// own files (settleOwnFiles), each told in the event log.  It stops on a
// folder of its shared state ("Config/cvprintserver.run") or a file there
// that another account made or may open; one a killed server of its own
// left is taken again.  Each file the
// start reads (the users file, "Config/cvprintserver.conf",
// "Config/CVPrintServer.ini", the workstations) is taken whole, or from the
// copy the server keeps of it, or the start ends with 1, by one rule
// (server/settings.h SiteFiles, looked at once, before the start changes
// anything): a site that has run never starts on built-in values, a new
// template password, template users alone or a users file short of the
// records it last read there.  Every later read of the conf is of the text
// the start settled.  The copies and the record of the users file are
// written only once it listens; a very first start marks the folder before
// it writes anything and removes the mark then, so that one that fails
// anywhere leaves the folder new.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "common/cipher.h"
#include "common/command_line.h"
#include "common/prot_ini.h"
#include "common/server_addresses.h"
#include "platform/data_folder_lock.h"
#include "platform/event_log.h"
#include "platform/installation.h"
#include "platform/paths.h"
#include "platform/shared_map.h"
#include "server/data_folder.h"
#include "server/dispatcher.h"
#include "CorvantaLIB.h"
#include "server/library_lock.h"
#include "server/listener.h"
#include "server/settings.h"

using namespace cv::server;

int main(int argc, char **argv) {
    std::string data, bind;
    int port = -1;
    cv::CommandLine cl("cvprintserver",
                       "The Corvanta print server: answers the client's requests on TCP until SIGINT, SIGTERM\n"
                       "or SIGHUP.  The data folder is DataPath of the installation settings (" +
                           cv::installationFile() + ").");
    cl.text("--data", "DIR", &data, "data folder in place of the installation settings' DataPath");
    cl.number("--port", "N", &port, 1, 65535,
              "TCP port in place of Port of Config/cvprintserver.conf (where the installation settings name a "
              "data folder, only their ServerPort, else 5500)");
    cl.text("--bind", "ADDRESS", &bind, "address to listen on in place of BindAddress");
    if (int rc = cl.parse(argc, argv); rc >= 0) return rc;
    std::string installationProblem;
    bool noInstallation = false;
    const auto inst = cv::readInstallation(&installationProblem, &noInstallation);
    if (!inst && !noInstallation) {
        cv::logWarning("The print server does not start: " + installationProblem);
        std::fprintf(stderr, "cvprintserver: %s; this server does not start\n", installationProblem.c_str());
        return 1;
    }
    if (data.empty()) {
        const std::string why = inst ? inst->noDataPathBecause() : installationProblem;
        if (!why.empty()) {
            std::fprintf(stderr, "cvprintserver: no data folder: %s (or give one with --data)\n", why.c_str());
            return 1;
        }
        data = inst->dataPath();
    }
    // What this server makes is its account's alone: the users file, the
    // activity log, the tables, the workstations.  The few files it shares
    // with the operators' group are given their mode and group explicitly.
    umask(077);
    // Each reason the start stops, in the event log and on standard error.
    auto refuse = [](const std::vector<std::string> &stops) {
        for (const std::string &stop : stops) {
            cv::logWarning("The print server does not start: " + stop);
            std::fprintf(stderr, "cvprintserver: %s; this server does not start\n", stop.c_str());
        }
        return 1;
    };
    std::vector<std::string> stops;
    // The lock's file lies in "Config": made only once "Config" is the
    // server's own.
    for (const std::string &line : settleOwnFolders(data, &stops)) cv::logWarning(line);
    if (!stops.empty()) return refuse(stops);
    // Held until the program ends: a second server on the folder would
    // clear what this one's copies are writing.
    cv::FolderLock folderLock;
    std::string error;
    std::vector<std::string> setAside;
    const bool locked = cv::lockDataFolder(data, "cvprintserver", &folderLock, &error, nullptr, &setAside);
    for (const std::string &line : setAside) cv::logWarning(line);
    if (!locked) {
        std::fprintf(stderr, "cvprintserver: %s; this server does not start\n", error.c_str());
        return 1;
    }
    // Whether a start has succeeded here, looked at once, before this one
    // changes anything (server/settings.h SiteFiles).
    const SiteFiles site = SiteFiles::lookAt(data);
    // Before anything reads the files it names.
    for (const std::string &line : settleOwnFiles(data, site, &stops)) cv::logWarning(line);
    if (!stops.empty()) return refuse(stops);
    // The logged-in users and the file reads are shared only where no
    // other account made or may open anything (platform/shared_map.h).
    if (std::string why = cv::sharedStateDistrust(cv::sharedStateFolder(data)); !why.empty()) return refuse({why});
    // A very first start that fails from here on, wherever, leaves the
    // folder new for the next.
    if (std::string why = site.beginFirstStart(); !why.empty()) return refuse({why});
    // Its own settings, never built-in values in place of the site's.
    StartConf conf = settleServerConf(data, site);
    for (const std::string &line : conf.told) {
        if (conf.ready) {
            cv::logWarning(line);
            std::fprintf(stderr, "cvprintserver: %s\n", line.c_str());
        } else {
            stops.push_back(line);
        }
    }
    if (!conf.ready) return refuse(stops);
    // Where it listens, before the start writes anything.
    const ListenPort listen = listenPort(data, conf.text, port >= 0 ? std::optional<int>(port) : std::nullopt, inst,
                                         cv::installationFile());
    if (!listen.error.empty()) return refuse({listen.error});
    cv::loadCipherTables(data);
    const bool clientInstallation = inst && inst->serverType() == "Client";
    // What the start goes on with and says so, in the event log and on
    // standard error.
    auto tell = [](const std::string &line) {
        cv::logWarning(line);
        std::fprintf(stderr, "cvprintserver: %s\n", line.c_str());
    };
    // The site's template password exists before anything can log in.
    std::vector<std::string> passwordTold;
    const bool settled =
        !settleTemplatePassword(data, clientInstallation, &error, &conf.text, !site.used(), &passwordTold).empty();
    for (const std::string &line : passwordTold) tell(line);
    if (!settled) {
        cv::logWarning("The print server does not start: no template password: " + error);
        std::fprintf(stderr, "cvprintserver: no template password: %s; this server does not start\n", error.c_str());
        return 1;
    }
    // The settings file is read once, whole, or the last text read whole
    // is taken: never its built-in values in place of the site's.
    const StartSettings ini = waitForStartSettings(data, site, tell);
    if (ini.stop) return refuse(ini.told);
    // Every later read of the server's settings takes the text the start
    // settled, the library's included: never built-in values after a
    // read that failed.
    ServerSettings settings = loadSettings(data, ini.text, conf.text, ini.kept);
    if (inst) settings.buildNumber = inst->value("BuildNumber");
    settings.clientInstallation = clientInstallation;
    settings.port = listen.port;
    // The group's file never moves it: told where it names another port.
    {
        const std::string iniPort =
            cv::TProtIniFile(cv::TProtIniFile::OfText{}, ini.text).ReadString(kIniSection, "Port", "");
        if (!iniPort.empty() && cv::portNumber(iniPort) != listen.port)
            tell("Port=" + iniPort + " of " + iniFilePath(data) + " is not read: the server listens on " +
                 std::to_string(listen.port) + " (" + listen.source + "); the operators' group may write that file");
    }
    if (!bind.empty()) settings.bindAddress = bind;

    // Signals are taken by sigwait below; every thread inherits the mask.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);  // a closed terminal or systemd's reload: stop as cleanly as on TERM
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    int rc = CVOpenWithServerSettings(data.c_str(), 1, settings.exportFiles ? 1 : 0, settings.iniText.c_str(),
                                      conf.text.c_str());
    if (rc != 0) {
        const char *text = CVGetErrDesc(static_cast<uint16_t>(rc));
        std::fprintf(stderr, "cvprintserver: the library did not open %s: %d %s\n", data.c_str(), rc,
                     text ? text : "");
        return 1;
    }
    // The template users carry the rights of levels 1 to 3: missing ones are
    // made here, so that no request ever has to create one.
    for (const std::string &id : addMissingTemplateUsers(settings.templatePassword, &error))
        std::fprintf(stderr, "cvprintserver: template user %s added\n", id.c_str());
    if (!error.empty()) std::fprintf(stderr, "cvprintserver: %s\n", error.c_str());
    error.clear();
    for (const std::string &table : addMissingWorkTables(&error))
        std::fprintf(stderr, "cvprintserver: table %s made\n", table.c_str());
    if (!error.empty()) std::fprintf(stderr, "cvprintserver: %s\n", error.c_str());
    error.clear();
    // The users, where the server keeps no record of them yet, read before
    // anyone can ask for anything (a read for each record: long on a large
    // file just written); the record is written once the start listens.
    std::optional<std::vector<std::string>> startUsers;
    if (!site.keptUsers()) {
        LibraryLock lock(libraryMutex());
        startUsers = usersOnFile().ids;
    }
    Dispatcher dispatcher(settings);
    Listener listener(dispatcher, ListenerOptions::of(settings));
    if (!listener.start(&error)) {
        const std::string line = "cannot listen on port " + std::to_string(listen.port) + " (" + listen.source +
                                 "): " + error;
        cv::logWarning("The print server does not start: " + line);
        std::fprintf(stderr, "cvprintserver: %s\n", line.c_str());
        CVClose();
        return 1;
    }
    std::fprintf(stderr, "cvprintserver: listening on %s:%d, data %s\n", settings.bindAddress.c_str(),
                 listener.port(), data.c_str());
    // The copies of both settings files and the record of the users file,
    // only once the start has succeeded: a first start that failed leaves
    // no sign of a used site.
    if (std::string line = keepServerConf(data, conf.text); !line.empty()) tell(line);
    // keepRead tells the event log itself.
    if (std::string line = settings.logInSettings->keepRead(); !line.empty())
        std::fprintf(stderr, "cvprintserver: %s\n", line.c_str());
    {
        std::string line;
        {
            LibraryLock lock(libraryMutex());
            line = keepUsersOnFile(data, startUsers ? &*startUsers : nullptr);
        }
        std::string why;
        const auto kept = SiteFiles::readKeptUsers(data, &why);
        // Told once, at the start that takes the file as it is.
        if (line.empty() && site.used() && !site.keptUsers() && kept)
            line = usersFilePath(data) + " is taken as it is: the print server held no record it could use of " +
                   "the users it last read whole there (an older version kept none, or it was removed to take the " +
                   "file as it is); its " + std::to_string(kept->size()) + " records are the site's now, kept in " +
                   cv::resolvePath(data, kKeptUsersFile);
        if (!line.empty()) tell(line);
    }
    if (std::string line = SiteFiles::endFirstStart(data); !line.empty()) tell(line);
    int sig = 0;
    sigwait(&set, &sig);
    std::fprintf(stderr, "cvprintserver: stopping (signal %d)\n", sig);
    listener.stop();
    {
        LibraryLock lock(libraryMutex());
        dispatcher.finish();
        CVClose();
    }
    return 0;
}
