#pragma once
// Creates a data folder the print server can open: the enciphered
// "Config/CVPrintServer.ini", "Config/cvprintserver.conf", "Data/DnrTyp.txt"
// (kept when present) and the folders the library uses.
// Used by the demo-data tool and by the tests.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cv::server {

class SiteFiles;

inline constexpr const char *kDonationTypes =
    "VOLUNTEER ALLOGENEIC=V,0\r\n"
    "VOLUNTEER RESEARCH=R,0\r\n"
    "VOLUNTEER SOURCE=S,0\r\n"
    "PAID ALLOGENEIC=P,0\r\n"
    "AUTOLOGOUS CROSSOVER ELIGIBLE=A,3,AUTOLOGOUS|CROSSOVER ELIGIBLE,AUTOLOGOUS\r\n"
    "FOR AUTOLOGOUS USE ONLY=1,1,FOR AUTOLOGOUS|USE ONLY,AUTOLOGOUS\r\n"
    "DIRECTED DONATION=D,-1,DIRECTED DONATION,DIRECTED\r\n"
    "DIRECTED RECIPIENT ONLY=2,-4,FOR DIRECTED|RECIPIENT ONLY,DIRECTED\r\n"
    "NOT SPECIFIED=0,0\r\n";

struct DataFolderOptions {
    int port = 5500;  // Port of cvprintserver.conf (where the server listens) and of the ini
    std::map<std::string, std::string> ini;   // more "CVPrtSrvr" keys
    std::map<std::string, std::string> conf;  // cvprintserver.conf lines
    // "Data/DnrTyp.txt": the donation types the client offers (its lookup
    // list "ABORh/DonationType.txt"), with the same ABO numbers and texts.
    // A line reads "description=code,ABO number,intended-use text,product
    // text": the intended use prints under the group ("|" breaks the line)
    // and the product text after the product code.  The ABO number selects
    // the group code: 0 the plain one, -4 directed recipient only, -1
    // directed (eligible for crossover), 1 autologous use only, 3 autologous
    // (eligible for crossover).  A "PAID" or "AUTOLOGOUS" in the line makes
    // its donor paid or autologous.
    std::string donationTypes = kDonationTypes;
};

bool writeDataFolder(const std::string &dir, const DataFolderOptions &options, std::string *error);

// Sets each name of values to its value in "Config/cvprintserver.conf" (its
// account's alone, kServerConfMode): a line of the name, as the server
// reads the file, takes the new value where it stands, a name the file
// lacks gets a line at its end, and every other line stays as it is.
// known (when given): the file's text as the start settled it, read in
// place of the file, then the new text.  Empty, or why it could not (the
// file left as it was).
std::string setConfLines(const std::string &dir, const std::map<std::string, std::string> &values,
                         std::string *known = nullptr);

// A new template password: ten letters and digits from the system's random
// source, none that reads like another ("0"/"O", "1"/"l").
std::string makeTemplatePassword();

// The mode of "Config/cvprintserver.conf": it holds the template password.
inline constexpr unsigned kServerConfMode = 0600;

// The site's template password, kept in the server's settings
// (TemplatePassword of "Config/cvprintserver.conf", made readable by its
// owner alone) and, on a "Client" installation only, in the site's client
// settings (TemplatePassword of "Config/CVClient.ini", enciphered), where
// the synchronisation reads it; any other installation has it removed from
// there, since every workstation reads that file.  The server's value wins;
// a "Client" installation's site without one takes the value its client
// settings already name, so that template users an older client made with
// it still log in, told in *told.  Any other installation never takes that
// value (every operator of the data folder's group may have written it):
// its very first start makes a new one, telling that the client settings'
// was not taken.  On a "Client" installation the client settings
// are then made readable and writable by the data folder's group alone
// (kSharedIniMode), as are "Config/CVPrintServer.ini", which the operators'
// synchronisation rewrites, and the journal of each (common/settings_file.h),
// where this process may; what it may not is in the event log.
// Client settings that cannot be read are left as they are: told in
// the event log when the server's settings name the password, else an
// error.  Call with the cipher tables loaded.  Empty, with *error naming the
// file and why, when a file could not be read or written.
// confText (when given): the text of "Config/cvprintserver.conf" the start
// settled (settleServerConf), read in place of the file and kept up to
// date with the line added.  firstStart false (a site that has run:
// server/settings.h SiteFiles): no new one is made; without one in either
// file it is empty, *error naming the file and the mend.  told (when
// given): what the event log and the start's standard error are to say of
// where the password came from; else the event log is told.
std::string settleTemplatePassword(const std::string &dir, bool clientInstallation, std::string *error,
                                   std::string *confText = nullptr, bool firstStart = true,
                                   std::vector<std::string> *told = nullptr);

// The data folder and its "Config" as the print server's start needs them:
// its account's, neither its group nor other accounts allowed to write
// them, nor other accounts to read or search them (narrow: what they had
// of that is taken here, told in the lines returned; their setgid bit is
// kept).  A folder of another account, one whose access could not be
// taken back, or a "Config" that is no folder (a symbolic link) is named
// in *stops, with its owner and mode and the command that mends it: the
// server must not start.  Called before the data folder's lock is taken
// (whose file lies in "Config") only to look (narrow false: a second
// server on a folder in use changes nothing), and, narrowing, by
// settleOwnFiles once the lock is held.
std::vector<std::string> settleOwnFolders(const std::string &dir, std::vector<std::string> *stops,
                                          bool narrow = false);

// The print server's start, on a data folder an older installation set up,
// before anything reads the files it names (and after the data folder's
// lock is taken, which settles its own file: lockDataFolder):
//  - settleOwnFolders;
//  - stops (in *stops, with the "chown" that mends each) where the users
//    file, "cvprintserver.conf" or "cvprintserver.workstations" is a
//    regular file of another account: the site's, put back by another
//    account, never set aside for a start on template users or built-in
//    settings; and where anything but a regular file stands in the users
//    file's place (a link, a pipe, a folder), with the "mv" that mends it:
//    set aside, the library would make template users alone; and where
//    the users file is missing, empty, cut short, short of the records the
//    server last read there or unreadable on a site that has run
//    (server/settings.h SiteFiles::usersFileStop);
//  - sets aside whatever else stands there and is not a regular file of
//    this process's account (platform/own_files.h): a link is never
//    followed, a pipe never opened; so too for the server's kept copies
//    of its settings ("cvprintserver.lastsettings", "cvprintserver.conf.
//    last"), its record of the users file ("cvprintserver.users") and the
//    mark of a very first start ("cvprintserver.firststart"), also when
//    other accounts may read them, and, as the activity
//    log reads it, "cvprintserver.pendinglog" (activity_log.h);
//  - takes from the group and from other accounts what they had of the
//    server's own files, where this process may (the users file,
//    "cvprintserver.conf", "cvprintserver.workstations", the data folder's
//    lock and every file of "Log" are the owner's alone; "Data" and "Log"
//    give them nothing; "Config/Portcfg.bin" gives other accounts
//    nothing), acting on the descriptors it opened, and telling it only
//    where access was taken.
// One line for each change made or refused, naming the file, for the event
// log.  *stops (when given) also names a file not the server's own that
// could not be set aside.  A start that stops has set nothing aside.
// site: the start's one look at the folder (SiteFiles::lookAt, before this
// changes anything); without it, looked at here first.
std::vector<std::string> settleOwnFiles(const std::string &dir, const SiteFiles &site,
                                        std::vector<std::string> *stops = nullptr);
std::vector<std::string> settleOwnFiles(const std::string &dir, std::vector<std::string> *stops = nullptr);

// With the library open: adds every template user ("@Admin", "@Super",
// "@User") that is missing, with the password given, level "0" and the
// default rights of its template.  The IDs added; *error names one that
// could not be added.
std::vector<std::string> addMissingTemplateUsers(const std::string &password, std::string *error);

// With the library open and its lock held: the IDs of the users file's
// records in the file's order, those known (read before: the first
// known.size() records) followed by those read now.  ids nullopt where a
// read failed (the file held or unreadable), or, lost true, where the
// file no longer holds as many records as known.
struct UsersRead {
    std::optional<std::vector<std::string>> ids;
    bool lost = false;
};
UsersRead usersOnFile(std::vector<std::string> known = {});

// With the library open and its lock held: the server's record of the
// users file (SiteFiles::keepUsers) made to name every record the file
// holds now, read on from the last one the record names; never fewer:
// where that last one is gone, the record stays as it is, and the next
// start stops.  Without a record: nothing, after a request that adds a
// user; startRead, the users the start read before it listened, once it
// listens.  "" or what the event log is to say.
std::string keepUsersOnFile(const std::string &dataPath, const std::vector<std::string> *startRead = nullptr);

// With the library open: makes every work table the client saves into
// that is missing ("Verification", protocol/work_tables.h), so that a user
// with the right to save into it never needs an administrator to make it.
// The tables made; *error names one that could not be made.
std::vector<std::string> addMissingWorkTables(std::string *error);

// With the library open (CVOpen) and its user exports present: adds a user
// with the given level and rights; 0 or the library's code (-1 when the
// export is missing).
int addUser(const std::string &id, const std::string &password, const std::string &level,
            const std::string &rights, const std::string &lastName = "Demo", const std::string &firstName = "User");

}  // namespace cv::server
