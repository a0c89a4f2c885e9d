// The format folder of a "Client" workstation set up as the README says:
// the print server runs as its service account ("daemon"), the operator
// as another account of the data folder's group, who may make, replace and
// remove any file of "Format".  The operator puts there, in a format file's
// or a stamp's place, a link, symbolic or hard, to a file only the server's
// account may read (the users file, the server's settings, a file of the
// activity log) or a named pipe, before the server's check or between the
// check and the read.
// Whatever the request (a file read, a stamp read or set, a print by
// format file, the synchronisation's stamps), no byte of such a file is
// read or written, every request is answered (the test waits for each
// reply with the generous bound, never for a time), and the next request
// is served.  A stamp's name so taken counts as no stamp: the
// synchronisation copies its format file anew and the server's stamp
// replaces the link itself.  Stamps are read and set nowhere else than
// where the synchronisation keeps them, and a central stamp with no table
// behind it is passed over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <strings.h>
#include <string>
#include <vector>

#include "client/labels/core/print_frame.h"
#include "common/cipher.h"
#include "client/link/list_requests.h"
#include "client/main/sync.h"
#include "common/prot_ini.h"
#include "common/set_format.h"
#include "platform/paths.h"
#include "protocol/wire.h"
#include "testsupport/accounts.h"
#include "testsupport/demo_site.h"
#include "testsupport/format_file_bytes.h"
#include "testsupport/programs.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"
#include "testsupport/wire_client.h"

namespace cv::client {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const std::string &path) {
    std::string text;
    return readFile(path, &text) ? text : std::string("(unreadable)");
}

class FormatFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(central_.make("fmtc", "--central"));
        ASSERT_TRUE(central_.run(false));
        local_.serverType = "Client";
        ASSERT_TRUE(local_.make("fmtl", "--central-site " + central_.dir));
        d_ = local_.dir;
        ASSERT_TRUE(test::giveFolder(d_, test::kServerAccount, "daemon"));
        ASSERT_TRUE(test::giveFolder(runFiles_.path(), test::kServerAccount, "daemon"));
        ASSERT_EQ(chmod(local_.installationFile().c_str(), 0644), 0);
        // The README's commands for a "Client" workstation.
        for (const char *folder : {"", "/Config"}) ASSERT_EQ(chmod((d_ + folder).c_str(), 02750), 0) << folder;
        ASSERT_EQ(chmod((d_ + "/Format").c_str(), 02770), 0);
        for (const char *folder : {"/Data", "/Log", "/Quenmar"})
            if (fs::exists(d_ + folder)) {
                ASSERT_EQ(chmod((d_ + folder).c_str(), 0700), 0) << folder;
            }
        fs::create_directories(d_ + "/Printed");
        printer_.emplace(test::startProgram({CV_BINARY_DIR "/tools/demoprinter/cvdemoprinter", d_ + "/Printed",
                                             std::to_string(local_.printerPort), "CVPRINTER"}));
        server_.emplace(test::startProgramAs(
            test::kServerAccount,
            {CV_BINARY_DIR "/server/cvprintserver", "--data", d_, "--port", std::to_string(local_.serverPort)},
            {"CORVANTA_INSTALLATION=" + local_.installationFile()}, errFile()));
        ASSERT_TRUE(test::waitUntil([&] { return test::tcpListening(local_.serverPort); })) << bytesOf(errFile());
        ASSERT_TRUE(test::waitUntil([&] { return test::tcpListening(local_.printerPort); }));
        // The operator's first synchronisation: the users (CLERK's password
        // comes with the operator's own central log-in), the wristband
        // template and its stamp, set by this machine's server.
        std::string output;
        ASSERT_EQ(syncAsOperator(&output), 0) << output;
        ASSERT_TRUE(fs::exists(d_ + "/Format/WB1.fmt")) << output;
        loadCipherTables(d_);
        templatePassword_ = TProtIniFile(d_ + "/Config/CVClient.ini").ReadString("CVPrtSrvr", "TemplatePassword", "");
        ASSERT_FALSE(templatePassword_.empty());
        ASSERT_EQ(ask("CLERK", test::logInRequest("CLERK", "Demo2025")), "ACK");
        ASSERT_EQ(ask("@Admin", test::logInRequest("@Admin", templatePassword_)), "ACK");
        for (const auto &e : fs::directory_iterator(d_ + "/Log"))
            if (e.path().extension() == ".dat") logFile_ = e.path().string();
        ASSERT_FALSE(logFile_.empty());
    }
    void TearDown() override {
        server_.reset();
        printer_.reset();
    }
    // The server's standard error, in a folder of the test's own that the
    // server's account writes.
    std::string errFile() const { return runFiles_.path() + "/server.err"; }

    // The synchronisation as the operator, logged in to the central server
    // as user (whose password then comes to this machine's users too).
    int syncAsOperator(std::string *output, const std::string &user = "CLERK") {
        return test::runToEnd(test::kOperatorAccount, {CV_BINARY_DIR "/client/main/cvsync", user},
                              {"CORVANTA_INSTALLATION=" + local_.installationFile()}, "Demo2025", output);
    }

    // One request on a connection of its own; the reply, waited for with
    // the generous bound ("" when none came).
    std::string ask(const std::string &user, const std::string &request) {
        test::WireClient c;
        c.timeoutMs = test::kGenerousWaitMs;
        if (!c.connect(local_.serverPort)) return "<no connection: " + c.refusal + ">";
        return c.request(user, request);
    }

    // The operator puts, in the place of Format/NAME, a link to target
    // (made beside it and renamed over it), or a named pipe when target is
    // empty; "ok" or why not.
    std::string operatorPuts(const std::string &name, const std::string &target) {
        const std::string path = d_ + "/Format/" + name, beside = path + ".new";
        return test::asAccount(test::kOperatorAccount, [&] {
            const bool made = target.empty() ? mkfifo(beside.c_str(), 0660) == 0
                                             : symlink(target.c_str(), beside.c_str()) == 0;
            return made && std::rename(beside.c_str(), path.c_str()) == 0 ? std::string("ok")
                                                                          : std::string(std::strerror(errno));
        });
    }
    // The operator removes Format/NAME and makes a folder of that name.
    std::string operatorPutsAFolder(const std::string &name) {
        const std::string path = d_ + "/Format/" + name;
        return test::asAccount(test::kOperatorAccount, [&] {
            return ::unlink(path.c_str()) == 0 && mkdir(path.c_str(), 0770) == 0 ? std::string("ok")
                                                                                 : std::string(std::strerror(errno));
        });
    }
    std::string operatorWrites(const std::string &name, const std::string &text) {
        const std::string path = d_ + "/Format/" + name, beside = path + ".new";
        return test::asAccount(test::kOperatorAccount, [&] {
            std::ofstream(beside, std::ios::binary) << text;
            return std::rename(beside.c_str(), path.c_str()) == 0 ? std::string("ok")
                                                                  : std::string(std::strerror(errno));
        });
    }

    // The files an operator's link may lead to, only the server's account's.
    struct Target {
        const char *what;
        std::string path;   // empty: a named pipe in the file's place
        bool hard = false;  // a hard link to path, not a symbolic one
    };
    std::vector<Target> targets() const {
        return {{"the users file", d_ + "/Config/paswrd.dat"},
                {"the server's settings", d_ + "/Config/cvprintserver.conf"},
                {"a file of the activity log", logFile_},
                {"a named pipe", ""},
                {"a hard link to the users file", d_ + "/Config/paswrd.dat", true},
                {"a hard link to the server's settings", d_ + "/Config/cvprintserver.conf", true},
                {"a hard link to a file of the activity log", logFile_, true}};
    }
    // What t is, put in the place of Format/NAME: by the operator, or, for
    // a hard link, by root (a host with fs.protected_hardlinks=0 lets the
    // operator make it too, as "Config" lets the group reach its names;
    // this one may not).  "ok" or why not.
    std::string put(const std::string &name, const Target &t) {
        if (!t.hard) return operatorPuts(name, t.path);
        const std::string path = d_ + "/Format/" + name, beside = path + ".new";
        return ::link(t.path.c_str(), beside.c_str()) == 0 && std::rename(beside.c_str(), path.c_str()) == 0
                   ? std::string("ok")
                   : std::string(std::strerror(errno));
    }
    // The beginnings of the server's own files: a stamp written through a
    // link would put its 19 bytes there.  (The server itself appends
    // records to the log and rewrites the workstations file after their
    // first line as it serves.)
    std::vector<std::string> serversFiles() const {
        std::vector<std::string> out;
        for (const std::string &path : {d_ + "/Config/paswrd.dat", d_ + "/Config/cvprintserver.conf", logFile_,
                                        d_ + "/Config/cvprintserver.workstations"})
            out.push_back(bytesOf(path).substr(0, 19));
        return out;
    }
    // The next request that needs the library is served: nothing waits on
    // what the last one met.
    bool served() { return ask("CLERK", "GPT,\"13\"").rfind("\"13\"", 0) == 0; }

    cv::testing::TempDir runFiles_;
    test::DemoSite central_, local_;
    std::string d_, templatePassword_, logFile_;
    std::optional<test::Program> server_, printer_;
};

TEST_F(FormatFolder, AFileReadReadsOnlyTheFormatFileItsBeginChecked) {
    const std::string body = "^XA\r\n^FO10,10^FDfirst^FS\r\n^FO10,40^FDsecond^FS\r\n^XZ\r\n";
    for (const Target &t : targets()) {
        for (const bool afterTheCheck : {false, true}) {
            const std::string what = std::string(t.what) + (afterTheCheck ? ", after the check" : ", before it");
            ASSERT_EQ(operatorWrites("x.fmt", body), "ok") << what;
            if (!afterTheCheck) {
                ASSERT_EQ(put("x.fmt", t), "ok") << what;
                EXPECT_EQ(ask("CLERK", "FRB,\"format\\x.fmt\"").rfind("ERR,\"158\"", 0), 0u) << what;
                EXPECT_TRUE(served()) << what;
                continue;
            }
            const std::string begun = ask("CLERK", "FRB,\"format\\x.fmt\"");
            const std::vector<std::string> fields = wire::splitDataReply(begun, false);
            ASSERT_TRUE(begun.rfind("ERR", 0) != 0 && fields.size() == 2) << what << ": " << begun;
            const std::string block = "FRD,\"" + fields[0] + "\"";
            EXPECT_EQ(ask("CLERK", block).find("first"), std::string::npos) << what;  // "^XA"
            EXPECT_NE(ask("CLERK", block).find("first"), std::string::npos) << what;
            ASSERT_EQ(put("x.fmt", t), "ok") << what;
            const std::string after = ask("CLERK", block);
            EXPECT_EQ(after.rfind("ERR,\"228\"", 0), 0u) << what << ": " << after;
            EXPECT_EQ(ask("CLERK", block).rfind("ERR,\"158\"", 0), 0u) << what << ": the read has ended";
            EXPECT_TRUE(served()) << what;
        }
    }
}

// A format file's stamp: none is read through a link or pipe in its place
// (225); a stamp set replaces the link itself, or the pipe, by a stamp of
// the server's own, and what the link led to is as it was.  A folder in its
// place stays, and the stamp is refused.
TEST_F(FormatFolder, AStampIsNeitherReadNorWrittenThroughALinkOrAPipe) {
    const std::vector<std::string> before = serversFiles();
    const std::string stamp = d_ + "/Format/Poke.dte";
    ASSERT_EQ(operatorWrites("Poke.fmt", "^XA\r\n^XZ\r\n"), "ok");
    for (const Target &t : targets()) {
        ::unlink(stamp.c_str());
        ASSERT_EQ(put("Poke.dte", t), "ok") << t.what;
        const std::string read = ask("CLERK", "GDT,\"Format\",\"Poke\"");
        EXPECT_EQ(read.rfind("ERR,\"225\"", 0), 0u) << t.what << ": " << read;
        EXPECT_TRUE(served()) << t.what;
        // The folder's listing names regular files of one name only.
        const std::string listing = ask("CLERK", "DIR,\"Format\"");
        EXPECT_NE(listing.find("WB1.fmt"), std::string::npos) << t.what << ": " << listing;
        EXPECT_EQ(listing.find("Poke.dte"), std::string::npos) << t.what << ": " << listing;
        // A stamp is renamed over the name: a link, symbolic or hard, or a
        // pipe is replaced itself, never written through.
        EXPECT_EQ(ask("@Admin", "SDT,\"Format\",\"Poke\",\"20261216000000000\""), "ACK") << t.what;
        EXPECT_TRUE(served()) << t.what;
        EXPECT_EQ(serversFiles(), before) << t.what;
        struct stat st;
        ASSERT_EQ(lstat(stamp.c_str(), &st), 0) << t.what;
        ASSERT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << t.what << ": replaced by a stamp of its own";
        EXPECT_EQ(st.st_uid, test::userId("daemon")) << t.what;
        EXPECT_EQ(bytesOf(stamp), "20261216000000000\r\n") << t.what;
    }
    ASSERT_EQ(operatorPutsAFolder("Poke.dte"), "ok");
    EXPECT_EQ(ask("CLERK", "GDT,\"Format\",\"Poke\"").rfind("ERR,\"225\"", 0), 0u);
    EXPECT_EQ(ask("@Admin", "SDT,\"Format\",\"Poke\",\"20261216000000000\"").rfind("ERR,\"223\"", 0), 0u);
    EXPECT_TRUE(fs::is_directory(stamp)) << "left as it is";
    EXPECT_TRUE(served());
}

// Stamps are read and set only where the synchronisation keeps them: a
// table's in "Data", a format file's in "Format", the users file's in
// "Config".  Any other folder or name is refused, whoever asks, and no
// file is made or changed among the server's own.
TEST_F(FormatFolder, StampsAreReadAndSetOnlyWhereTheSynchronisationKeepsThem) {
    const std::vector<std::string> before = serversFiles();
    const std::string logMonth = fs::path(logFile_).stem().string();
    const struct {
        const char *what;
        std::string folder, name;
    } refused[] = {
        {"a log's name", "Log", "zz1"},
        {"a month of the activity log", "Log", logMonth},
        {"the server's settings", "Config", "cvprintserver"},
        {"the workstations file", "Config", "cvprintserver.workstations"},
        {"the ports file", "Config", "Portcfg"},
        {"the client settings", "Config", "CVClient"},
        {"the export folder", "Quenmar", "zz3"},
        {"a table that is not there", "Data", "zz4"},
        {"a file of Data that is no table", "Data", "DnrTyp"},
        {"a format file that is not there", "Format", "NoSuch"},
        {"a folder that is not there", "Elsewhere", "paswrd"},
    };
    for (const auto &c : refused) {
        const std::string args = "\"" + c.folder + "\",\"" + c.name + "\"";
        // The server's own stamp of its ports file is there, and stays.
        const std::string stampFile = d_ + "/" + c.folder + "/" + c.name.substr(0, c.name.find('.')) + ".dte";
        const std::string stampBefore = bytesOf(stampFile);
        const std::string set = ask("@Admin", "SDT," + args + ",\"20261216000000000\"");
        EXPECT_EQ(set.rfind("ERR,\"223\"", 0), 0u) << c.what << ": " << set;
        const std::string read = ask("@Admin", "GDT," + args);
        EXPECT_EQ(read.rfind("ERR,\"224\"", 0), 0u) << c.what << ": " << read;
        EXPECT_EQ(bytesOf(stampFile), stampBefore) << c.what;
    }
    EXPECT_EQ(serversFiles(), before);
    // The synchronisation's own are read and set.
    for (const std::string args : {"\"Data\",\"Facility\"", "\"Format\",\"WB1\"", "\"Config\",\"paswrd\""}) {
        EXPECT_EQ(ask("@Admin", "SDT," + args + ",\"20261216000000000\""), "ACK") << args;
        EXPECT_EQ(ask("CLERK", "GDT," + args), "20261216000000000") << args;
    }
    EXPECT_TRUE(served());
}

// A central "Data" stamp with no table behind it (an older server set one
// for any name) is passed over and named; the synchronisation goes on and
// ends well, and nothing of that name is made here.
TEST_F(FormatFolder, AStrayCentralStampIsPassedOverAndNamed) {
    std::ofstream(central_.dir + "/Data/zz4.dte", std::ios::binary) << "20261216000000000\r\n";
    std::string output;
    EXPECT_EQ(syncAsOperator(&output), 0) << output;
    EXPECT_NE(output.find(toWire(strayStampMessage(u"zz4"))), std::string::npos) << output;
    EXPECT_EQ(output.find("zz4 table"), std::string::npos) << output;
    for (const char *file : {"zz4.dte", "zz4.tbl", "zz4.def"}) EXPECT_FALSE(fs::exists(d_ + "/Data/" + file)) << file;
    EXPECT_TRUE(served());
}

TEST_F(FormatFolder, APrintByFormatFileReadsNoFileOfTheServersAndWaitsOnNoPipe) {
    const std::vector<std::string> before = serversFiles();
    // Labels laid out by the format file "x": a Codabar donation ID set and
    // a wristband, each by a user whose right it is.
    const struct {
        const char *what, *user;
        std::string print, layout;
    } prints[] = {
        {"a Codabar donation ID set", "CLERK", "PCD,\"6\",\"x\",\"1234567\",\"12 34567\"", "SET1.FMT"},
        {"a wristband", "ADMIN", "PWB,\"13\",\"x\",\"SMITH, JOHN|MRN12345\"", "WB1.fmt"},
    };
    std::string output;
    ASSERT_EQ(syncAsOperator(&output, "ADMIN"), 0) << output;
    ASSERT_EQ(ask("ADMIN", test::logInRequest("ADMIN", "Demo2025")), "ACK");
    int jobs = 0;
    for (const auto &p : prints) {
        ASSERT_EQ(operatorWrites("x.fmt", bytesOf(d_ + "/Format/" + p.layout)), "ok") << p.what;
        EXPECT_EQ(ask(p.user, p.print), "ACK") << p.what;
        ++jobs;
        ASSERT_TRUE(test::waitUntil([&] { return local_.jobsPrinted() == jobs; })) << p.what;
        for (const Target &t : targets()) {
            const std::string what = std::string(p.what) + ", " + t.what;
            ASSERT_EQ(put("x.fmt", t), "ok") << what;
            const std::string reply = ask(p.user, p.print);
            EXPECT_EQ(reply.rfind("ERR,\"066\"", 0), 0u) << what << ": " << reply;
            EXPECT_TRUE(served()) << what;
            EXPECT_EQ(serversFiles(), before) << what;
        }
        EXPECT_EQ(ask(p.user, p.print).rfind("ERR,\"066\"", 0), 0u) << p.what;
    }
    // The printer took the labels whose file was a format file, no other.
    EXPECT_EQ(local_.jobsPrinted(), jobs);
}

// An operator renames the stamp this machine's server made for the
// wristband template away and links its name to a file of the server's,
// or puts a pipe there, and changes the template.  The synchronisation
// reads no stamp through either: it counts as none, the template is copied
// anew, and this machine's server puts the stamp in the name's place, a
// file of its own, saying so; what the link led to is as it was.  A folder
// in the stamp's place cannot be replaced: the run names it and goes on.
TEST_F(FormatFolder, TheSynchronisationCopiesAFormatFileAnewPastALinkedStamp) {
    const std::string stamp = d_ + "/Format/WB1.dte", format = d_ + "/Format/WB1.fmt";
    const std::string central = bytesOf(central_.dir + "/Format/WB1.fmt");
    ASSERT_EQ(bytesOf(format), central);
    const std::string replaced = toWire(formatStampReplacedMessage(u"WB1"));
    const std::vector<std::string> before = serversFiles();
    const std::vector<Target> cases = {{"the workstations file", d_ + "/Config/cvprintserver.workstations"},
                                       {"the users file", d_ + "/Config/paswrd.dat"},
                                       {"a named pipe", ""}};
    auto operatorMoves = [&](const std::string &from, const std::string &to) {
        return test::asAccount(test::kOperatorAccount, [&] {
            return std::rename(from.c_str(), to.c_str()) == 0 ? std::string("ok") : std::string(std::strerror(errno));
        });
    };
    for (const Target &t : cases) {
        struct stat st;
        ASSERT_EQ(lstat(stamp.c_str(), &st), 0) << t.what;
        ASSERT_TRUE(S_ISREG(st.st_mode)) << t.what;
        EXPECT_EQ(st.st_uid, test::userId("daemon")) << t.what;
        ASSERT_EQ(operatorMoves(stamp, d_ + "/Format/WB1.away"), "ok") << t.what;
        ASSERT_EQ(operatorPuts("WB1.dte", t.path), "ok") << t.what;
        ASSERT_EQ(operatorWrites("WB1.fmt", "^XA\r\n^FO10,10^FDthe operator's^FS\r\n^XZ\r\n"), "ok") << t.what;
        std::string output;
        EXPECT_EQ(syncAsOperator(&output), 0) << t.what << ": " << output;
        EXPECT_NE(output.find(replaced), std::string::npos) << t.what << ": " << output;
        EXPECT_EQ(bytesOf(format), central) << t.what << ": copied anew";
        EXPECT_EQ(serversFiles(), before) << t.what;
        ASSERT_EQ(lstat(stamp.c_str(), &st), 0) << t.what;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << t.what << ": replaced";
        EXPECT_EQ(st.st_uid, test::userId("daemon")) << t.what;
        EXPECT_TRUE(served()) << t.what;
        // The stamp holds: the next run copies nothing.
        EXPECT_EQ(syncAsOperator(&output), 0) << t.what << ": " << output;
        EXPECT_EQ(output.find("WB1"), std::string::npos) << t.what << ": " << output;
    }
    ASSERT_EQ(operatorPutsAFolder("WB1.dte"), "ok");
    std::string output;
    EXPECT_EQ(syncAsOperator(&output), 0) << output;
    EXPECT_NE(output.find("The stamp of WB1.fmt was not written (ERR(223)"), std::string::npos) << output;
    EXPECT_TRUE(fs::is_directory(stamp));
    EXPECT_EQ(serversFiles(), before);
    ASSERT_EQ(test::asAccount(test::kOperatorAccount,
                              [&] { return ::rmdir(stamp.c_str()) == 0 ? std::string("ok") : std::string("kept"); }),
              "ok");
    EXPECT_EQ(syncAsOperator(&output), 0) << output;
    struct stat st;
    ASSERT_EQ(lstat(stamp.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, test::userId("daemon"));
}

// The central wristband template rewritten in place with a NUL at byte 142
// (or its lines ended by LF alone, or grown past 4 MiB): the central server
// refuses to hand it out, and the synchronisation names the file and why,
// ends with 1, and leaves this machine's copy and its stamp as they were,
// where it once copied 142 bytes, stamped them as equal and ended with 0.
// A template the blocks carry is copied byte for byte, a last line without
// its line end and empty lines at the end included, and stamped.
TEST_F(FormatFolder, TheSynchronisationCopiesAFormatFileWholeOrNamesIt) {
    const std::string centralFile = central_.dir + "/Format/WB1.fmt";
    const std::string format = d_ + "/Format/WB1.fmt", stamp = d_ + "/Format/WB1.dte";
    const std::string original = bytesOf(centralFile);
    ASSERT_EQ(bytesOf(format), original);
    ASSERT_GT(original.size(), 200u);
    std::string withNul = original;
    withNul[142] = '\0';
    std::string large;
    while (large.size() <= kMaxFormatFileBytes) large += "~RX4~RY8~CH3~CW2{ID %1}\r\n";
    const std::string notCarried = "ERR(231) FR file holds NUL, ETX or lone CR/LF";
    const struct {
        const char *what;
        std::string text;
        std::string error;  // "" when copied
    } cases[] = {
        {"no line end after the last line", "^XA\r\n^FO10,10^FDcentral^FS\r\n^XZ", ""},
        {"a NUL at byte 142", withNul, notCarried},
        {"lines ended by LF alone", "^XA\n^FO10,10^FDcentral^FS\n^XZ\n", notCarried},
        {"larger than 4 MiB", large, "ERR(230) FR file larger than 4 MiB"},
        {"empty lines at the end", "^XA\r\n^XZ\r\n\r\n\r\n", ""},
        // Lines in the words of the server's answers to a block's request.
        {"a line as the end of the file reads", "^XA\r\nERR,\"155\",\"FR end of file\"\r\n^FO10,10^FDx^FS\r\n^XZ\r\n", ""},
        {"lines as the server's refusals read",
         "ERR,\"824\",\"User not logged in\"\r\nERR,\"231\",\"FR file holds NUL, ETX or lone CR/LF\"\r\nERROR\r\n"
         "ERR,\"155\",\"FR end of file\"",
         ""},
        {"the template as it was", original, ""},
    };
    // Each text a change the stamps tell: its own time, seconds apart.
    time_t changed = std::time(nullptr) - 3600;
    for (const auto &c : cases) {
        {
            std::ofstream rewrite(centralFile, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
            rewrite << c.text;
        }
        changed += 10;
        const struct timeval times[2] = {{changed, 0}, {changed, 0}};
        ASSERT_EQ(utimes(centralFile.c_str(), times), 0) << c.what;
        const std::string before = bytesOf(format), stampBefore = bytesOf(stamp);
        std::string output;
        const int status = syncAsOperator(&output);
        if (c.error.empty()) {
            EXPECT_EQ(status, 0) << c.what << ": " << output;
            EXPECT_TRUE(bytesOf(format) == c.text) << c.what << ": " << bytesOf(format).size() << " bytes of "
                                                  << c.text.size();
            EXPECT_NE(bytesOf(stamp), stampBefore) << c.what << ": stamped";
        } else {
            EXPECT_EQ(status, 1) << c.what << ": " << output;
            EXPECT_NE(output.find("for the WB1.fmt file"), std::string::npos) << c.what << ": " << output;
            EXPECT_NE(output.find(c.error), std::string::npos) << c.what << ": " << output;
            // What mends it, where: another run does not.
            EXPECT_NE(output.find("does not help: at the central site"), std::string::npos) << c.what << ": " << output;
            EXPECT_EQ(output.find("rerun"), std::string::npos) << c.what << ": " << output;
            EXPECT_EQ(bytesOf(format), before) << c.what << ": nothing copied";
            EXPECT_EQ(bytesOf(stamp), stampBefore) << c.what << ": nothing stamped";
        }
    }
}

// Names in either Format folder that no request to a print server can
// carry: one operator's stray file "x",">MORE" in this workstation's, a
// central format file "a","b.fmt" (a double quote, a comma and a double
// quote: no plain field carries it), "a\b.fmt" and "tab<TAB>here.fmt" and
// a text "line<LF>break.txt" (no listing names a backslash or a control
// character), a central format file whose path there is longer than a file
// read serves, and twelve central format files whose long names with
// backslashes are more than one listing names (five named, seven counted).
// Such a name is passed over and named: a central format file in an error
// box that says where it is mended, and cvsync ends with 1; any other file
// in a status line (files of this workstation's, whose listing tells them
// alike; a long path here, which no read of this server's asks for, is
// nobody's concern).  Every other file is synchronized (the central
// wristband template, changed, is copied).  Every other name travels as it
// stands: the central "q".fmt" and "c,d.fmt" are copied byte for byte and
// stamped, and the next run copies nothing.  Where one such name in this
// workstation's folder once ended every run with "ERR(700) Malformed
// request", no format file copied, and a central one was told with
// neither its mend nor its cause; where a name holding "\" or a control
// character, or a long path, was passed over without a word, and cvsync
// ended with 0.
TEST_F(FormatFolder, NoFormatFileNameStopsTheSynchronisation) {
    const std::string centralWb = central_.dir + "/Format/WB1.fmt", original = bytesOf(centralWb);
    std::vector<std::string> twelve;
    for (int i = 10; i < 22; ++i) twelve.push_back("m" + std::to_string(i) + std::string(200, '\\') + ".fmt");
    const std::vector<std::string> namedOfTwelve(twelve.begin(), twelve.begin() + 5);
    const std::u16string tooLong = u"ERR(232) FR file path too long";
    const struct {
        std::vector<std::string> files;
        std::u16string why;           // "": carried
        std::vector<std::string> named;  // of files, as shown
        size_t counted = 0;           // of files, only counted
        bool namedHere = true;        // the workstation's own are named
    } rows[] = {
        {{"x\",\">MORE"}, std::u16string(kNameNotCarried), {"x\",\">MORE"}},
        {{"a\",\"b.fmt"}, std::u16string(kNameNotCarried), {"a\",\"b.fmt"}},
        {{"a\\b.fmt"}, std::u16string(kNameNotListed), {"a\\b.fmt"}},
        {{"tab\there.fmt"}, std::u16string(kNameNotListed), {"tab?here.fmt"}},
        {{"line\nbreak.txt"}, std::u16string(kNameNotListed), {"line?break.txt"}},
        {{std::string(240, 'L') + ".fmt"}, tooLong, {std::string(240, 'L') + ".fmt"}, 0, false},
        {twelve, std::u16string(kNameNotListed), namedOfTwelve, 7},
        {{"q\".fmt"}, u"", {}},
        {{"c,d.fmt"}, u"", {}},
    };
    const auto baseOf = [](const std::string &name) { return fromWire(name.substr(0, name.find('.'))); };
    time_t changed = std::time(nullptr) - 3600;
    int run = 0;
    for (const auto &r : rows) {
        for (const bool atTheCentralSite : {false, true}) {
            const std::string what = r.files.front().substr(0, 40) + (r.files.size() > 1 ? " and others" : "") +
                                     (atTheCentralSite ? " at the central site" : " at the workstation");
            const auto bodyOf = [&](const std::string &name) { return original + "# " + name + "\r\n"; };
            for (const std::string &name : r.files) {
                if (atTheCentralSite) {
                    ASSERT_TRUE(test::putFormatFile(central_.dir + "/Format/" + name, bodyOf(name))) << what;
                } else {
                    ASSERT_EQ(operatorWrites(name, bodyOf(name)), "ok") << what;
                }
            }
            // The wristband template changed at the central site meanwhile.
            const std::string changedTemplate = "^XA\r\n^FO10,10^FDrun " + std::to_string(++run) + "^FS\r\n^XZ\r\n";
            ASSERT_TRUE(test::putFormatFile(centralWb, changedTemplate)) << what;
            changed += 10;
            const struct timeval times[2] = {{changed, 0}, {changed, 0}};
            ASSERT_EQ(utimes(centralWb.c_str(), times), 0) << what;

            // What the run says of them: a central format file in its box,
            // any other file in a status line.
            std::vector<std::string> named;
            bool boxed = false;
            if (atTheCentralSite || r.namedHere) {
                for (const std::string &name : r.named) {
                    const bool box = atTheCentralSite && name.ends_with(".fmt");
                    boxed = boxed || box;
                    named.push_back(toWire(box ? formatSyncFailedMessage(baseOf(name), r.why)
                                               : passedOverNamesMessage({fromWire(name)}, atTheCentralSite, r.why)));
                }
                if (r.counted > 0) {
                    named.push_back(toWire(unnamedFilesMessage(r.counted, atTheCentralSite)));
                    boxed = boxed || atTheCentralSite;
                }
            }
            const int status = boxed ? 1 : 0;
            std::string output;
            EXPECT_EQ(syncAsOperator(&output), status) << what << ": " << output;
            EXPECT_EQ(output.find("ERR(700)"), std::string::npos) << what << ": " << output;
            EXPECT_EQ(bytesOf(d_ + "/Format/WB1.fmt"), changedTemplate) << what << ": " << output;
            for (const std::string &line : named)
                EXPECT_NE(output.find(line), std::string::npos) << what << ": " << output;
            for (const std::string &name : r.files) {
                const std::string here = d_ + "/Format/" + name;
                if (!atTheCentralSite) {
                    EXPECT_EQ(bytesOf(here), bodyOf(name)) << what << ": left as it is";
                } else if (r.why.empty()) {
                    EXPECT_EQ(bytesOf(here), bodyOf(name)) << what << ": copied";
                    EXPECT_TRUE(fs::exists(d_ + "/Format/" + toWire(baseOf(name)) + ".dte")) << what << ": stamped";
                } else {
                    EXPECT_FALSE(fs::exists(here)) << what;
                }
            }
            // Nothing changed since: the next run copies nothing, and names
            // what it passes over again.
            EXPECT_EQ(syncAsOperator(&output), status) << what << ": " << output;
            EXPECT_EQ(output.find(".fmt file."), std::string::npos) << what << ": " << output;
            for (const std::string &line : named)
                EXPECT_NE(output.find(line), std::string::npos) << what << ": " << output;
            for (const std::string &name : r.files)
                for (const std::string &file : {central_.dir + "/Format/" + name, d_ + "/Format/" + name,
                                                d_ + "/Format/" + toWire(baseOf(name)) + ".dte"})
                    fs::remove(file);
        }
    }
}

// A Format folder of any size is listed, page after page: the central site
// keeps 1,000 format files (wristband templates), and the second operator
// of this workstation left 300 files of its own in this machine's "Format"
// (322 entries once stopped every synchronisation at the listing, 702).
// The operator's synchronisation copies every central file byte for byte
// and stamps it, and the client's list of templates offers them all.  A
// client that asks for a listing in one reply (an older one) gets its first
// page: names of the folder, in listing order, as many as one reply holds.
TEST_F(FormatFolder, AFolderOfAThousandFormatFilesIsListedAndSynchronised) {
    const std::string body = bytesOf(central_.dir + "/Format/WB1.fmt");
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Band%04d", i);
        names.push_back(name);
        ASSERT_TRUE(test::putFormatFile(central_.dir + "/Format/" + name + ".fmt", body + "# " + name + "\r\n"));
    }
    ASSERT_EQ(test::asAccount(test::kSecondOperatorAccount,
                              [&] {
                                  for (int i = 0; i < 300; ++i)
                                      if (!(std::ofstream(d_ + "/Format/left by bin " + std::to_string(i) + ".txt")
                                            << "notes\r\n"))
                                          return std::string("not written");
                                  return std::string("ok");
                              }),
              "ok");
    std::string output;
    ASSERT_EQ(syncAsOperator(&output), 0) << output.substr(0, 4000);
    std::set<std::u16string> offered;
    for (const frame::FormatFile &f : frame::templateFormatFiles(fromWire(d_))) offered.insert(f.name);
    for (const std::string &name : names) {
        ASSERT_EQ(bytesOf(d_ + "/Format/" + name + ".fmt"), bytesOf(central_.dir + "/Format/" + name + ".fmt")) << name;
        EXPECT_TRUE(fs::exists(d_ + "/Format/" + name + ".dte")) << name;
        EXPECT_TRUE(offered.count(fromWire(name))) << name;
    }
    // Nothing changed since: the next run copies nothing.
    ASSERT_EQ(syncAsOperator(&output), 0) << output.substr(0, 4000);
    EXPECT_EQ(output.find("Synchronizing the Band"), std::string::npos) << output.substr(0, 4000);

    const std::string oneReply = ask("CLERK", "DIR,\"Format\"");
    ASSERT_EQ(oneReply.rfind("\"", 0), 0u) << oneReply.substr(0, 200);
    EXPECT_LE(oneReply.size(), wire::kMaxReplyText);
    const std::vector<std::string> firstPage = wire::parseRecordReply(oneReply, 1);
    EXPECT_GT(firstPage.size(), 100u);
    EXPECT_LT(firstPage.size(), 2000u);
    for (size_t i = 0; i < firstPage.size(); ++i) {
        EXPECT_TRUE(fs::exists(d_ + "/Format/" + firstPage[i])) << firstPage[i];
        if (i > 0) {
            EXPECT_LT(strcasecmp(firstPage[i - 1].c_str(), firstPage[i].c_str()), 0) << firstPage[i];
        }
    }
}

// A stamp this machine's server wrote before its stamps were its group's
// (mode 0600: every stamp an older version wrote under the umask 077) is
// an older stamp: the synchronisation copies its file anew and says why
// (where it once said nothing), and the server replaces the stamp by one
// its group reads, with no word of a link or a pipe in its place; the next
// run copies nothing.
TEST_F(FormatFolder, AnOlderStampOfTheServersIsReplacedAsOne) {
    const std::string stamp = d_ + "/Format/WB1.dte";
    ASSERT_EQ(chmod(stamp.c_str(), 0600), 0);
    std::string output;
    EXPECT_EQ(syncAsOperator(&output), 0) << output;
    EXPECT_EQ(output.find(toWire(formatStampReplacedMessage(u"WB1"))), std::string::npos) << output;
    EXPECT_EQ(output.find("a link, a pipe"), std::string::npos) << output;
    EXPECT_NE(output.find("Synchronizing the WB1.fmt file."), std::string::npos) << output;
    EXPECT_NE(output.find(toWire(formatOlderStampReplacedMessage(u"WB1"))), std::string::npos) << output;
    struct stat st;
    ASSERT_EQ(lstat(stamp.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, test::userId("daemon"));
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(syncAsOperator(&output), 0) << output;
    EXPECT_EQ(output.find("WB1"), std::string::npos) << output;
}

// A print by a format file that no read hands out whole answers the cause
// the read (FRB) answers: 230 for a file larger than 4 MiB (a sparse file
// of 3 GB an operator made), 231 for one holding a NUL.
// A print reads the format file itself: it refuses only what it cannot
// print (larger than 4 MiB, a NUL that would end a line's text), while the
// synchronisation's file read refuses also the LF line ends it cannot
// carry, and the print by such a file goes through.
TEST_F(FormatFolder, APrintByAFormatFileRefusedWholeSaysWhy) {
    std::string output;
    ASSERT_EQ(syncAsOperator(&output, "ADMIN"), 0) << output;
    ASSERT_EQ(ask("ADMIN", test::logInRequest("ADMIN", "Demo2025")), "ACK");
    const std::string crLf = bytesOf(d_ + "/Format/WB1.fmt");
    ASSERT_GT(crLf.size(), 20u);
    ASSERT_NE(crLf.find("\r\n"), std::string::npos);
    std::string withNul = crLf, lfEnds;
    withNul[20] = '\0';
    for (char ch : crLf)
        if (ch != '\r') lfEnds += ch;
    const struct {
        const char *what;
        std::string text;
        int64_t sparse;
        std::string read, print;
    } cases[] = {
        {"a sparse file of 3 GB", "", 3LL << 30, "ERR,\"230\"", "ERR,\"230\""},
        {"a NUL in a line", withNul, 0, "ERR,\"231\"", "ERR,\"231\""},
        {"LF line ends", lfEnds, 0, "ERR,\"231\"", "ACK"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(test::asAccount(test::kOperatorAccount,
                                  [&] {
                                      return test::putFormatFile(d_ + "/Format/x.fmt", c.text, c.sparse)
                                                 ? std::string("ok")
                                                 : std::string("not written");
                                  }),
                  "ok")
            << c.what;
        const std::string read = ask("ADMIN", "FRB,\"format\\x.fmt\"");
        EXPECT_EQ(read.rfind(c.read, 0), 0u) << c.what << ": " << read;
        const std::string print = ask("ADMIN", "PWB,\"13\",\"x\",\"SMITH, JOHN|MRN12345\"");
        EXPECT_EQ(print.rfind(c.print, 0), 0u) << c.what << ": " << print;
        EXPECT_TRUE(served()) << c.what;
    }
}

}  // namespace
}  // namespace cv::client
