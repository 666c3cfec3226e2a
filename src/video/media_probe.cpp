/*
 * Turns the text ffmpeg writes to standard error into durations, sizes and comparison keys.
 * media_info_from_ffmpeg_report walks the report line by line, opens one MediaInfo per input and
 * passes stream descriptions to read_video and read_audio, which cut them up with stream_fields.
 * last_progress_seconds reads the progress clock instead and shares clock_after with the duration
 * lines. Text that does not parse leaves a value empty instead of raising an error, so callers
 * have to handle nullopt.
 */
#include "video/media_probe.hpp"

#include <charconv>

namespace tess {

namespace {

std::optional<double> read_number(std::string_view text)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "29.97" is accepted, "29.97x" is not.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "HH:MM:SS.xx"
std::optional<double> read_clock(std::string_view text)
{
    // The length test comes first because the colons are then read by index. "00:01:02.50" gives
    // 62.5, while "N/A" is too short and gives nullopt.
    if (text.size() < 8 || text[2] != ':' || text[5] != ':')
        return std::nullopt;
    auto hours = read_number(text.substr(0, 2));
    auto minutes = read_number(text.substr(3, 2));
    auto seconds = read_number(text.substr(6));
    if (!hours || !minutes || !seconds)
        return std::nullopt;
    return *hours * 3600 + *minutes * 60 + *seconds;
}

std::optional<double> clock_after(std::string_view line, std::string_view label)
{
    auto at = line.find(label);
    if (at == std::string_view::npos)
        return std::nullopt;
    auto rest = line.substr(at + label.size());
    // Cuts at the first comma or space, whichever comes first; without either, the rest of the
    // line is the clock.
    return read_clock(rest.substr(0, rest.find_first_of(", ")));
}

// Splits a stream description at the commas outside parentheses and brackets.
std::vector<std::string_view> stream_fields(std::string_view text)
{
    std::vector<std::string_view> fields;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        char c = text[index];
        // Depth keeps "yuv420p(tv, bt709)" in one field although it holds a comma.
        if (c == '(' || c == '[')
            ++depth;
        else if ((c == ')' || c == ']') && depth > 0)
            --depth;
        else if (c == ',' && depth == 0) {
            fields.push_back(text.substr(start, index - start));
            start = index + 1;
        }
    }
    // The last field has no comma after it. This push also means the result has at least one
    // field, which read_video relies on for fields[0].
    fields.push_back(text.substr(start));
    for (auto& field : fields) {
        while (field.starts_with(' '))
            field.remove_prefix(1);
        while (field.ends_with(' '))
            field.remove_suffix(1);
    }
    return fields;
}

bool read_size(std::string_view field, int& width, int& height)
{
    // Only the first word counts, so "1920x1080 [SAR 1:1 DAR 16:9]" reads as 1920 by 1080. The
    // outputs stay untouched unless both numbers parse.
    auto word = field.substr(0, field.find(' '));
    auto cross = word.find('x');
    if (cross == std::string_view::npos)
        return false;
    auto w = read_number(word.substr(0, cross));
    auto h = read_number(word.substr(cross + 1));
    if (!w || !h)
        return false;
    width = static_cast<int>(*w);
    height = static_cast<int>(*h);
    return true;
}

void read_video(std::string_view description, MediaInfo& info)
{
    auto fields = stream_fields(description);
    std::string key(fields[0]);
    // Drops the parenthesised colour details, so "yuv420p(tv, bt709)" and "yuv420p" give the same
    // key part.
    if (fields.size() > 1)
        key += "|" + std::string(fields[1].substr(0, fields[1].find('(')));
    for (auto field : fields) {
        if (info.width == 0 && read_size(field, info.width, info.height))
            key += "|" + std::to_string(info.width) + "x" + std::to_string(info.height);
        if (field.ends_with(" fps")) {
            auto rate = field.substr(0, field.size() - 4);
            info.frames_per_second = read_number(rate);
            key += "|" + std::string(rate);
        }
    }
    info.video_key = key;
}

void read_audio(std::string_view description, MediaInfo& info)
{
    auto fields = stream_fields(description);
    std::string key;
    // Stops after four fields so that a bit rate behind them does not make clips differ: "aac
    // (LC), 44100 Hz, stereo, fltp, 128 kb/s" loses its "128 kb/s".
    for (std::size_t index = 0; index < fields.size() && index < 4; ++index)
        key += std::string(fields[index]) + "|";
    info.audio_key = key;
}

}

std::vector<MediaInfo> media_info_from_ffmpeg_report(std::string_view report)
{
    std::vector<MediaInfo> inputs;
    bool in_input = false;
    while (!report.empty()) {
        auto end = report.find('\n');
        auto line = report.substr(0, end);
        report = end == std::string_view::npos ? std::string_view {} : report.substr(end + 1);
        if (line.starts_with("Input #")) {
            inputs.emplace_back();
            in_input = true;
            continue;
        }
        // An output section or a line without indentation ends the input, so the output's own
        // indented stream lines are not taken for it.
        if (line.starts_with("Output #") || !line.starts_with(" "))
            in_input = false;
        if (!in_input)
            continue;
        auto& info = inputs.back();
        if (line.find("Duration: ") != std::string_view::npos && !info.duration_seconds) {
            info.duration_seconds = clock_after(line, "Duration: ");
            continue;
        }
        if (line.find("Stream #") == std::string_view::npos)
            continue;
        // The empty-key test keeps the first stream of each kind; later ones do not overwrite it.
        if (auto video_at = line.find(": Video: "); video_at != std::string_view::npos && !info.video_key)
            read_video(line.substr(video_at + 9), info);
        else if (auto audio_at = line.find(": Audio: "); audio_at != std::string_view::npos && !info.audio_key)
            read_audio(line.substr(audio_at + 9), info);
    }
    return inputs;
}

std::optional<double> last_progress_seconds(std::string_view report)
{
    // Progress is reported repeatedly, so the search runs from the end to find the latest value.
    auto at = report.rfind("time=");
    if (at == std::string_view::npos)
        return std::nullopt;
    return clock_after(report.substr(at), "time=");
}

}
