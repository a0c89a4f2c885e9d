#pragma once
// The event log's lines, kept while an EventCapture lives (the event sink of
// platform/event_log.h), for a test to read from any thread.
#include <mutex>
#include <string>
#include <vector>

#include "platform/event_log.h"

namespace cv::test {

class EventCapture {
public:
    EventCapture() {
        cv::setEventSinkForTesting([this](const std::string &text) {
            std::lock_guard<std::mutex> lock(m_);
            lines_.push_back(text);
        });
    }
    ~EventCapture() { cv::setEventSinkForTesting(nullptr); }
    EventCapture(const EventCapture &) = delete;
    EventCapture &operator=(const EventCapture &) = delete;

    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(m_);
        return lines_;
    }

private:
    std::mutex m_;
    std::vector<std::string> lines_;
};

}  // namespace cv::test
