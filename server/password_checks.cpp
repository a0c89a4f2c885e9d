/*
 * Bounds how many password checks run at once. take() gives a turn at once when under bound() with
 * nobody queued, or else queues a stack Waiter keyed by standing, then arrival, and sleeps on it.
 * grant() hands freed turns to the front of the queue whenever a Turn or a Serving ends. bound()
 * shrinks as Serving guards are taken and grows back as they end.
 */
#include "server/password_checks.h"

#include <algorithm>
#include <iterator>
#include <thread>

namespace cv::server {

int PasswordChecks::defaultAtOnce() {
    // hardware_concurrency() may return 0; the max keeps at least one.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency() / 2));
}

int PasswordChecks::defaultIdleAtOnce() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

PasswordChecks::Serving::~Serving() {
    if (!owner_) return;
    std::lock_guard<std::mutex> lock(owner_->m_);
    --owner_->serving_;
    // serving_ fell, so bound() may have risen: waiting checks get the room now.
    owner_->grant();
}

PasswordChecks::Serving PasswordChecks::serving() {
    std::lock_guard<std::mutex> lock(m_);
    ++serving_;
    return Serving(this);
}

PasswordChecks::Turn::~Turn() {
    if (owner_) owner_->release();
}

void PasswordChecks::grant() {
    while (running_ < bound() && !waiting_.empty()) {
        Waiter *w = waiting_.begin()->second;
        waiting_.erase(waiting_.begin());
        w->had = true;
        w->ended.notify_one();
        // Counted here for the woken waiter, which returns its Turn without counting again.
        ++running_;
    }
}

void PasswordChecks::release() {
    std::lock_guard<std::mutex> lock(m_);
    --running_;
    grant();
}

PasswordChecks::Turn PasswordChecks::take(Standing standing, Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(m_);
    // With anyone queued a newcomer queues too, so it cannot pass those waiting.
    if (running_ < bound() && waiting_.empty()) {
        ++running_;
        return Turn(this);
    }
    const Key key{static_cast<int>(standing), next_++};
    if (waiting_.size() >= maxWaiting_) {
        // The newest of the lowest standing gives its turn up, if below.
        const auto last = std::prev(waiting_.end());
        // Higher numbers wait last; when the newest of them stands no lower than this one, the
        // newcomer is refused.
        if (last->first.first <= key.first) return Turn(nullptr);
        Waiter *w = last->second;
        waiting_.erase(last);
        w->refused = true;
        w->ended.notify_one();
    }
    Waiter me;
    waiting_.emplace(key, &me);
    me.ended.wait_until(lock, deadline, [&] { return me.had || me.refused; });
    if (me.had) return Turn(this);
    // Timed out: the Waiter lives on this stack, so its pointer must leave the map before it is
    // destroyed.
    if (!me.refused) waiting_.erase(key);
    return Turn(nullptr);
}

int PasswordChecks::running() const {
    std::lock_guard<std::mutex> lock(m_);
    return running_;
}

size_t PasswordChecks::waiting() const {
    std::lock_guard<std::mutex> lock(m_);
    return waiting_.size();
}

}  // namespace cv::server
