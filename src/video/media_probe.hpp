#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// What ffmpeg reports about one input's first video and audio stream.
struct MediaInfo {
    std::optional<double> duration_seconds;
    // Codec with profile, pixel format, size and frame rate; clips whose
    // keys are equal can be joined by stream copy.
    std::optional<std::string> video_key;
    std::optional<std::string> audio_key;
    int width { 0 };
    int height { 0 };
    std::optional<double> frames_per_second;
};

// Reads the "Input #N" sections ffmpeg writes to standard error for its
// inputs ("ffmpeg -i a -i b"), in input order.
std::vector<MediaInfo> media_info_from_ffmpeg_report(std::string_view report);

// The last "time=" of ffmpeg's progress lines: how much it wrote.
std::optional<double> last_progress_seconds(std::string_view report);

}
