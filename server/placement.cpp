/*
 * Tracks, per address, connections waiting for a listener place and places held, and picks which
 * waits next and which connections give way. Every change goes through update(), which lifts the
 * address out of order_ and its forgetting list, applies the change, adjusts wanting_, and puts it
 * back. An address wanting nothing is erased if new, or else remembered in a list per standing of
 * at most kOutcomesKept entries, the oldest erased first. Tickets map to their address: arrive()
 * issues one, and place() or withdraw() retires it.
 */
#include "server/placement.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace cv::server {

PlacementPolicy::Address &PlacementPolicy::address(std::string_view name) {
    auto [it, made] = addresses_.try_emplace(std::string(name));
    // The name is set from the map key so update() can find the entry again to erase it.
    if (made) it->second.name = it->first;
    return it->second;
}

PlacementPolicy::Address *PlacementPolicy::find(std::string_view name) const {
    auto it = addresses_.find(name);
    // Callers that change the address, such as release(), use this lookup too.
    return it == addresses_.end() ? nullptr : const_cast<Address *>(&it->second);
}

template <class Change>
void PlacementPolicy::update(Address &a, Change change) {
    // Read before the change, so wanting_ moves only by the difference.
    const bool wanted = a.wants() > 0;
    // The rank depends on fields the change may alter, so it leaves order_ before and re-enters
    // after.
    if (!a.waiting.empty()) order_.erase(a.rank());
    if (a.inForgetting) {
        forgetting_[a.standing == Standing::kOfUse ? 0 : 1].erase(a.remembered);
        a.inForgetting = false;
    }
    change(a);
    const bool wants = a.wants() > 0;
    wanting_ += static_cast<int>(wants) - static_cast<int>(wanted);
    if (!a.waiting.empty()) order_.insert(a.rank());
    if (wants) return;
    // No connection left: remembered as the last to end, or forgotten
    // when there is nothing to remember.
    if (a.standing == Standing::kNew) {
        // `a` refers to the erased entry; nothing may touch it after this.
        addresses_.erase(addresses_.find(a.name));
        return;
    }
    std::list<Address *> &kept = forgetting_[a.standing == Standing::kOfUse ? 0 : 1];
    a.remembered = kept.insert(kept.end(), &a);
    a.inForgetting = true;
    if (kept.size() <= kOutcomesKept) return;
    Address *oldest = kept.front();
    kept.pop_front();
    addresses_.erase(addresses_.find(oldest->name));
}

std::optional<PlacementPolicy::Ticket> PlacementPolicy::arrive(std::string_view name) {
    const Address *known = find(name);
    // Counts what the address wants already plus this connection against perAddress_; an unknown
    // address counts from zero.
    if ((known ? known->wants() : 0) + 1 > perAddress_) return std::nullopt;
    Address &a = address(name);
    const Ticket ticket = nextTicket_++;
    update(a, [&](Address &x) { x.waiting.insert(ticket); });
    tickets_.emplace(ticket, &a);
    return ticket;
}

void PlacementPolicy::place(Ticket ticket) {
    auto it = tickets_.find(ticket);
    if (it == tickets_.end()) return;
    Address &a = *it->second;
    tickets_.erase(it);
    ++held_;
    update(a, [&](Address &x) {
        x.waiting.erase(ticket);
        ++x.holds;
    });
}

void PlacementPolicy::withdraw(Ticket ticket) {
    auto it = tickets_.find(ticket);
    if (it == tickets_.end()) return;
    Address &a = *it->second;
    tickets_.erase(it);
    update(a, [&](Address &x) { x.waiting.erase(ticket); });
}

void PlacementPolicy::release(std::string_view name) {
    Address *a = find(name);
    // An unknown address, or one holding nothing, changes nothing, so held_ and holds cannot fall
    // below zero.
    if (!a || a->holds == 0) return;
    --held_;
    update(*a, [](Address &x) { --x.holds; });
}

void PlacementPolicy::retake(std::string_view name) {
    ++held_;
    update(address(name), [](Address &x) { ++x.holds; });
}

void PlacementPolicy::ended(std::string_view name, bool ofUse) {
    update(address(name), [&](Address &x) { x.standing = ofUse ? Standing::kOfUse : Standing::kOfNoUse; });
}

PlacementPolicy::Room PlacementPolicy::room(const Address &a) const {
    // An address whose last connection was of no use is kept from the last total_/kKeptOneIn
    // places.
    if (a.standing == Standing::kOfNoUse && held_ >= total_ - total_ / kKeptOneIn) return Room::kKept;
    // The last free places are never given to an address new to the server;
    // room may be made for it there as at the cap.
    const int cap = a.standing == Standing::kNew ? total_ - total_ / kKeptForWorkstationsOneIn : total_;
    return held_ >= cap ? Room::kMakeRoom : Room::kFree;
}

std::optional<PlacementPolicy::Next> PlacementPolicy::next() const {
    if (order_.empty()) return std::nullopt;
    return nextOf(*order_.begin());
}

std::optional<PlacementPolicy::Next> PlacementPolicy::nextWithinShare() const {
    // Every address passed over holds at least its share, one place or
    // more: no more are passed over than there are places held.
    const int share = fairShare();
    // Walks addresses in rank order, passing over those that would exceed the share.
    for (const Rank &r : order_) {
        if (r.address->holds + 1 > share) continue;
        const Next n = nextOf(r);
        // The places are kept from it, and from every address after it.
        if (n.room == Room::kKept) return std::nullopt;
        return n;
    }
    return std::nullopt;
}

std::optional<PlacementPolicy::Ticket> PlacementPolicy::shortenQueue(Ticket newcomer) {
    // Only once more than kQueuedPerPlace tickets per place are waiting.
    if (tickets_.size() <= static_cast<size_t>(kQueuedPerPlace) * static_cast<size_t>(total_)) return std::nullopt;
    auto mine = tickets_.find(newcomer);
    if (mine == tickets_.end() || order_.empty()) return std::nullopt;
    const Address &own = *mine->second;
    const Rank &last = *order_.rbegin();
    Ticket refused = newcomer;
    // own.wants() includes the newcomer's ticket; when the last-ranked address compares greater by
    // (standing, wants), its newest ticket is refused instead.
    if (std::make_pair(last.standing, last.wants) > std::make_pair(own.standing, own.wants()))
        refused = *last.address->waiting.rbegin();
    withdraw(refused);
    return refused;
}

int PlacementPolicy::fairShare() const {
    const int wanting = std::max(wanting_, 1);
    // Ceiling division: 10 places among 3 wanting addresses gives 4; with none wanting the share
    // is every place.
    return (total_ + wanting - 1) / wanting;
}

std::vector<size_t> PlacementPolicy::evictionOrder(std::string_view forAddress,
                                                   const std::vector<Candidate> &candidates,
                                                   Clock::time_point now) const {
    auto holding = [&](std::string_view name) {
        const Address *a = find(name);
        return a ? a->holds : 0;
    };
    const int share = fairShare();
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
        // Connections not yet greeted, or with a request already arrived, never give way.
        if (c.stage == Candidate::Stage::kNotGreeted || c.requestArrived) continue;
        const int holds = holding(c.address);
        const bool overShare =
            c.stage == Candidate::Stage::kBetweenRequests && mine <= share && holds > share;
        const bool settled = now - c.quietSince >= kEvictionGrace;
        if (!overShare && !settled) continue;
        // Holdings not above the new one's rank as 0, so they tie and the quietest decides.
        ranked.push_back({!overShare, holds > mine ? holds : 0, c.quietSince, i});
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        // b and a are swapped for holdsMore alone, so larger holdings sort first; the index breaks
        // the remaining ties.
        return std::tie(a.settledOnly, b.holdsMore, a.quietSince, a.index) <
               std::tie(b.settledOnly, a.holdsMore, b.quietSince, b.index);
    });
    std::vector<size_t> order;
    for (const Ranked &r : ranked) order.push_back(r.index);
    return order;
}

}  // namespace cv::server
