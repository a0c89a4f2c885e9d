#pragma once
// Helpers shared by the table engine's tests.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "library/storage/table.h"

namespace cv::test {

struct TempDir {
    std::string path;  // ends in "/"
    TempDir() {
        char tmpl[] = "/tmp/cvengineXXXXXX";
        path = std::string(mkdtemp(tmpl)) + "/";
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

inline std::vector<uint8_t> fileBytes(const std::string &p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline int32_t le32(const std::vector<uint8_t> &b, size_t off) {
    return static_cast<int32_t>(b[off] | b[off + 1] << 8 | b[off + 2] << 16 | static_cast<uint32_t>(b[off + 3]) << 24);
}

inline std::string text(const std::vector<uint8_t> &b, size_t off, size_t n) {
    return std::string(b.begin() + static_cast<long>(off), b.begin() + static_cast<long>(off + n));
}

// Adds a row from column/value pairs; answers the engine's result.
inline int addRow(int h, const std::vector<std::pair<std::string, std::string>> &cols) {
    PliSAM_NewRow(h);
    for (auto &[c, v] : cols)
        if (PliSAM_SetColumn(h, c, v) != PL_NOERROR) return PL_ERROR;
    return PliSAM_RowAdd(h);
}

// Positions on the row whose key columns hold the given values.
inline int findRow(int h, const std::vector<std::pair<std::string, std::string>> &key) {
    PliSAM_NewRow(h);
    for (auto &[c, v] : key) PliSAM_SetColumn(h, c, v);
    return PliSAM_FindEqual(h);
}

// Every row of the current index in key order, as the value of one column.
inline std::vector<std::string> walk(int h, const std::string &col) {
    std::vector<std::string> out;
    for (int r = PliSAM_FindFirst(h); r >= 0; r = PliSAM_FindNext(h)) {
        if (PliSAM_RowRead(h) != PL_NOERROR) {
            out.push_back("<unreadable>");
            continue;
        }
        out.push_back(PliSAM_GetColumn(h, col));
    }
    return out;
}

}  // namespace cv::test
