#include "server/read_share.h"

#include <map>
#include <tuple>

namespace cv::server {

std::optional<size_t> ReadShare::reclaimFrom(const std::vector<ReadHolding> &holdings, const std::string &user,
                                             const std::string &address) {
    std::map<std::string, size_t> byUser, byAddress;
    size_t held = 0;
    for (const ReadHolding &h : holdings) {
        if (h.reads == 0) continue;
        byUser[h.user] += h.reads;
        byAddress[h.address] += h.reads;
        held += h.reads;
    }
    if (held == 0) return std::nullopt;
    // The asking user and address are owners too, holding nothing or more.
    const size_t users = byUser.size() + (byUser.count(user) ? 0 : 1);
    const size_t addresses = byAddress.size() + (byAddress.count(address) ? 0 : 1);
    // An owner holding c of its kind's n owners is below its share when one
    // more read would leave it within it, (c + 1) x n <= held, and above it
    // when c x n > held.  (Below as c x n < held would have owners a read
    // short of an uneven share take turns at taking one from each other.)
    const bool belowShare =
        (byUser[user] + 1) * users <= held || (byAddress[address] + 1) * addresses <= held;
    if (!belowShare) return std::nullopt;

    std::optional<size_t> chosen;
    size_t chosenAbove = 0;
    for (size_t i = 0; i < holdings.size(); ++i) {
        const ReadHolding &h = holdings[i];
        if (h.reads == 0 || (h.user == user && h.address == address)) continue;
        const size_t asUser = byUser[h.user] * users, asAddress = byAddress[h.address] * addresses;
        size_t above = 0;
        if (asUser > held) above = asUser;
        if (asAddress > held && asAddress > above) above = asAddress;
        if (above == 0) continue;
        const ReadHolding *best = chosen ? &holdings[*chosen] : nullptr;
        if (!best || std::make_tuple(above, h.reads, best->user, best->address) >
                         std::make_tuple(chosenAbove, best->reads, h.user, h.address)) {
            chosen = i;
            chosenAbove = above;
        }
    }
    return chosen;
}

}  // namespace cv::server
