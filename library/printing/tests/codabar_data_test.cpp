// Codabar data through both translators and dispatch: start and stop
// characters go out upper-case whatever case the list writes them in, and
// data no scanner could read are refused instead of printed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/printing/dispatch.h"
#include "library/printing/sato.h"
#include "library/printing/zebra.h"

namespace cv {
namespace {

// One Codabar data string and what each translator should make of it; a null zebraField or
// satoData means that translator must refuse the data.
struct CodabarCase {
    const char *name;
    const char *data;
    const char *zebraField;  // nullptr: refused
    const char *satoData;
};

// Accepted data leave Zebra with the start and stop letters as ^BK parameters and only the inner
// characters in ^FD, but leave SATO with all of them in the data. The refused cases cover a letter
// other than A to D inside, a lower-case letter inside, a blank, a start or stop outside A to D,
// and a start with no stop.
const std::vector<CodabarCase> kCases = {
    {"date label", "A030524C", "^BK,N,,N,N,A,C^FD030524^FS", "A030524C"},
    {"donation-ID set written lower-case", "d1234567d", "^BK,N,,N,N,D,D^FD1234567^FS", "D1234567D"},
    {"every data character", "a0123456789-$:/.+b", "^BK,N,,N,N,A,B^FD0123456789-$:/.+^FS", "A0123456789-$:/.+B"},
    {"registration example", "AR76543211B", nullptr, nullptr},
    {"lower-case letter inside", "A12c4B", nullptr, nullptr},
    {"blank inside", "A12 4B", nullptr, nullptr},
    {"stop not A to D", "A1234E", nullptr, nullptr},
    {"start not A to D", "11234B", nullptr, nullptr},
    {"start alone", "A", nullptr, nullptr},
};

// A minimal list: "~FB" first, one Codabar bar code element, then a quantity of 1 and the end of
// the label.
std::vector<std::string> label(const char *data) { return {"~FB", std::string("~BSCODABAR(") + data + ")", "~PN1~FE"}; }

TEST(CodabarData, ZebraTranslation) {
    for (const CodabarCase &c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> out(kOutputLines);
        int32_t last = 0;
        const int32_t r = PILF_Zebra(kModelZebra, {}, 100, 100, label(c.data), out, last);
        // On refusal the first output line holds the offending bar code data in parentheses, as
        // given.
        if (!c.zebraField) {
            EXPECT_EQ(r, kTranslateBadBarCodeData);
            EXPECT_EQ(out[0], std::string("(") + c.data + ")");
            continue;
        }
        ASSERT_EQ(r, kTranslateOk) << out[0];
        ASSERT_EQ(last, 2);
        // The element is the only line checked: bar code defaults and an origin of 0,0, then the
        // Codabar field.
        EXPECT_EQ(out[1], std::string("^BY2,3,120^FO0,0") + c.zebraField);
    }
}

TEST(CodabarData, SatoTranslation) {
    for (const CodabarCase &c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> out(kOutputLines);
        int32_t last = 0;
        const int32_t r = PILF_Sato(kModelM8450, {}, 100, 100, label(c.data), out, last);
        if (!c.satoData) {
            EXPECT_EQ(r, kTranslateBadBarCodeData);
            continue;
        }
        ASSERT_EQ(r, kTranslateOk) << out[0];
        ASSERT_EQ(last, 3);
        // Only the end of the element is compared, because the SATO position and bar code commands
        // come before the data.
        const std::string &element = out[2];
        ASSERT_GE(element.size(), std::strlen(c.satoData));
        EXPECT_EQ(element.substr(element.size() - std::strlen(c.satoData)), c.satoData);
    }
}

// A port of 1 on loopback with nobody listening, and 300 ms waits, make a label that passes
// translation fail quickly with kLpdConnectFailed. That contrasts with the refused label, which
// never reaches the network.
TEST(CodabarData, UnreadableDataAreTranslationFailures) {
    // Refused in translation, before any transport is touched: the network
    // port below has nobody listening, which would give 104.
    TransportSettings settings;
    settings.lpd.port = 1;
    settings.lpd.connectTimeoutMs = 300;
    settings.lpd.ackTimeoutMs = 300;
    PortStruct port{};
    // The record is zero-initialized and strncpy copies at most size - 1 bytes, so the interface
    // text stays terminated.
    std::strncpy(port.PortIntr, "127.0.0.1", sizeof port.PortIntr - 1);
    const struct {
        int32_t model;
        int32_t refused;
    } printers[] = {{kModelM8450, kPrtSatoTranslation}, {kModelCL412, kPrtSatoTranslation},
                    {kModelZebra, kPrtZebraTranslation}};
    for (const auto &p : printers) {
        SCOPED_TRACE(p.model);
        port.Prtr = p.model;
        int32_t confirmed = 0;
        EXPECT_EQ(PrintLabelOn(port, 43.2, 76.2, label("AR76543211B"), 1, confirmed, settings), p.refused);
        // Same shape with a valid digit in place of "R": translation passes and the LPD result
        // shows the transport was reached.
        EXPECT_EQ(PrintLabelOn(port, 43.2, 76.2, label("A176543211B"), 1, confirmed, settings), kLpdConnectFailed);
    }
}

}  // namespace
}  // namespace cv
