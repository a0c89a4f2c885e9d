// Users of the demo for trying out user maintenance, the rights editor and
// the password lease (the demo's "PasswordLease" is 365 days):
//   CUSTOM1  level "0" with rights of his own: ABO/Rh, Product and Full Face
//            labels, the Instruction label and the activity log
//   EXPIRED  level "1", his password last changed 400 days ago, so the
//            client asks him for a new one at log-in
// Both have the password "Demo2025".  A folder made again keeps them as
// they are (a changed password stays changed).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "CorvantaLIB.h"
#include "platform/clock.h"
#include "server/data_folder.h"
#include "server/rights.h"
#include "tools/demodata/demo_rows.h"

namespace cv::demo {

namespace {

std::string daysAgo(int count) {
    using namespace std::chrono;
    LocalTime now = localNow();
    year_month_day then{sys_days{year{now.year} / unsigned(now.month) / unsigned(now.day)} - days{count}};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", int(then.year()), unsigned(then.month()), unsigned(then.day()));
    return buf;
}

// Moves the user's last password change back; the user file keeps it.
void setPasswordChangeDate(const char *id, const std::string &date) {
    UserRecStruct u{};
    std::snprintf(u.UserID, sizeof u.UserID, "%s", id);
    int32_t index = -1;
    int rc = CVUserFind(&u, &index);
    if (rc == 0) {
        std::snprintf(u.PassChgDate, sizeof u.PassChgDate, "%s", date.c_str());
        rc = CVUserWrite(u, index + 1);
    }
    if (rc != 0) std::fprintf(stderr, "cv_make_demo_data: password date of %s not set (%d)\n", id, rc);
}

}  // namespace

void addUserRows() {
    using namespace cv::server;
    std::string custom(kRightsLength, '1');
    for (int p : {1, 6, 7, 19, 27}) custom[p - 1] = '0';
    if (int rc = addUser("CUSTOM1", "Demo2025", "0", custom, "Demo", "Custom"); rc != 0 && rc != 151)
        std::fprintf(stderr, "cv_make_demo_data: CUSTOM1 not added (%d)\n", rc);
    if (addUser("EXPIRED", "Demo2025", "1", std::string(kRightsLength, '1'), "Demo", "Expired") == 0)
        setPasswordChangeDate("EXPIRED", daysAgo(400));
}

}  // namespace cv::demo
