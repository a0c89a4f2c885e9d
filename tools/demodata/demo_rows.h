#pragma once
// Rows of the demo data folder, added through the library's exports while
// the folder is open.  Each topic (products, scanning, printing...) keeps
// its rows in a file of its own with one function that main() calls.
#include <initializer_list>
#include <string>

#include "CorvantaLIB.h"

namespace cv::demo {

// Adds one row; returns the library's result code (existing rows are kept:
// a second run fails with "already exists").
inline int addRow(const char *table, std::initializer_list<const char *> names,
                  std::initializer_list<const char *> values) {
    return CVRowAdd(table, names.begin(), values.begin(), static_cast<int32_t>(names.size()));
}

// Ports 2 to 5 on the demo printer with the Codabar stocks, and the
// Codabar set file "Format/SET1.FMT" (ports_rows.cpp).
void addCodabarPorts(const std::string &dir);

}  // namespace cv::demo
