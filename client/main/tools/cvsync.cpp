// cvsync: synchronises this "Client" installation's own print server from
// the central one, as the client does after an operator's log-in, without
// the window: the operator logs in at the central server, each step and
// each error box is printed, and the operator is logged out at the end.
//
//   cvsync USERID        (the password is read from the first line of stdin)
//
// The installation is read as the client reads it (CORVANTA_INSTALLATION,
// platform/installation.h: one another account could change sends nothing).
// Exit 0 when the run showed no error box, 1 when it did or the log-in or
// configuration failed, 2 on a bad argument.
#include <cstdio>
#include <iostream>
#include <string>

#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/startup.h"
#include "client/main/sync.h"
#include "common/command_line.h"
#include "platform/cp1252.h"

using namespace cv::client;

namespace {

std::string toUtf8(std::u16string_view s) { return cv::cp1252ToUtf8(toWire(s)); }

class ConsoleUi : public SyncUi {
public:
    int boxes = 0;
    void status(const std::u16string &text) override { std::printf("%s\n", toUtf8(text).c_str()); }
    void errorBox(const std::u16string &text) override {
        ++boxes;
        std::fprintf(stderr, "cvsync: %s\n", toUtf8(text).c_str());
    }
};

int fail(const std::string &why) {
    std::fprintf(stderr, "cvsync: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    std::string user;
    cv::CommandLine cl("cvsync",
                       "Synchronises this client installation's own print server from the central one, as the\n"
                       "client does at log-in.  The password of USERID is read from the first line of stdin.");
    cl.positional("USERID", &user);
    if (int rc = cl.parse(argc, argv); rc >= 0) return rc;
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();

    switch (loadConfiguration()) {
    case ConfigResult::kOk: break;
    case ConfigResult::kNoInstallation: return fail(toUtf8(noInstallationMessage(gInstallationError)));
    case ConfigResult::kBadMaxIdle: return fail(toUtf8(badMaxIdleMessage()));
    case ConfigResult::kServerSettingsUnreadable:
        return fail(toUtf8(serverSettingsUnreadableMessage(gServerSettingsError)));
    case ConfigResult::kBadAddress: return fail(toUtf8(badAddressMessage(gAddressError)));
    }
    if (gServerType != u"Client")
        return fail("this is no client installation (ServerType " + toUtf8(gServerType) + ")");
    if (!gClientSettingsError.empty()) return fail(toUtf8(clientSettingsUnreadableMessage(gClientSettingsError)));
    // The addresses in force are the administrator's; what the shared files
    // say otherwise is told, and without a central server nothing is sent.
    for (const std::string &notice : gAddressNotices) std::fprintf(stderr, "cvsync: %s.\n", notice.c_str());
    if (gRemotePort.empty()) return fail("no log-in was sent");
    gUserID = fromWire(cv::utf8ToCp1252(user));
    gUserPassword = fromWire(cv::utf8ToCp1252(password));
    TStringArray reply = LogInUser(gUserID, gUserPassword);
    if (reply.empty() || reply[0] == kError)
        return fail("the log-in at the central server failed: " + (reply.size() > 1 ? toUtf8(reply[1]) : ""));
    ConsoleUi ui;
    runLocalSync(ui);
    LogOutUser();
    return ui.boxes == 0 ? 0 : 1;
}
