// The fixed bar-code pictures of the on-screen label read back as the data
// they were made from (client/main/images/barcodes.txt).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Runs a shell command and returns its standard output without trailing newlines or carriage
// returns; a command that cannot start gives "".
std::string run(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace

TEST(PreviewPictures, EveryBarCodeDecodesToItsSource) {
    // `command -v` prints nothing for an absent tool, so the test is skipped rather than failed.
    if (run("command -v zbarimg").empty() || run("command -v dmtxread").empty())
        GTEST_SKIP() << "zbarimg or dmtxread missing";
    const std::string dir = std::string(CV_SOURCE_DIR) + "/client/main/images/";
    std::ifstream list(dir + "barcodes.txt");
    ASSERT_TRUE(list) << "no barcodes.txt";
    int checked = 0;
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') continue;
        // Entries read "file|kind|data", and data is everything after the second bar, so
        // "a.png|QRCODE|x|y" gives data "x|y".
        size_t a = line.find('|'), b = line.find('|', a + 1);
        ASSERT_NE(b, std::string::npos) << line;
        const std::string file = dir + line.substr(0, a), kind = line.substr(a + 1, b - a - 1),
                          data = line.substr(b + 1);
        // Only the kind DATAMATRIX goes to dmtxread; zbarimg reads every other kind.
        const std::string reader = kind == "DATAMATRIX" ? "dmtxread -n '" + file + "' 2>/dev/null"
                                                        : "zbarimg -q --raw '" + file + "' 2>/dev/null";
        EXPECT_EQ(run(reader), data) << file;
        ++checked;
    }
    // Keeps a list holding only comments or blank lines from passing with nothing checked.
    EXPECT_GT(checked, 0);
}
