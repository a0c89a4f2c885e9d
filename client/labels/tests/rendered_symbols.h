#pragma once
// The symbols zbarimg reads in a render of a demo printer's job, for the
// label dialogs' print tests: their data sorted, as the job's fields are
// compared with them.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/demo_site.h"
#include "testsupport/render_helpers.h"

namespace cv::client::test {

// The Code 128 symbols zbarimg reads in a render of a job, sorted.
inline std::vector<std::string> code128Read(const cv::test::DemoSite &site, int job, const std::string &name,
                                            double width, double height) {
    return cv::test::readRendered(site.jobPath(job), std::filesystem::path(site.dir) / (name + ".png"), width, height,
                                  "CODE-128");
}

// The Codabar symbols zbarimg reads in a render of a job, sorted.
inline std::vector<std::string> codabarRead(const cv::test::DemoSite &site, int job, const std::string &name,
                                            double width, double height) {
    return cv::test::readRendered(site.jobPath(job), std::filesystem::path(site.dir) / (name + ".png"), width, height,
                                  "Codabar");
}

inline std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace cv::client::test
