#pragma once
// A label window's Print checked against its label's edges, for the edge
// tests of the Codabar and additional labels: the job the demo printer got
// rendered by the tests' ZPL renderer, nothing of it nearer an edge than
// 1 mm (12 dots) at the port's offset 0.
#include <QtTest/QtTest>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "client/labels/label_print_frame.h"
#include "client/link/session.h"
#include "common/zebra_font.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/render_helpers.h"
#include "testsupport/scripted_server.h"
#include "testsupport/ui_capture.h"

namespace cv::client::test {

// 1 mm at the printers' 12 dots per mm.
inline constexpr int kEdgeMarginDots = 12;

inline std::string joinedLines(const std::vector<std::string> &lines) {
    std::string s;
    for (const std::string &l : lines) s += l + "\n";
    return s;
}

// Clicks Print of w, whose label is width x height mm, and checks the job
// the demo printer got as job number ++jobs; what stands nearer an edge
// (a box shown instead names the box), none when all is inside.
inline std::vector<std::string> printAndCheckEdges(TLabelPrintFrame &w, double width, double height,
                                                   const cv::test::DemoSite &site, const UiCapture &ui, int &jobs) {
    click(w.btnPrint);
    for (const QString &box : ui.boxes)
        if (box != QStringLiteral("Your label is printing")) return {"box: " + box.toStdString()};
    const std::string job = site.job(++jobs);
    const std::filesystem::path dir = std::filesystem::path(site.dir) / "renders";
    std::filesystem::create_directories(dir);
    std::vector<std::string> out = cv::test::edgeIntruders(
        job, width, height, kEdgeMarginDots, dir, "job-" + std::to_string(jobs),
        [](int dots, const std::string &text) { return static_cast<int>(cv::zebraTextDots(dots, text)); });
    // The whole list goes to the log: a test's message is cut short.
    if (!out.empty())
        std::fprintf(stderr, "job %d nearer an edge:\n%s%s\n", jobs, joinedLines(out).c_str(), job.c_str());
    return out;
}

// The demo installation a test program's label windows print on, on a
// fixed clock (2025-03-05 07:09): start() in initTestCase, beforeEach() in
// init, stop() in cleanupTestCase.
class EdgeSite {
public:
    [[nodiscard]] bool start(const std::string &tag) {
        ui_.install();
        labelClock() = [] { return QDateTime(QDate(2025, 3, 5), QTime(7, 9)); };
        gClientDir = u"" CV_SOURCE_DIR "/client";
        return std::filesystem::exists(cv::test::kNodeModules / "zpl-renderer-js" / "package.json") &&
               site_.start(tag) && site_.logIn();
    }
    void beforeEach() {
        ui_.clear();
        gMenuSet = std::u16string(127, u'0');
    }
    void stop() {
        site_.stop();
        server_.useFromClient();
    }
    // Print of w, whose label is width x height mm, checked as
    // printAndCheckEdges does.
    std::vector<std::string> print(TLabelPrintFrame &w, double width, double height) {
        return printAndCheckEdges(w, width, height, site_, ui_, jobs_);
    }

private:
    ScriptedServer server_;
    UiCapture ui_;
    cv::test::DemoSite site_;
    int jobs_ = 0;
};

}  // namespace cv::client::test
