#include "library/storage/file_read.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "common/set_format.h"
#include "library/storage/global_state.h"
#include "library/storage/library_open.h"
#include "library/storage/result_codes.h"
#include "platform/clock.h"
#include "platform/server_conf.h"
#include "testsupport/format_file_bytes.h"
#include "testsupport/pipe_trap.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

const std::string E(1, kEtx);
const std::string Z(1, '\0');

TEST(TextPiece, PiecesOfALine) {
    // n: the characters placed, -1 where the piece meets a byte no piece
    // carries (then no piece and nothing consumed).
    struct Case {
        std::string file;
        int64_t offset;
        int count;
        std::string piece;
        int64_t consumed;
        int n;
    } cases[] = {
        {"AB\r\nC", 0, 10, "AB" + E, 4, 3},  // the line's LF goes with its CR
        {"AB\r\nC", 4, 10, "C", 1, 1},
        {"AB\r\nC", 0, 1, "A", 1, 1},
        {"AB\r\nC", 2, 1, E, 2, 1},
        {"AB\r\nC", 5, 10, "", 0, 0},
        {"AB\r\nC", 99, 10, "", 0, 0},
        {"ABCDEF\r\n", 0, 3, "ABC", 3, 3},
        {"ABC\r\n", 0, 3, "ABC", 3, 3},
        {"\r\n", 0, 5, E, 2, 1},
        {std::string("AB\0CD", 5), 0, 10, "", 0, -1},  // a zero byte is no end of the text
        {std::string("\0AB", 3), 0, 10, "", 0, -1},
        {"AB\nCD\r\n", 0, 10, "", 0, -1},  // an LF alone
        {"AB\r\nC", 3, 10, "", 0, -1},
        {"AB\rCD\r\n", 0, 10, "", 0, -1},  // a CR alone
        {"AB\r", 0, 10, "", 0, -1},
        {"A\x03" "B", 0, 10, "", 0, -1},  // ETX, which the reader takes for a line's end
        {std::string("AB\0CD", 5), 0, 2, "AB", 2, 2},  // not yet met
        // A line in the form of the server's answer: its first byte alone,
        // then the rest, at a line's start or within a long line.
        {"ERR,\"155\",\"FR end of file\"\r\n", 0, 4000, "E", 1, 1},
        {"ERR,\"155\",\"FR end of file\"\r\n", 1, 4000, "RR,\"155\",\"FR end of file\"" + E, 27, 26},
        {"ABERR\r\n", 2, 10, "E", 1, 1},
        {"ERR", 0, 10, "E", 1, 1},
        {"ER\r\n", 0, 10, "ER" + E, 4, 3},
    };
    char tmpl[] = "/tmp/cv_piece_XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    for (const auto &c : cases) {
        ASSERT_EQ(ftruncate(fd, 0), 0);
        ASSERT_EQ(pwrite(fd, c.file.data(), c.file.size(), 0), static_cast<ssize_t>(c.file.size()));
        std::string piece = "junk";
        int64_t consumed = -1;
        int n = readTextPiece(fd, c.offset, c.count, &piece, &consumed);
        EXPECT_EQ(piece, c.piece) << "offset " << c.offset << " count " << c.count;
        EXPECT_EQ(n, c.n) << "offset " << c.offset << " count " << c.count;
        EXPECT_EQ(consumed, c.consumed) << "offset " << c.offset << " count " << c.count;
    }
    close(fd);
    unlink(tmpl);
}

TEST(TextPiece, StaleTestAroundTheClock) {
    struct Case {
        int32_t expiry, now;
        bool stale;
    } cases[] = {
        {1000, 1000, true},   // reached
        {1060, 1000, false},  // just begun
        {1001, 1000, false},
        {1061, 1000, true},   // more than a lifetime ahead: not one of ours
        {999, 1000, true},    // passed
        {30, 86390, false},   // begun at 23:59:30, now 23:59:50
        {30, 60, true},       // begun at 23:59:30, now 00:01:00
        {30, 29, false},
        {30, 31, true},
        {0, 86399, false},    // begun at 23:59:00, now 23:59:59
        {59, 86399, false},
        {0, 0, true},
    };
    for (const auto &c : cases) EXPECT_EQ(frExpired(c.expiry, c.now), c.stale) << c.expiry << " at " << c.now;
}

class FileRead : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cv_fr_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ / "Data");
        fs::create_directories(dir_ / "Format");
        std::ofstream(dir_ / "Data" / "DnrTyp.txt") << "Volunteer=V,2\r\n";
        write("Format/Two.fmt", "AB\r\nC\r\n");
        setTime(12, 0, 0);
        // Each test attaches the maps of its own folder (the file-read map
        // otherwise stays attached across a close).
        globals().gpMemMapFR.reset();
        globals().ghMutexFR.reset();
        ASSERT_EQ(openLibrary(dir_.string(), 0, false), kOk);
    }
    void TearDown() override {
        setServerConf(ServerConf());
        setClockForTesting(nullptr);
        closeLibrary();
        fs::remove_all(dir_);
    }
    void write(const std::string &rel, const std::string &text) {
        std::ofstream(dir_ / rel, std::ios::binary) << text;
    }
    void setTime(int h, int m, int s, int ms = 0) {
        setClockForTesting([=] { return LocalTime{2024, 5, 6, h, m, s, ms, 1}; });
    }
    int32_t begin(const std::string &name, int expect = kOk) {
        int32_t h = 0;
        std::string stamp;
        EXPECT_EQ(frBegin(name, &h, &stamp), expect) << name;
        return h;
    }
    // Every piece until the end, "|" between them, then the final code.
    std::string readAll(int32_t h, int high) {
        std::string out, piece;
        for (int i = 0; i < 100; ++i) {
            int rc = frData(h, high, &piece);
            if (rc != kOk) return out + "#" + std::to_string(rc);
            EXPECT_LE(static_cast<int>(piece.size()), high);
            out += piece + "|";
        }
        return out + "#loop";
    }
    fs::path dir_;
};

TEST_F(FileRead, PiecesWithEtxAtLineEnds) {
    EXPECT_EQ(readAll(begin("Two.fmt"), 10), "AB" + E + "|C" + E + "|#155");
    EXPECT_EQ(readAll(begin("Two.fmt"), 1), "A|B|" + E + "|C|" + E + "|#155");
    EXPECT_EQ(readAll(begin("Two.fmt"), 2), "AB|" + E + "|C" + E + "|#155");
}

TEST_F(FileRead, LastByteOfAFileWithoutFinalLineBreakIsRead) {
    write("Format/NoEnd.fmt", "AB\r\nC");
    EXPECT_EQ(readAll(begin("NoEnd.fmt"), 10), "AB" + E + "|C|#155");
    write("Format/One.fmt", "X");
    EXPECT_EQ(readAll(begin("One.fmt"), 10), "X|#155");
    write("Format/Empty.fmt", "");
    EXPECT_EQ(readAll(begin("Empty.fmt"), 10), "#155");
}

TEST_F(FileRead, EndFreesTheSlotAndFinishToo) {
    int32_t h = begin("Two.fmt");
    readAll(h, 10);
    std::string piece;
    EXPECT_EQ(frData(h, 10, &piece), kFrFileNotFound);
    h = begin("Two.fmt");
    EXPECT_EQ(frFinish(h), kOk);
    EXPECT_EQ(frData(h, 10, &piece), kFrFileNotFound);
    EXPECT_EQ(frFinish(h), kOk);
    EXPECT_EQ(frData(123456, 10, &piece), kFrFileNotFound);
}

TEST_F(FileRead, BeginGivesTheFilesTimeInUtc) {
    struct timeval tv[2] = {{1700000000, 0}, {1700000000, 0}};  // 2023-11-14 22:13:20 UTC
    ASSERT_EQ(utimes((dir_ / "Format" / "Two.fmt").c_str(), tv), 0);
    int32_t h = 0;
    std::string stamp;
    ASSERT_EQ(frBegin("Two.fmt", &h, &stamp), kOk);
    EXPECT_EQ(stamp, "20231114221320");
    EXPECT_EQ(h, 12 * 3600000);  // milliseconds of the day at begin
}

// The name is a plain name of a file directly in "Format": a folder part,
// which a link put in a folder's place could lead anywhere between the
// check and the open, is refused whatever it names.
TEST_F(FileRead, OnlyPlainNamesOfTheFormatFolderAreRead) {
    write("Data/Secret.txt", "x\r\n");
    write("Format/Ok.fmt", "ok\r\n");
    fs::create_directory(dir_ / "Format" / "Sub");
    write("Format/Sub/In.fmt", "in\r\n");
    fs::create_directory_symlink(dir_ / "Data", dir_ / "Format" / "Link");
    const std::string home = dir_.string();
    const std::string refused[] = {
        "Data/DnrTyp.txt",
        "Format/Ok.fmt",
        "format\\ok.FMT",
        "Format/../Data/DnrTyp.txt",
        "Format\\..\\Data\\Secret.txt",
        home + "/Format/Ok.fmt",
        home + "/Data/Secret.txt",
        "/etc/passwd",
        "../../../../etc/passwd",
        "..",
        ".",
        "a/b",
        "Sub/In.fmt",
        "Sub\\In.fmt",
        "Link/Secret.txt",
        "Link",
        "Sub",
        "Format",
        "Missing.fmt",
        "",
        std::string(300, 'a'),
    };
    for (const auto &name : refused) {
        int32_t h = 77;
        std::string stamp;
        EXPECT_EQ(frBegin(name, &h, &stamp), kFrFileNotFound) << name;
    }
    EXPECT_EQ(readAll(begin("Ok.fmt"), 10), "ok" + E + "|#155");
    EXPECT_EQ(readAll(begin("ok.FMT"), 10), "ok" + E + "|#155");
}

// Every byte of a file is served, or the read is refused with a code that
// says why, never ended short as though the file ended there.  What the
// pieces give back is joined as the reader joins them (ETX: CR LF).
TEST_F(FileRead, AFileIsServedWholeOrRefused) {
    const std::string fourMiB = [] {
        std::string t;
        while (t.size() < kMaxFormatFileBytes) t += "~RX4~RY2~CH4~CW2.5{%0}\r\n";
        t.resize(kMaxFormatFileBytes - 2);
        return t + "\r\n";
    }();
    const struct Case {
        const char *what;
        std::string text;  // the file's bytes; "" with sparse: a sparse file of that many bytes
        int64_t sparse;
        int beginCode;
    } cases[] = {
        {"lines ended by CR LF", "^XA\r\n^FDWB1^FS\r\n\r\n^XZ\r\n", 0, kOk},
        {"a last line without its line end", "^XA\r\n^XZ", 0, kOk},
        {"empty lines at the end", "^XA\r\n\r\n\r\n", 0, kOk},
        {"Windows-1252 and control bytes", "caf\xe9 \x81\x7f\t\x01\r\n", 0, kOk},
        {"lines in the form of the server's answers",
         "ERR,\"155\",\"FR end of file\"\r\nERR,\"824\",\"User not logged in\"\r\nERR", 0, kOk},
        {"exactly 4 MiB", fourMiB, 0, kOk},
        {"4 MiB and a byte", fourMiB + "x", 0, kFrTooLarge},
        {"a sparse file of 3 GB", "", 3LL << 30, kFrTooLarge},
        {"a NUL in the middle", "# Patient\r\n~FB" + Z + "~PN1\r\n", 0, kFrUncarriedByte},
        {"a NUL first", Z + "# Patient\r\n", 0, kFrUncarriedByte},
        {"a NUL last", "~FE\r\n" + Z, 0, kFrUncarriedByte},
        {"lines ended by LF alone", "^XA\n^XZ\n", 0, kFrUncarriedByte},
        {"a CR alone", "^XA\r^XZ\r\n", 0, kFrUncarriedByte},
        {"a CR at the end", "^XA\r\n^XZ\r", 0, kFrUncarriedByte},
        {"an ETX", "^XA\x03^XZ\r\n", 0, kFrUncarriedByte},
    };
    const std::string path = (dir_ / "Format" / "WB1.fmt").string();
    for (const Case &c : cases) {
        ASSERT_TRUE(test::putFormatFile(path, c.text, c.sparse)) << c.what;
        int32_t h = 0;
        std::string stamp;
        ASSERT_EQ(frBegin("WB1.fmt", &h, &stamp), c.beginCode) << c.what;
        if (c.beginCode != kOk) continue;
        std::string served, piece;
        int rc = kOk;
        for (size_t pieces = 0; rc == kOk && pieces <= c.text.size(); ++pieces) {
            rc = frData(h, 4000, &piece);
            if (rc != kOk) break;
            ASSERT_LE(piece.size(), 4000u) << c.what;
            if (!piece.empty() && piece.back() == kEtx) piece.replace(piece.size() - 1, 1, "\r\n");
            served += piece;
        }
        EXPECT_EQ(rc, kFrEndOfFile) << c.what;
        EXPECT_TRUE(served == c.text) << c.what << ": " << served.size() << " bytes served of " << c.text.size();
    }
}

// A file rewritten in place after its begin (the same file, still the one
// checked) is judged again at each piece: a byte no piece carries, or a
// size past the bound, ends the read with its code, not with 155.
TEST_F(FileRead, AFileRewrittenInPlaceIsJudgedAtEachPiece) {
    const struct {
        const char *what;
        std::string now;
        std::string rest;
    } cases[] = {
        {"a NUL written into the next line", "AB\r\nC" + Z + "D\r\n", "#231"},
        {"grown past 4 MiB", std::string(kMaxFormatFileBytes + 1, 'x'), "#230"},
        {"rewritten whole", "AB\r\nCD\r\n", "CD" + E + "|#155"},
    };
    const std::string name = (dir_ / "Format" / "x.fmt").string();
    for (const auto &c : cases) {
        write("Format/x.fmt", "AB\r\nsecond line\r\n");
        const int32_t h = begin("x.fmt");
        std::string piece;
        ASSERT_EQ(frData(h, 10, &piece), kOk) << c.what;
        ASSERT_EQ(piece, "AB" + E) << c.what;
        std::ofstream(name, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc) << c.now;
        EXPECT_EQ(readAll(h, 100), c.rest) << c.what;
        EXPECT_EQ(frData(h, 10, &piece), kFrFileNotFound) << c.what << ": the read has ended";
    }
}

// A file there whose path does not fit a slot is refused as such (not as
// a file not found, which a reader passes over as gone); a name that is
// not there is not found, however long its path.
TEST_F(FileRead, ANameThatWouldNotFitItsSlotIsRefused) {
    // A data folder so deep that its format files' full names do not fit
    // the 256 characters of a slot.
    fs::path deep = dir_;
    for (int i = 0; i < 5; ++i) deep /= std::string(45, 'd');
    fs::create_directories(deep / "Data");
    fs::create_directories(deep / "Format");
    std::ofstream(deep / "Data" / "DnrTyp.txt") << "V=V,1\r\n";
    std::ofstream(deep / "Format" / "Deep.fmt") << "inside\r\n";
    closeLibrary();
    ASSERT_EQ(openLibrary(deep.string(), 0, false), kOk);
    ASSERT_GT((deep / "Format" / "Deep.fmt").string().size(), 256u);
    // A file of the same relative name below the working folder must never
    // be what is read.
    fs::path cwd = fs::current_path();
    fs::current_path(dir_);
    write("Format/Deep.fmt", "outside\r\n");
    int32_t h = 0;
    std::string stamp;
    EXPECT_EQ(frBegin("Deep.fmt", &h, &stamp), kFrPathTooLong);
    EXPECT_EQ(frBegin("Gone.fmt", &h, &stamp), kFrFileNotFound);
    fs::current_path(cwd);
}

TEST_F(FileRead, FullIndexAndStaleSlotsReused) {
    std::vector<int32_t> handles;
    for (int i = 0; i < kFrSlots; ++i) handles.push_back(begin("Two.fmt"));
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(std::unique(handles.begin(), handles.end()), handles.end()) << "handles not unique";
    int32_t h = 0;
    std::string stamp, piece;
    EXPECT_EQ(frBegin("Two.fmt", &h, &stamp), kFrIndexFull);
    EXPECT_EQ(h, -1);

    setTime(12, 0, 30);
    EXPECT_EQ(frData(handles[0], 10, &piece), kOk);  // renews its expiry to 12:01:30
    setTime(12, 1, 1);
    EXPECT_EQ(frData(handles[1], 10, &piece), kFrTimedOut);
    EXPECT_EQ(frData(handles[0], 10, &piece), kOk);
    // The next begin frees every stale slot and takes one.
    EXPECT_EQ(frBegin("Two.fmt", &h, &stamp), kOk);
    EXPECT_EQ(frData(handles[1], 10, &piece), kFrFileNotFound);
    EXPECT_EQ(frData(handles[0], 10, &piece), kFrEndOfFile);
}

// When every slot is taken, a begin closes the read idle longest, if it has
// been idle long enough (FileReadReclaimSeconds, 5 s unless set), and its
// owner is told so once at its next piece.  Here half the reads began at
// 12:00:00, the other half at 12:00:01, when the first read also asked for
// a piece: of the reads idle longest, the first in slot order goes.
TEST_F(FileRead, AFullTableClosesTheReadIdleLongest) {
    struct Case {
        const char *setting;  // FileReadReclaimSeconds; "" = not set
        int second;           // of 12:00 at the new begin
        int closed;           // the read whose slot it takes; -1: none, 157
    } cases[] = {
        {"", 4, -1},  // idle 4 s at most: every read is in use
        {"", 5, 1},   {"", 30, 1},
        {"0", 1, 1},  // any read may go; the ones begun first have waited longest
        {"10", 9, -1}, {"10", 10, 1},
    };
    std::string piece;
    for (const Case &c : cases) {
        const std::string what = std::string("setting \"") + c.setting + "\" at 12:00:" + std::to_string(c.second);
        ServerConf conf;
        if (*c.setting) conf.set("FileReadReclaimSeconds", c.setting);
        setServerConf(conf);
        std::vector<int32_t> handles;
        setTime(12, 0, 0);
        for (int i = 0; i < kFrSlots; ++i) {
            if (i == kFrSlots / 2) setTime(12, 0, 1);
            handles.push_back(begin("Two.fmt"));
        }
        ASSERT_EQ(frData(handles[0], 10, &piece), kOk) << what;
        setTime(12, 0, c.second);
        int32_t h = 0;
        std::string stamp;
        if (c.closed < 0) {
            EXPECT_EQ(frBegin("Two.fmt", &h, &stamp), kFrIndexFull) << what;
        } else {
            ASSERT_EQ(frBegin("Two.fmt", &h, &stamp), kOk) << what;
            EXPECT_EQ(readAll(h, 10), "AB" + E + "|C" + E + "|#155") << what;
            const int32_t closed = handles[static_cast<size_t>(c.closed)];
            EXPECT_EQ(frData(closed, 10, &piece), kFrReadClosed) << what;
            EXPECT_STREQ(errorText(kFrReadClosed), "FR read closed to make room for another");
            EXPECT_EQ(frData(closed, 10, &piece), kFrFileNotFound) << what << ": told once";
            // Every other read goes on where it was.
            EXPECT_EQ(frData(handles[0], 10, &piece), kOk) << what;
            EXPECT_EQ(piece, "C" + E) << what;
            for (size_t i = 1; i < handles.size(); ++i)
                if (handles[i] != closed) {
                    ASSERT_EQ(frData(handles[i], 10, &piece), kOk) << what << ": read " << i;
                }
        }
        for (int32_t r : handles) EXPECT_EQ(frFinish(r), kOk);
    }
}

// A read closed to make room and then finished by its owner is forgotten;
// its handle is given to no new read while its owner has not been told.
TEST_F(FileRead, AClosedReadIsForgottenOnceFinished) {
    std::vector<int32_t> handles;
    for (int i = 0; i < kFrSlots; ++i) handles.push_back(begin("Two.fmt"));
    setTime(12, 0, 10);
    const int32_t first = begin("Two.fmt"), second = begin("Two.fmt");
    EXPECT_EQ(std::count(handles.begin(), handles.end(), first), 0) << "a closed read's handle given again";
    EXPECT_EQ(std::count(handles.begin(), handles.end(), second), 0);
    std::string piece;
    EXPECT_EQ(frFinish(handles[0]), kOk);
    EXPECT_EQ(frData(handles[0], 10, &piece), kFrFileNotFound);
    EXPECT_EQ(frData(handles[1], 10, &piece), kFrReadClosed);
    EXPECT_EQ(frData(handles[2], 10, &piece), kOk);
    EXPECT_EQ(readAll(first, 10), "AB" + E + "|C" + E + "|#155");
}

TEST_F(FileRead, ExpiryAcrossMidnight) {
    setTime(23, 59, 30);
    int32_t h = begin("Two.fmt");
    std::string piece;
    setTime(23, 59, 50);
    EXPECT_EQ(frData(h, 10, &piece), kOk);  // renewed to 00:00:50
    setTime(0, 0, 40);
    EXPECT_EQ(frData(h, 10, &piece), kOk);
    setTime(23, 59, 30);
    h = begin("Two.fmt");
    setTime(0, 1, 0);
    EXPECT_EQ(frData(h, 10, &piece), kFrTimedOut);
}

TEST_F(FileRead, DeletedFileIsNotFound) {
    write("Format/Gone.fmt", "x\r\n");
    int32_t h = begin("Gone.fmt");
    fs::remove(dir_ / "Format" / "Gone.fmt");
    std::string piece;
    EXPECT_EQ(frData(h, 10, &piece), kFrFileNotFound);
}

// Reads a file in two processes that each open the library on the same
// folder: the slot one begins, the other continues.
TEST_F(FileRead, TwoProcessesShareTheReads) {
    write("Format/Shared.fmt", "first\r\nsecond\r\nthird");
    closeLibrary();
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child attaches on its own: drop what the fork carried over.
        globals().gpMemMapFR.reset();
        globals().ghMutexFR.reset();
        globals().gpMemMapFile.reset();
        globals().ghMutexUserID.reset();
        int ok = openLibrary(dir_.string(), 0, false) == kOk;
        int32_t h = 0;
        std::string stamp, piece;
        ok = ok && frBegin("Shared.fmt", &h, &stamp) == kOk;
        ok = ok && frData(h, 100, &piece) == kOk && piece == "first" + E;
        if (!ok) h = -1;
        (void)!::write(toParent[1], &h, sizeof h);
        char c;
        (void)!::read(toChild[0], &c, 1);  // stay attached until the parent is done
        _exit(0);
    }
    int32_t h = 0;
    ASSERT_EQ(::read(toParent[0], &h, sizeof h), static_cast<ssize_t>(sizeof h));
    ASSERT_NE(h, -1) << "child could not begin the read";
    globals().gpMemMapFR.reset();
    globals().ghMutexFR.reset();
    ASSERT_EQ(openLibrary(dir_.string(), 0, false), kOk);
    EXPECT_EQ(readAll(h, 100), "second" + E + "|third|#155");
    char c = 'x';
    ASSERT_EQ(::write(toChild[1], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

// The operators' group may change the format folder at any moment: a piece
// is read only from the file the begin checked.  Whatever is put in its
// place between the begin and a piece (a link to a file of the server's,
// a pipe, another file, a folder) ends the read with not a byte of it; a
// file rewritten in place is still the file checked.  A begin on anything
// but a regular file is refused, and nothing is waited on.
TEST_F(FileRead, APieceIsReadOnlyFromTheFileTheBeginChecked) {
    write("Data/Secret.txt", "verifier-of-ADMIN\r\n");
    const std::string format = (dir_ / "Format").string(), name = format + "/x.fmt";
    const std::string secret = (dir_ / "Data" / "Secret.txt").string();
    fs::permissions(format, fs::perms(02770));  // the operators' group's
    // Made beside the name, then renamed over it, as an operator would.
    auto renamedOver = [&](const std::function<bool(const std::string &)> &make) {
        return [&, make] {
            const std::string beside = format + "/beside";
            fs::remove_all(beside);
            return make(beside) && std::rename(beside.c_str(), name.c_str()) == 0;
        };
    };
    const struct Case {
        const char *what;
        std::function<bool()> swap;  // null: a pipe put in the file's place
        std::string rest;            // the pieces after the swap
    } cases[] = {
        {"a link to a file of the server's",
         renamedOver([&](const std::string &p) { return symlink(secret.c_str(), p.c_str()) == 0; }), "#228"},
        {"a hard link to a file of the server's",
         renamedOver([&](const std::string &p) { return link(secret.c_str(), p.c_str()) == 0; }), "#228"},
        {"a named pipe", nullptr, "#228"},
        {"another regular file", renamedOver([](const std::string &p) {
             return bool(std::ofstream(p) << "AB\r\nverifier-of-ADMIN\r\n");
         }),
         "#228"},
        {"a folder", [&] { return fs::remove(name) && fs::create_directory(name); }, "#228"},
        {"the same file rewritten in place",
         [&] { return bool(std::ofstream(name, std::ios::trunc) << "AB\r\nCD\r\n"); }, "CD" + E + "|#155"},
    };
    for (const Case &c : cases) {
        fs::remove_all(name);
        write("Format/x.fmt", "AB\r\nsecond line\r\n");
        const int32_t h = begin("x.fmt");
        std::string piece;
        ASSERT_EQ(frData(h, 10, &piece), kOk) << c.what;
        ASSERT_EQ(piece, "AB" + E) << c.what;
        std::optional<test::PipeTrap> trap;
        if (c.swap) {
            ASSERT_TRUE(c.swap()) << c.what;
        } else {
            ASSERT_TRUE(fs::remove(name)) << c.what;
            trap.emplace(name);
            ASSERT_TRUE(trap->made()) << c.what;
        }
        std::string rest;
        auto readRest = [&] { rest = readAll(h, 100); };
        if (trap) {
            EXPECT_TRUE(trap->returns(readRest)) << c.what << ": waited on the pipe";
        } else {
            readRest();
        }
        EXPECT_EQ(rest, c.rest) << c.what;
        EXPECT_EQ(rest.find("verifier"), std::string::npos) << c.what;
        // The read has ended: its handle is no more.
        EXPECT_EQ(frData(h, 10, &piece), kFrFileNotFound) << c.what;
    }

    // Refused at the begin, at once.
    const struct {
        const char *what;
        std::function<bool()> put;  // null: a pipe
    } refused[] = {
        {"a link to a file of the server's", [&] { return symlink(secret.c_str(), name.c_str()) == 0; }},
        {"a link to a format file", [&] { return symlink((format + "/Two.fmt").c_str(), name.c_str()) == 0; }},
        {"a hard link to a file of the server's", [&] { return link(secret.c_str(), name.c_str()) == 0; }},
        {"a hard link to a format file", [&] { return link((format + "/Two.fmt").c_str(), name.c_str()) == 0; }},
        {"a named pipe", nullptr},
        {"a socket", [&] { return test::makeSocket(name); }},
        {"a folder", [&] { return fs::create_directory(name); }},
    };
    for (const auto &c : refused) {
        fs::remove_all(name);
        std::optional<test::PipeTrap> trap;
        if (c.put) {
            ASSERT_TRUE(c.put()) << c.what;
        } else {
            trap.emplace(name);
            ASSERT_TRUE(trap->made()) << c.what;
        }
        int rc = -1;
        auto beginIt = [&] {
            int32_t h = 0;
            std::string stamp;
            rc = frBegin("x.fmt", &h, &stamp);
        };
        if (trap) {
            EXPECT_TRUE(trap->returns(beginIt)) << c.what << ": waited on the pipe";
        } else {
            beginIt();
        }
        EXPECT_EQ(rc, kFrFileNotFound) << c.what;
    }
}

// A file made after the checked one was removed may get its inode back: a
// removal and a new file under the name, or two saves by rename (the
// second save's new file takes the inode the first one freed).  It is
// another file all the same: the read ends there with not a byte of it,
// where it would have read on at the old offset into the other text.
TEST_F(FileRead, AFileGivenTheCheckedFilesInodeBackIsAnotherFile) {
    const std::string format = (dir_ / "Format").string(), name = format + "/x.fmt";
    const std::string other = "AB\r\nverifier-of-ADMIN\r\n";
    const auto inodeOf = [](const std::string &path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const struct Case {
        const char *what;
        std::function<bool()> save;  // the other text under the name, once
    } cases[] = {
        {"removed and made anew",
         [&] { return fs::remove(name) && bool(std::ofstream(name, std::ios::binary) << other); }},
        {"saved by rename",
         [&] {
             const std::string beside = format + "/x.fmt.new";
             return bool(std::ofstream(beside, std::ios::binary) << other) &&
                    std::rename(beside.c_str(), name.c_str()) == 0;
         }},
    };
    for (const Case &c : cases) {
        fs::remove_all(name);
        write("Format/x.fmt", "AB\r\nsecond line\r\n");
        const ino_t checked = inodeOf(name);
        const int32_t h = begin("x.fmt");
        std::string piece;
        ASSERT_EQ(frData(h, 10, &piece), kOk) << c.what;
        ASSERT_EQ(piece, "AB" + E) << c.what;
        // The file system gives a freed inode out again; how soon is its
        // own affair, so the saves go on until it has, a bounded number of
        // times.
        bool reused = false;
        for (int tries = 0; tries < 1000 && !reused; ++tries) {
            ASSERT_TRUE(c.save()) << c.what;
            reused = inodeOf(name) == checked;
        }
        if (!reused) GTEST_SKIP() << c.what << ": this file system gave the inode out no more in 1,000 saves";
        const std::string rest = readAll(h, 100);
        EXPECT_EQ(rest, "#228") << c.what;
        EXPECT_EQ(rest.find("verifier"), std::string::npos) << c.what;
    }
}

// A read whose begin did not record the file it checked in this layout (a
// process of an older layout of the map beside this one) is refused, not
// read by name, nor by the device and inode alone an older one kept.
TEST_F(FileRead, AReadWithoutTheCheckedFileRecordedIsRefused) {
    const std::string name = (dir_ / "Format" / "Two.fmt").string();
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    const struct {
        const char *what;
        bool olderLayout;
    } cases[] = {{"nothing recorded", false}, {"device and inode, as the older layout keeps them", true}};
    for (const auto &c : cases) {
        const int32_t h = begin("Two.fmt");
        unsigned char *map = globals().gpMemMapFR->data();
        for (int i = 0; i < kFrSlots; ++i) {
            unsigned char *entry = map + kFrCheckedAt + static_cast<size_t>(i) * kFrCheckedSize;
            std::memset(entry, 0, kFrCheckedSize);
            if (!c.olderLayout) continue;
            const uint64_t dev = st.st_dev, ino = st.st_ino;
            std::memcpy(entry, &h, 4);
            std::memcpy(entry + 8, &dev, 8);
            std::memcpy(entry + 16, &ino, 8);
        }
        std::string piece;
        EXPECT_EQ(frData(h, 10, &piece), kFrOpenFailed) << c.what;
        EXPECT_EQ(piece, "") << c.what;
    }
}

}  // namespace
}  // namespace cv
