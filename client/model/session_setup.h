#pragma once
// The operator's session, set up from the print server after each log-in:
// at the first activation of the main window and again after Log Out and
// the idle time-out.  Widget-free: the window passes what it shows through
// SetupUi; tests drive it against a scripted or a real print server.
//
// Order (every request of one step before the next step):
//   user list, printers, X/Y offsets;
//   effective rights, label types, menu items (SetupUi::applyRights): the
//     print server makes the template users, a missing one gives no rights;
//   "PSS" and the statement texts;
//   password lease (every log-in outside local mode);
//   statement tables AnTable, QnTable, SnTable, SSTable; the ABO/Rh lookup
//     lists; (the window starts the idle timer);
//   License; DS12TestText switches (first activation).
#include <chrono>
#include <optional>
#include <string>

#include "client/link/containers.h"
#include "client/model/label_state.h"

namespace cv::client {

// Tables and lists of the session.
struct SessionData {
    TStringArray2D userList;
    TStringArray2D gPortList, gPortOffsets, gLabelTypes, gLicenseRows;
    TStringArray2D gAnTable, gQnTable, gSnTable, gSSTable;
    TStringArray2D gDonationTypes, gDonationTypes2D, gABORhGroups, gAntiKCE;
};

// What Log Out drops before the log-in dialog: nobody is logged in, the
// user list, printers, offsets and licences are one row of one empty text,
// local mode is off.
void dropSession(SessionData &session);

class SetupUi {
public:
    virtual ~SetupUi() = default;
    // An error box with one OK button.
    virtual void errorBox(const std::u16string &text) = 0;
    // gMenuSet and gLabelTypes are set: show the label types, hide the menu
    // items the rights deny.
    virtual void applyRights(const SessionData &) {}
    // Opens the password change; false when the client has none to open.
    virtual bool openChangePassword() = 0;
};

enum class SetupOutcome {
    kReady,            // the session is built; the idle timer starts
    kNoUser,           // nobody logged in: the window closes
    kStopped,          // a box said why; the operator logs out and in again
    kPasswordExpired,  // the lease ran out and was not renewed: the window closes
};

struct SetupOptions {
    bool firstActivation = true;
    std::chrono::sys_days today{};
};

SetupOutcome setUpSession(SessionData &session, LabelState &label, const SetupOptions &options, SetupUi &ui);

// True when the password changed on changeDate (yyyymmdd) has run out
// under a lease of leaseDays: at least that many whole days lie between the
// date and today, in either direction.  nullopt: the date is no date.
std::optional<bool> passwordLeaseExpired(std::u16string_view changeDate, long long leaseDays,
                                         std::chrono::sys_days today);

// The idle timer's interval for MaxIdle minutes, computed in 64 bits and
// held to what a timer takes; 0 = never.
int idleIntervalMs(long long maxIdleMinutes);

// The lookup lists of the label, from the client's "Data" folder.  A list
// that cannot be read is named in an error box and stays empty.
void loadLookUpLists(SessionData &session, SetupUi &ui);

}  // namespace cv::client
