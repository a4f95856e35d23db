#pragma once
// splitmix64: small and identical on every platform, so a seed always gives
// the same choices (the generated days, the test's slaughter line).
#include <QtGlobal>

namespace hostdb {

class Rng {
public:
    explicit Rng(quint64 seed) : s_(seed) {}
    quint64 next()
    {
        quint64 z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return unit() < p; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }

private:
    quint64 s_;
};

} // namespace hostdb
