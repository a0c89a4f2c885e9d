// The print function frame: gate, port and stock checks, the line list, the
// result mapping, and CVPrintABO's composition, with the printer replaced by
// a recorder.
#include "library/formatting/print_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "library/formatting/abo.h"
#include "library/formatting/tests/formatter_test_util.h"
#include "library/storage/global_state.h"
#include "library/storage/library_open.h"
#include "library/storage/ports.h"
#include "library/storage/result_codes.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

// Records what the send callback was handed, so each test can inspect the port, size, lines and
// copies in place of a real printer.
struct SentLabel {
    uint16_t port;
    double width, height;
    std::vector<std::string> lines;
    int quantity;
};

class PrintFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the buffer must be writable, and it
        // returns null on failure.
        char tmpl[] = "/tmp/cv_frame_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ / "Data");
        // The library is opened over a Data folder that holds a two-entry DnrTyp.txt with CRLF
        // line ends, and the "V" donation code used below is one of its entries.
        std::ofstream(dir_ / "Data" / "DnrTyp.txt") << "VOLUNTEER=V,0\r\nPAID=P,0\r\n";
        ASSERT_EQ(openLibrary(dir_.string(), 1, false), kOk);
        definePort(1, kFormABO);
        // Port 2 carries a different form code from the ABO frame, which is what makes printing to
        // it fail with kLabelFormMismatch.
        definePort(2, kFormABODateTime);
    }
    void TearDown() override {
        closeLibrary();
        fs::remove_all(dir_);
    }
    void definePort(uint16_t n, uint8_t form) {
        PortStruct p{};
        p.PortNmbr = n;
        std::snprintf(p.PortIntr, sizeof p.PortIntr, "127.0.0.1");
        p.BaudRate = 9600;
        p.Prtr = 3;
        p.FormCode = form;
        // Each port definition must be accepted, or the fixture stops before any test runs.
        ASSERT_EQ(setPort(p), kOk);
    }
    int printABO(ABOStruct &abo, int qty, uint16_t port, int printerResult = 0) {
        // Cleared first, so a refused print leaves sent_ empty and tests can tell that nothing
        // reached the sender.
        sent_.reset();
        const LabelFrame frame{kFormABO, PilfLineList::kQuadrantLines, kABOLabelWidth, kABOLabelHeight};
        auto compose = [&](PilfLineList &lines, int &index, const PortStruct &rec) {
            // The compose step gets the port record read by runPrintFunction, not a fresh read of
            // the port table.
            return composeABOLabel(lines, index, abo, qty, rec, globals());
        };
        auto send = [&](const PortStruct &to, double w, double h, std::span<const std::string> lines, int q) {
            sent_ = SentLabel{to.PortNmbr, w, h, {lines.begin(), lines.end()}, q};
            // The faked printer code is returned raw, and runPrintFunction maps it through
            // printFunctionResult, as PrinterResults checks.
            return printerResult;
        };
        return runPrintFunction(port, frame, qty, compose, send);
    }
    ABOStruct abo(int bloodType, const char *code) {
        ABOStruct a{};
        a.BloodType = static_cast<uint16_t>(bloodType);
        test::setField(a.DonationCode, code);
        return a;
    }

    fs::path dir_;
    std::optional<SentLabel> sent_;
};

TEST_F(PrintFrameTest, SendsTheComposedLabel) {
    ABOStruct a = abo(2, "V");
    ASSERT_EQ(printABO(a, 3, 1), kOk);
    ASSERT_TRUE(sent_);
    EXPECT_EQ(sent_->port, 1);
    EXPECT_DOUBLE_EQ(sent_->width, 50.3);
    EXPECT_DOUBLE_EQ(sent_->height, 50.3);
    EXPECT_EQ(sent_->quantity, 3);
    ASSERT_EQ(sent_->lines.size(), 100u);
    EXPECT_EQ(sent_->lines[0], "~FB");
    EXPECT_EQ(sent_->lines[1], "~AO0.00,0.00~RT0");
    // With a quantity of 3, the copies command reads ~PN3 and is followed by ~FE.
    EXPECT_EQ(sent_->lines[5], "~PN3~FE");
    EXPECT_EQ(sent_->lines[6], "");
    EXPECT_EQ(globals().gLabelType, "");
    EXPECT_EQ(globals().gABOBC, "=%5100");
}

TEST_F(PrintFrameTest, QuantityZeroSendsNoCopiesLine) {
    ABOStruct a = abo(2, "V");
    // Quantity 0 is still a successful print, but the label carries no ~PN copies command.
    ASSERT_EQ(printABO(a, 0, 1), kOk);
    ASSERT_TRUE(sent_);
    for (const std::string &line : sent_->lines) EXPECT_EQ(line.find("~PN"), std::string::npos);
}

TEST_F(PrintFrameTest, RefusalsPrintNothing) {
    ABOStruct a = abo(2, "V");
    EXPECT_EQ(printABO(a, 1, 2), kLabelFormMismatch);
    // Ports 0 and 65 fall outside the accepted range, while port 7 is in range but never defined.
    EXPECT_EQ(printABO(a, 1, 0), kPortOutOfRange);
    EXPECT_EQ(printABO(a, 1, 65), kPortOutOfRange);
    EXPECT_EQ(printABO(a, 1, 7), kPortNotDefined);
    // Blood type 26 is refused before anything is sent.
    ABOStruct bad = abo(26, "V");
    EXPECT_EQ(printABO(bad, 1, 1), kBloodGroupRange);
    EXPECT_FALSE(sent_);
    closeLibrary();
    // Once the library is closed, every print attempt returns kNotInitialized, even to a defined
    // port.
    EXPECT_EQ(printABO(a, 1, 1), kNotInitialized);
    EXPECT_FALSE(sent_);
}

TEST_F(PrintFrameTest, FullLineListIsNotPrinted) {
    // A frame with room for only 4 lines cannot hold the composed ABO label.
    const LabelFrame tiny{kFormABO, 4, 50.3, 50.3};
    ABOStruct a = abo(2, "V");
    bool called = false;
    auto compose = [&](PilfLineList &lines, int &index, const PortStruct &rec) {
        return composeABOLabel(lines, index, a, 1, rec, globals());
    };
    auto send = [&](const PortStruct &, double, double, std::span<const std::string>, int) {
        called = true;
        return 0;
    };
    // An overflowing line list is reported as kCommandsExceedBuffer, and the sender is never
    // called.
    EXPECT_EQ(runPrintFunction(1, tiny, 1, compose, send), kCommandsExceedBuffer);
    EXPECT_FALSE(called);
}

// A label its formatters leave without a text, bar code or graphic would
// come out blank and be reported as printed: it is refused, not sent.
TEST_F(PrintFrameTest, BlankLabelIsRefused) {
    const LabelFrame frame{kFormABO, PilfLineList::kQuadrantLines, kABOLabelWidth, kABOLabelHeight};
    bool sent = false;
    auto send = [&](const PortStruct &, double, double, std::span<const std::string>, int) {
        sent = true;
        return 0;
    };
    auto onlyFrame = [](PilfLineList &lines, int &index, const PortStruct &) {
        // Writes only a position command and a copies command, with no field, and returns 1 if
        // either put fails.
        return lines.put(index, "~RT0~AO0.00,0.00") && lines.put(index, "~PN1~FE") ? 0 : 1;
    };
    EXPECT_EQ(runPrintFunction(1, frame, 1, onlyFrame, send), kEmptyLabel);
    EXPECT_FALSE(sent);
    EXPECT_STREQ(errorText(kEmptyLabel), "Empty label: no field to print");
}

TEST_F(PrintFrameTest, PortRecordIsReadOncePerLabel) {
    // The sender gets the record the frame read before composing; a change
    // of the port while the label is composed does not reach this label.
    ABOStruct a = abo(2, "V");
    std::optional<PortStruct> sentTo;
    auto compose = [&](PilfLineList &lines, int &index, const PortStruct &rec) {
        PortStruct changed = rec;
        changed.Prtr = 1;
        std::snprintf(changed.PortIntr, sizeof changed.PortIntr, "COM2");
        // Rewrites the stored port in the middle of composing, giving it a different printer value
        // and interface.
        if (setPort(changed) != kOk) return 1;
        return composeABOLabel(lines, index, a, 1, rec, globals());
    };
    auto send = [&](const PortStruct &to, double, double, std::span<const std::string>, int) {
        sentTo = to;
        return 0;
    };
    const LabelFrame frame{kFormABO, PilfLineList::kQuadrantLines, kABOLabelWidth, kABOLabelHeight};
    ASSERT_EQ(runPrintFunction(1, frame, 1, compose, send), kOk);
    ASSERT_TRUE(sentTo);
    EXPECT_EQ(sentTo->PortNmbr, 1);
    // Prtr is still 3, the value from SetUp, which proves the sender got the snapshot taken before
    // composing.
    EXPECT_EQ(sentTo->Prtr, 3);
    EXPECT_STREQ(sentTo->PortIntr, "127.0.0.1");
    EXPECT_EQ(sentTo->FormCode, kFormABO);
}

TEST_F(PrintFrameTest, LabelWithoutFrameGoesToTheReadPort) {
    EXPECT_STREQ(printerPort(1).PortIntr, "127.0.0.1");
    // An undefined or impossible port is refused by the printer layer.
    const std::vector<std::string> lines = {"~FB", "~PN1~FE"};
    for (uint16_t n : {0, 9, 65}) {
        // printerPort returns a record that carries the requested number even when that port is
        // undefined or out of range.
        const PortStruct port = printerPort(n);
        EXPECT_EQ(port.PortNmbr, n);
        // For ports 0, 9 and 65 the printer layer gives code 1, which printFunctionResult reports
        // as 81.
        EXPECT_EQ(printFunctionResult(sendToPrinter(port, 50.8, 25.4, lines, 1)), 81) << n;
    }
}

TEST_F(PrintFrameTest, PrinterResults) {
    // The codes 0 and -1 both map to 0, codes 1 through 18 are shifted up by 80 (for example 2
    // becomes 82 and 18 becomes 98), and 19 and above pass through unchanged.
    const std::vector<std::pair<int, int>> cases = {{0, 0},   {-1, 0},   {1, 81},   {2, 82},     {18, 98},
                                                    {19, 19}, {60, 60},  {61, 61},  {100, 100}, {133, 133}};
    for (auto [printer, reported] : cases) {
        SCOPED_TRACE(printer);
        EXPECT_EQ(printFunctionResult(printer), reported);
        ABOStruct a = abo(2, "V");
        // The same mapping must hold both for a direct call and for a print sent through
        // runPrintFunction.
        EXPECT_EQ(printABO(a, 1, 1, printer), reported);
    }
}

}  // namespace
}  // namespace cv
