// A central site and a "Client" installation of it, for trying out the
// synchronisation at log-in: the central folder differs from a fresh demo
// folder the way a site's data drift apart (a facility more, an operator
// renamed, another one disabled), and the client's own folder points at the
// central server and lacks the wristband template the central one has.
#include <cstdio>

#include "CorvantaLIB.h"
#include "common/prot_ini.h"
#include "platform/server_conf.h"
#include "server/settings.h"
#include "tools/demodata/demo_rows.h"

namespace cv::demo {

namespace {

bool findUser(const char *id, UserRecStruct *user, int32_t *index) {
    *user = UserRecStruct{};
    std::snprintf(user->UserID, sizeof user->UserID, "%s", id);
    return CVUserFind(user, index) == 0;
}

}  // namespace

void addCentralSiteChanges() {
    addFacility({"W0099", "Central Blood Bank", "Capital City, CC 10099", "Central Blood Bank",
                 "Capital City, CC 10099", "1000999999", "9999"});
    UserRecStruct user;
    int32_t index = -1;
    if (findUser("CLERK", &user, &index)) {
        std::snprintf(user.LastName, sizeof user.LastName, "%s", kCentralClerkLastName);
        if (int rc = CVUserWrite(user, index + 1); rc != 0)
            std::fprintf(stderr, "cv_make_demo_data: CLERK not renamed (%d)\n", rc);
    }
    // Disabled centrally: the client's own server disables him at the next
    // synchronisation.  Disabling him again changes nothing.
    if (findUser("CUSTOM1", &user, &index)) CVUserDel(user, index);
}

std::optional<CentralSite> readCentralSite(const std::string &centralDir, std::string *error) {
    CentralSite site;
    site.templatePassword = ServerConf::load(centralDir).text("TemplatePassword");
    TProtIniFile ini(centralDir + "/Config/CVPrintServer.ini");
    site.port = ini.ReadString(server::kIniSection, "Port", "");
    if (site.templatePassword.empty() || site.port.empty()) {
        *error = centralDir + " is no central demo folder (it names no template password or no port)";
        return std::nullopt;
    }
    return site;
}

bool pointAtCentralSite(const std::string &dir, const CentralSite &site, std::string *error) {
    TProtIniFile client(dir + "/Config/CVClient.ini", sharedWithDataFolder(dir));
    client.WriteString(server::kIniSection, "RemoteIP", "127.000.000.001");
    client.WriteString(server::kIniSection, "RemotePort", site.port);
    if (client.UpdateFile()) return true;
    *error = "the client settings could not be written: " + client.Error();
    return false;
}

}  // namespace cv::demo
