/*
 * Makes short video clips with ffmpeg and inspects files with ffprobe and ffmpeg, for use in
 * tests. The helpers share one function that runs a program and fails the running test if there is
 * no output to return, so they must be called from within a test.
 */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/child_process.hpp"

namespace tess::testing {

// Records a failure without stopping, since a function that returns a value cannot use `ASSERT`.
// The caller then goes on with an empty result.
inline platform::ChildProcessOutput run_program(std::string const& program, std::vector<std::string> const& arguments)
{
    auto output = platform::run_child_process(program, arguments, std::chrono::seconds(60));
    EXPECT_TRUE(output) << program;
    return output ? *output : platform::ChildProcessOutput {};
}

// Tiny clips from ffmpeg's test sources, so the suite stays fast.
enum class Clip { h264_with_sound, h264_wide_silent, vp9_silent };

// Overwrites an existing file, because `-y` answers ffmpeg's question in advance. A failed
// `ASSERT` leaves only this function, so the calling test goes on unless it checks for the
// failure.
inline void make_clip(std::filesystem::path const& path, Clip kind)
{
    std::vector<std::string> arguments { "-hide_banner", "-loglevel", "error", "-y" };
    switch (kind) {
    case Clip::h264_with_sound:
        arguments.insert(arguments.end(), { "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi",
            "-i", "sine=frequency=440:duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest" });
        break;
    case Clip::h264_wide_silent:
        arguments.insert(arguments.end(), { "-f", "lavfi", "-i", "testsrc2=size=192x108:rate=30:duration=1", "-c:v",
            "libx264", "-pix_fmt", "yuv420p" });
        break;
    case Clip::vp9_silent:
        arguments.insert(arguments.end(), { "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-c:v",
            "libvpx-vp9", "-deadline", "realtime" });
        break;
    }
    arguments.push_back(path.string());
    auto output = run_program("/usr/bin/ffmpeg", arguments);
    ASSERT_EQ(output.exit_code, 0) << output.standard_error;
}

// The container's duration as ffprobe reads it; -1 when it cannot.
inline double media_duration(std::filesystem::path const& path)
{
    auto output = run_program("/usr/bin/ffprobe",
        { "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path.string() });
    // `stod` throws when the output does not begin with a number, for example when it is empty.
    try {
        return std::stod(output.standard_output);
    } catch (...) {
        return -1;
    }
}

// What a full decode reports as errors; empty for a sound file.
inline std::string decode_errors(std::filesystem::path const& path)
{
    // The null output decodes the streams and writes no file.
    return run_program("/usr/bin/ffmpeg", { "-v", "error", "-i", path.string(), "-f", "null", "-" }).standard_error;
}

}
