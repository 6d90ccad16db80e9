#pragma once
// A small deterministic random source (splitmix64). Our own so that a seed gives the same
// data set with any standard library: the distributions of <random> are not fixed.

#include <cstdint>
#include <span>

namespace vexlo::server {

class RandomSource {
public:
    explicit RandomSource(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi], both included.
    int range(int lo, int hi) {
        if (hi <= lo)
            return lo;
        return lo + int(next() % std::uint64_t(hi - lo + 1));
    }
    // Uniform in [0, 1).
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    bool chance(double p) { return uniform() < p; }
    template <typename T> const T &pick(std::span<const T> items) {
        return items[std::size_t(next() % items.size())];
    }
    // A child source for one part of the data, so adding draws in one part does not shift
    // the others.
    RandomSource fork(std::uint64_t salt) {
        return RandomSource(next() ^ (salt * 0xD6E8FEB86659FD93ull));
    }

private:
    std::uint64_t m_state;
};

} // namespace vexlo::server
