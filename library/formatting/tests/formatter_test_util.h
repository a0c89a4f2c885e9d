#pragma once
// Helpers shared by the formatter tests: a line list run and donation types.
#include <algorithm>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "library/printing/pilf.h"
#include "library/storage/global_state.h"

namespace cv::test {

// The lines a formatter wrote: 1 .. index-1.
inline std::vector<std::string> written(const PilfLineList &lines, int index) {
    std::vector<std::string> out;
    for (int i = 1; i < index; ++i) out.push_back(lines[i]);
    return out;
}

struct DonationType {
    DonationType(char c, int column, bool bio = false, std::string use = {}, std::string word = "VOLUNTEER")
        : code(c), aboColumn(column), biohazard(bio), intendedUse(std::move(use)), text(std::move(word)) {}
    char code;
    int aboColumn;
    bool biohazard;
    std::string intendedUse;
    std::string text;
};

inline void setDonationTypes(GlobalStruct &g, const std::vector<DonationType> &types) {
    g.gDnrTypCode.clear();
    g.gDnrTypCnt = 0;
    for (const DonationType &t : types) {
        const size_t i = static_cast<size_t>(g.gDnrTypCnt++);
        g.gDnrTypCode.push_back(t.code);
        g.gDnrTypABOn[i] = t.aboColumn;
        g.gDnrTypBioH[i] = t.biohazard;
        g.gDnrTypABO[i] = t.intendedUse;
        g.gDnrTypText[i] = t.text;
    }
}

template <size_t N>
void setField(char (&field)[N], const std::string &text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(N, text.size()));
}

// Every command of a line list as the translators will read it; fails the
// calling test on a tokenizer error.
inline std::vector<IntLStruct> commandsOf(const PilfLineList &lines) {
    std::vector<IntLStruct> cmds;
    PilfReader reader(lines.lines());
    IntLStruct cmd;
    std::string text;
    int32_t result = 0;
    while (reader.next(cmd, text, result)) {
        if (result != 0) break;
        cmds.push_back(cmd);
    }
    return cmds;
}

}  // namespace cv::test
