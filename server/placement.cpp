#include "server/placement.h"

#include <algorithm>
#include <tuple>

namespace cv::server {

int PlacementPolicy::fairShare(const AddressMap &addresses) const {
    int wanting = 0;
    for (const auto &[address, a] : addresses)
        if (a.holds + a.waiting > 0) ++wanting;
    wanting = std::max(wanting, 1);
    return (total_ + wanting - 1) / wanting;
}

PlacementPolicy::Room PlacementPolicy::room(const AddressPlaces &a, int held) const {
    if (a.ofNoUse && held >= total_ - total_ / kKeptOneIn) return Room::kKept;
    return held >= total_ ? Room::kMakeRoom : Room::kFree;
}

std::vector<size_t> PlacementPolicy::evictionOrder(const AddressMap &addresses, std::string_view forAddress,
                                                   const std::vector<Candidate> &candidates,
                                                   Clock::time_point now) const {
    auto holding = [&](std::string_view address) {
        auto it = addresses.find(address);
        return it == addresses.end() ? 0 : it->second.holds;
    };
    const int share = fairShare(addresses);
    const int mine = holding(forAddress) + 1;  // with the new connection
    // Ordered by: over its share (given way at once) before settled; then
    // the address holding the most, among those that hold more than the new
    // one's would; then the quietest.
    struct Ranked {
        bool settledOnly;
        int holdsMore;
        Clock::time_point quietSince;
        size_t index;
    };
    std::vector<Ranked> ranked;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Candidate &c = candidates[i];
        if (c.stage == Candidate::Stage::kNotGreeted || c.requestArrived) continue;
        const int holds = holding(c.address);
        const bool overShare =
            c.stage == Candidate::Stage::kBetweenRequests && mine <= share && holds > share;
        const bool settled = now - c.quietSince >= kEvictionGrace;
        if (!overShare && !settled) continue;
        ranked.push_back({!overShare, holds > mine ? holds : 0, c.quietSince, i});
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        return std::tie(a.settledOnly, b.holdsMore, a.quietSince, a.index) <
               std::tie(b.settledOnly, a.holdsMore, b.quietSince, b.index);
    });
    std::vector<size_t> order;
    for (const Ranked &r : ranked) order.push_back(r.index);
    return order;
}

}  // namespace cv::server
