#pragma once
// The printer ports file "Config/Portcfg.bin": 64 fixed records of 86 bytes
// (PortStruct, drawn in cv_base.h), record n at (n-1)*86, no header.  Never
// written records read as zeros.  Every successful write re-stamps
// "Config/Portcfg.dte".
#include <string>

#include "library/interface/public/cv_base.h"

namespace cv {

constexpr int kMaxPorts = 64;
constexpr int kPortRecordSize = 86;

// Results: 0, 69 (number out of range), 71 (not defined).  The library must
// be open (the exports check the gate).
int getPort(PortStruct *port);
// Results: 0, 79, 78, 20, or an operating-system failure reported as
// kOsErrorBase + errno.
int setPort(const PortStruct &port);

// Operating-system error numbers are passed on above the library's own
// codes so that they never read as one of its texts.
constexpr int kOsErrorBase = 1000;

// "COM1".."COM32" (also "COM01").
bool validComPort(const std::string &text);
// Dotted IPv4 address, not all zeros and not all 255.
bool validIpAddress(const std::string &text);
// The port number n of a valid "COMn" text, else 0.
int comPortNumber(const std::string &text);

}  // namespace cv
