#pragma once
// Running the rendering and scanning tools of the end-to-end print tests:
// a command's exit status and standard output, and the paths of the ZPL
// renderer and its node modules.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace cv::test {

struct Command {
    int status = -1;
    std::string out;
};

inline Command run(const std::string &command) {
    Command result;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) result.out.append(buf.data(), n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline const std::filesystem::path kNodeModules = std::filesystem::path(CV_BINARY_DIR) / "node" / "node_modules";
inline const std::filesystem::path kRenderScript =
    std::filesystem::path(CV_SOURCE_DIR) / "library/printing/tests/render/render_zpl.js";

// Renders a ZPL job of width x height mm at 12 dots/mm into `png`.
inline Command renderZpl(const std::filesystem::path &zpl, const std::filesystem::path &png, double width,
                         double height) {
    return run("node '" + kRenderScript.string() + "' '" + kNodeModules.string() + "' " + std::to_string(width) +
               " " + std::to_string(height) + " 12 '" + zpl.string() + ":" + png.string() + "' 2>&1");
}

}  // namespace cv::test
