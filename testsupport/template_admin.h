#pragma once
// The template administrator "@Admin" of a demo site in the client's tests:
// the template password the site's server keeps in its own folder, and a
// session as "@Admin", whom every kind of print server lets read what the
// synchronisation reads (folders, stamps, users without their passwords).
#include <functional>
#include <string>

#include "client/link/containers.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "platform/server_conf.h"
#include "testsupport/demo_site.h"

namespace cv::test {

// The template password of the site's own folder (its server settings).
inline std::u16string templatePasswordOf(const DemoSite &site) {
    return client::fromWire(ServerConf::load(site.dir).text("TemplatePassword"));
}

// Runs read in a session of "@Admin" at the site's server (logged in as
// the synchronisation logs in), logged out after; false, and read not run,
// when the log-in failed.
inline bool asTemplateAdmin(const DemoSite &site, const std::function<void()> &read) {
    site.pointClient(u"@Admin");
    client::gUserPassword = templatePasswordOf(site);
    if (client::LogInUserUnchecked(client::gUserID, client::gUserPassword)[0] == client::kError) return false;
    read();
    client::LogOutUser();
    return true;
}

}  // namespace cv::test
