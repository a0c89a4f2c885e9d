// libFuzzer target: arbitrary bytes as a PILF line list through the
// tokenizer, the Zebra translator and the measuring helpers.  Built with
// clang with -fsanitize=fuzzer,address,undefined in the fuzz sub-build
// (library/printing/tests/extra.cmake); run_fuzz.sh runs it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/printing/barcode_width.h"
#include "library/printing/pilf.h"
#include "library/printing/zebra.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    // Byte 0 chooses the model, whether "~FB" leads, and the output size.
    const uint8_t mode = data[0];
    std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);

    std::vector<std::string> lines;
    if (mode & 0x10) lines.emplace_back("~FB");
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }

    // The tokenizer alone, line by line: every call must make progress.
    for (const std::string &line : lines) {
        std::string_view rest = line;
        std::string cmdText;
        cv::IntLStruct cmd;
        while (!rest.empty()) {
            std::size_t before = rest.size();
            cv::GetPILFCmd(rest, cmdText, cmd);
            if (rest.size() >= before) __builtin_trap();
            if (cmd.Cmd == cv::kPilfBarCode)
                (void)cv::BarCodeWidth(cmd.ValS.size() % 14, 0.33, 0.17, cmd.ValS);
            if (cmd.Cmd == cv::kPilfText) {
                (void)cv::ZebraTextWidth(cmd.ValA, 0.1, cmd.ValS);
                (void)cv::ZFitChrW(static_cast<double>(cmd.ValS.size() % 60), 2.0, 0.1, cmd.ValS);
            }
        }
    }

    const int32_t model = mode & 0x03;
    const std::size_t outputLines = (mode & 0x20) ? 8 : cv::kZebraOutputLines;
    std::vector<std::string> output(outputLines);
    int32_t last = -1;
    const double W = (mode & 0x40) ? 101.6 : 50.8;
    const double H = (mode & 0x80) ? 101.6 : 50.3;
    int32_t result = cv::PILF_Zebra(model, cv::PrinterOffsets{0.5, 1.0}, W, H, lines, output, last);
    // "~ZP" passes printer commands through on purpose; only lists without it
    // are held to the field-data rule.
    bool passThrough = false;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if ((text[i] | 0x20) == 'z' && (text[i + 1] | 0x20) == 'p') passThrough = true;
    }
    if (result == cv::kTranslateOk) {
        if (last < 1 || static_cast<std::size_t>(last) >= output.size()) __builtin_trap();
        // No element may carry a command character into field data.
        for (int32_t i = 1; i < last && !passThrough; ++i) {
            const std::string &line = output[static_cast<std::size_t>(i)];
            std::size_t fd = line.find("^FD");
            if (fd == std::string::npos) continue;
            std::size_t fs = line.rfind("^FS");
            if (fs == std::string::npos || fs < fd) __builtin_trap();
            std::string_view field(line.data() + fd + 3, fs - fd - 3);
            if (field.find('^') != std::string_view::npos || field.find('~') != std::string_view::npos)
                __builtin_trap();
        }
    }
    return 0;
}
