#pragma once

// The rows of bounds_bench's table: one case over several rounds, its peak
// memory against the goal and whether anything leaked.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "rounds.hpp"

namespace bench {

inline constexpr double goal_mib = 256;
// A whole trends refresh, eight sources at once.
inline constexpr double refresh_goal_mib = 512;
// Longer than any failure text should be.
inline constexpr std::size_t short_text_bytes = 64 << 10;

// One round of a case.
struct Round {
    double peak_mib { 0 };
    double milliseconds { 0 };
    // The outcome the case calls for: an answer, a short failure, a refusal.
    bool as_expected { false };
    std::size_t answer_bytes { 0 };
    // What leaked or went wrong beyond memory, empty when nothing did.
    std::string leak;
};

inline void print_header(int rounds)
{
    std::printf("%d rounds per case; peak RSS of the process that does the work; goal: peak < %.0f MiB unless the "
                "row names another, the expected outcome (failures under %zu bytes), nothing leaked\n\n",
        rounds, goal_mib, short_text_bytes);
    std::printf("| %-52s | %-26s | %9s | %10s | %-8s | %-20s | %s |\n", "case", "peak MiB min/med/max (goal)",
        "median ms", "answer B", "expected", "leaks", "verdict");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(28, '-').c_str(),
        std::string(11, '-').c_str(), std::string(12, '-').c_str(), std::string(10, '-').c_str(),
        std::string(22, '-').c_str(), std::string(9, '-').c_str());
}

inline void print_row(std::string const& what, std::vector<Round> const& rounds, double goal = goal_mib)
{
    std::vector<double> peaks, times;
    bool as_expected = true;
    std::string leaks;
    std::size_t answer_bytes = 0;
    for (auto const& round : rounds) {
        peaks.push_back(round.peak_mib);
        times.push_back(round.milliseconds);
        as_expected = as_expected && round.as_expected;
        answer_bytes = std::max(answer_bytes, round.answer_bytes);
        if (leaks.empty())
            leaks = round.leak;
    }
    auto peak = spread(peaks);
    auto time = spread(times);
    bool met = peak.max < goal && as_expected && leaks.empty();
    std::printf("| %-52s | %6.1f/%6.1f/%6.1f (%4.0f) | %9.0f | %10zu | %-8s | %-20s | %s |\n", what.c_str(), peak.min,
        peak.median, peak.max, goal, time.median, answer_bytes, as_expected ? "yes" : "NO", leaks.empty() ? "none" : leaks.c_str(),
        met ? "met" : "NOT met");
    std::fflush(stdout);
}

// Update packages that must be refused, each offered to tess-invoke's
// updater by an https host on loopback (bounds_updates.cpp).
// Runs those whose description `chosen` accepts.
void run_update_cases(std::filesystem::path const& folder, int rounds,
    std::function<bool(std::string const&)> const& chosen);

}
