#pragma once

// Figures of a bench: each measure is taken over several rounds and printed
// as min / median / max, with its goal beside it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Spread {
    double min, median, max;
};

inline Spread spread(std::vector<double> values)
{
    std::ranges::sort(values);
    return { values.front(), values[values.size() / 2], values.back() };
}

inline std::string text(Spread const& spread, char const* unit)
{
    char line[128];
    std::snprintf(line, sizeof line, "min %.2f / median %.2f / max %.2f %s", spread.min, spread.median, spread.max, unit);
    return line;
}

// The ratio of each round's pair, for goals stated as "A <= k x B".
inline Spread ratios(std::vector<double> const& numerators, std::vector<double> const& denominators)
{
    std::vector<double> values;
    for (std::size_t index = 0; index < numerators.size(); ++index)
        values.push_back(numerators[index] / denominators[index]);
    return spread(values);
}

inline void print_goal(char const* what, Spread const& ratio, double goal)
{
    std::printf("  %s: ratio %s; goal <= %.2f: %s\n", what, text(ratio, "x").c_str(), goal,
        ratio.median <= goal ? "met" : "NOT met");
}

}
