#pragma once
// The data folder of the end-to-end print tests: a fresh folder below /tmp
// with "Data/DnrTyp.txt" and the transport settings "Config/cvprintserver.conf".
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/wait.h"

namespace cv::test {

// The LPD settings for the test peer on `port`, with waits a loaded test
// machine still meets.
inline std::string lpdSettings(int port) {
    const std::string wait = std::to_string(kGenerousWaitMs);
    return "LPDPort=" + std::to_string(port) + "\nLPDConnectTimeoutMs=" + wait + "\nLPDAckTimeoutMs=" + wait + "\n";
}

// Makes the folder; an empty path when it could not be made.
inline std::filesystem::path makePrintDataFolder(const std::string &donationTypes, const std::string &settings) {
    std::string tmpl = "/tmp/cv_print_XXXXXX";
    if (!mkdtemp(tmpl.data())) return {};
    const std::filesystem::path dir = tmpl;
    std::filesystem::create_directories(dir / "Data");
    std::filesystem::create_directories(dir / "Config");
    std::ofstream(dir / "Data" / "DnrTyp.txt") << donationTypes;
    std::ofstream(dir / "Config" / "cvprintserver.conf") << settings;
    return dir;
}

}  // namespace cv::test
