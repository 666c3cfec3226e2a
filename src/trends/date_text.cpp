/*
 * Turns date text from feeds, or a count of Unix seconds, into RFC 3339 text. parse_datetime trims
 * its input and tries the strict RFC 3339 grammar first, then the looser RFC 2822 one; each
 * attempt walks the text from the start with its own Reader. Both parsers fill the same
 * DateTimeFields and pass them through valid_fields, so what reaches rfc3339_text has a real
 * calendar date and a time in range. Text that neither parser accepts is answered trimmed but
 * otherwise unchanged, so a reader still sees what the feed wrote.
 */
#include "trends/date_text.hpp"

#include <array>
#include <charconv>
#include <chrono>

#include "base/text.hpp"
#include "base/time_text.hpp"

namespace tess {

namespace {

// A cursor over ASCII text.
class Reader {
public:
    // The reader keeps a view, not a copy, so the text must outlive it and the views that word()
    // answers.
    explicit Reader(std::string_view text)
        : m_text(text)
    {
    }

    bool done() const { return m_position == m_text.size(); }
    // The null character at the end lets callers test the next character without a bounds check;
    // take() of any ordinary character then simply fails.
    char peek() const { return done() ? '\0' : m_text[m_position]; }
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++m_position;
        return true;
    }
    // Exactly `count` digits.
    std::optional<unsigned> digits(std::size_t count)
    {
        // Checking the remaining length first keeps the indexing below in bounds.
        if (m_text.size() - m_position < count)
            return std::nullopt;
        unsigned value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            char c = m_text[m_position + i];
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        // The cursor moves only after all the digits have passed, so a failed call leaves it where
        // it was.
        m_position += count;
        return value;
    }
    // A run of digits; answers their value and count.
    std::pair<unsigned long long, std::size_t> digit_run(std::size_t max_count)
    {
        // Digits beyond max_count are consumed and counted but left out of the value, which keeps
        // it from overflowing. With a maximum of 4, "20245" gives 2024 and a count of 5, and the
        // caller can reject it by the count.
        unsigned long long value = 0;
        std::size_t count = 0;
        while (!done() && peek() >= '0' && peek() <= '9') {
            if (count < max_count)
                value = value * 10 + static_cast<unsigned>(peek() - '0');
            ++count;
            ++m_position;
        }
        return { value, count };
    }
    // Answers the run of ASCII letters at the cursor, or an empty view when there is none; the
    // lookups below find no match for an empty name.
    std::string_view word()
    {
        auto start = m_position;
        while (!done() && ((peek() >= 'a' && peek() <= 'z') || (peek() >= 'A' && peek() <= 'Z')))
            ++m_position;
        return m_text.substr(start, m_position - start);
    }
    void skip_spaces()
    {
        while (!done() && (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n'))
            ++m_position;
    }

private:
    std::string_view m_text;
    std::size_t m_position { 0 };
};

bool valid_fields(DateTimeFields const& value)
{
    using namespace std::chrono;
    // The calendar check knows month lengths and leap years: 2024-02-29 passes and 2023-02-29 does
    // not. Second 60 is let through for leap seconds.
    year_month_day date { year { value.year }, month { value.month }, day { value.day } };
    return date.ok() && value.hour < 24 && value.minute < 60 && value.second <= 60;
}

// Reads the fields strictly from left to right and gives none at the first mismatch. An offset is
// required, so "2024-03-05T08:30:00" alone is not accepted.
std::optional<DateTimeFields> parse_rfc3339(std::string_view text)
{
    Reader reader(text);
    DateTimeFields value;
    auto year = reader.digits(4);
    if (!year || !reader.take('-'))
        return std::nullopt;
    auto month = reader.digits(2);
    if (!month || !reader.take('-'))
        return std::nullopt;
    auto day = reader.digits(2);
    if (!day || !(reader.take('T') || reader.take('t') || reader.take(' ')))
        return std::nullopt;
    auto hour = reader.digits(2);
    if (!hour || !reader.take(':'))
        return std::nullopt;
    auto minute = reader.digits(2);
    if (!minute || !reader.take(':'))
        return std::nullopt;
    auto second = reader.digits(2);
    if (!second)
        return std::nullopt;
    value = { static_cast<int>(*year), *month, *day, *hour, *minute, *second, 0, 0 };
    if (reader.take('.')) {
        auto [fraction, count] = reader.digit_run(9);
        if (count == 0)
            return std::nullopt;
        // Scales the fraction to nanoseconds. For ".25" the run is 25 with a count of 2, and seven
        // multiplications by ten make it 250000000. With more than nine digits nothing is scaled,
        // and the digits after the ninth are dropped without rounding.
        for (auto i = std::min<std::size_t>(count, 9); i < 9; ++i)
            fraction *= 10;
        value.nanosecond = static_cast<long>(fraction);
    }
    if (reader.take('Z') || reader.take('z')) {
        value.offset_minutes = 0;
    } else {
        // Zero marks a missing sign, which ends the parse because neither "Z" nor an offset
        // follows the time.
        int sign = reader.take('+') ? 1 : reader.take('-') ? -1 : 0;
        if (sign == 0)
            return std::nullopt;
        auto offset_hours = reader.digits(2);
        if (!offset_hours || !reader.take(':'))
            return std::nullopt;
        auto offset_minutes = reader.digits(2);
        if (!offset_minutes || *offset_hours > 23 || *offset_minutes > 59)
            return std::nullopt;
        // The sign covers hours and minutes together: "-03:30" becomes -(3 * 60 + 30) = -210.
        value.offset_minutes = sign * static_cast<int>(*offset_hours * 60 + *offset_minutes);
    }
    // Leftover characters reject the whole text, so a date followed by other words is not cut down
    // to its date.
    if (!reader.done() || !valid_fields(value))
        return std::nullopt;
    return value;
}

// Matches three-letter names in any case and counts from 1, as the calendar types do. A full name
// such as "January" gives none.
std::optional<unsigned> month_of(std::string_view name)
{
    static constexpr std::array<std::string_view, 12> names { "jan", "feb", "mar", "apr", "may", "jun", "jul",
        "aug", "sep", "oct", "nov", "dec" };
    auto lower = ascii_lower(name);
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (lower == names[index])
            return static_cast<unsigned>(index + 1);
    }
    return std::nullopt;
}

// Counts from Sunday as 0, the numbering of std::chrono's c_encoding(), which the weekday check in
// parse_rfc2822 relies on. Reordering the table would break that comparison.
std::optional<unsigned> weekday_of(std::string_view name)
{
    static constexpr std::array<std::string_view, 7> names { "sun", "mon", "tue", "wed", "thu", "fri", "sat" };
    auto lower = ascii_lower(name);
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (lower == names[index])
            return static_cast<unsigned>(index);
    }
    return std::nullopt;
}

// Zone names of RFC 2822: universal time and the US zones. Military letters
// carry no reliable meaning and count as zero.
std::optional<int> zone_offset_minutes(std::string_view name)
{
    auto upper = ascii_lower(name);
    struct Zone {
        std::string_view name;
        int hours;
    };
    static constexpr std::array<Zone, 11> zones { { { "gmt", 0 }, { "ut", 0 }, { "utc", 0 }, { "est", -5 },
        { "edt", -4 }, { "cst", -6 }, { "cdt", -5 }, { "mst", -7 }, { "mdt", -6 }, { "pst", -8 }, { "pdt", -7 } } };
    for (auto const& zone : zones) {
        if (upper == zone.name)
            return zone.hours * 60;
    }
    // An empty word ends up as none, so a date without any zone is rejected. A lone "Z" counts as
    // zero here, and "J" is the one letter refused.
    if (upper.size() == 1 && upper != "j")
        return 0;
    return std::nullopt;
}

// Reads the mail style of date, with the weekday and the seconds optional and white space between
// parts flexible. "Tue, 05 Mar 2024 08:30 EST" gives second 0 and an offset of -300 minutes.
std::optional<DateTimeFields> parse_rfc2822(std::string_view text)
{
    Reader reader(text);
    DateTimeFields value;
    std::optional<unsigned> weekday;
    reader.skip_spaces();
    // Text that does not open with a digit must open with a known weekday and a comma; anything
    // else is not a date of this form.
    if (!(reader.peek() >= '0' && reader.peek() <= '9')) {
        weekday = weekday_of(reader.word());
        if (!weekday)
            return std::nullopt;
        reader.skip_spaces();
        if (!reader.take(','))
            return std::nullopt;
        reader.skip_spaces();
    }
    auto [day, day_digits] = reader.digit_run(2);
    // The count, not the value, rejects a day of three or more digits, since digit_run leaves the
    // extra ones out of the value.
    if (day_digits == 0 || day_digits > 2)
        return std::nullopt;
    reader.skip_spaces();
    auto month = month_of(reader.word());
    if (!month)
        return std::nullopt;
    reader.skip_spaces();
    auto [year, year_digits] = reader.digit_run(4);
    // The bounds on the count also ensure that the year fits an int when it is narrowed below.
    if (year_digits < 2 || year_digits > 4)
        return std::nullopt;
    // Obsolete short years: 2 digits are 1950-2049, 3 digits are after 1900.
    if (year_digits == 2)
        year += year < 50 ? 2000 : 1900;
    else if (year_digits == 3)
        year += 1900;
    reader.skip_spaces();
    auto hour = reader.digits(2);
    if (!hour || !reader.take(':'))
        return std::nullopt;
    auto minute = reader.digits(2);
    if (!minute)
        return std::nullopt;
    unsigned second = 0;
    if (reader.take(':')) {
        auto seconds = reader.digits(2);
        if (!seconds)
            return std::nullopt;
        second = *seconds;
    }
    reader.skip_spaces();
    value = { static_cast<int>(year), *month, static_cast<unsigned>(day), *hour, *minute, second, 0, 0 };
    if (reader.peek() == '+' || reader.peek() == '-') {
        // The peek above guarantees one of the two signs. If it is not "+", the comma expression
        // consumes the "-" and yields -1.
        int sign = reader.take('+') ? 1 : (reader.take('-'), -1);
        auto offset = reader.digits(4);
        // The offset is read as one number and split by 100: "+0530" gives 530, then 5 hours and
        // 30 minutes, so 330 minutes. Minutes above 59 or hours above 23 are refused.
        if (!offset || *offset % 100 > 59 || *offset / 100 > 23)
            return std::nullopt;
        value.offset_minutes = sign * static_cast<int>(*offset / 100 * 60 + *offset % 100);
    } else {
        auto offset = zone_offset_minutes(reader.word());
        if (!offset)
            return std::nullopt;
        value.offset_minutes = *offset;
    }
    reader.skip_spaces();
    if (!reader.done() || !valid_fields(value))
        return std::nullopt;
    // A stated weekday must agree with the date: "Mon, 05 Mar 2024" fails because that day was a
    // Tuesday. This runs after valid_fields because the conversion to sys_days needs a valid date
    // to give a meaningful weekday.
    if (weekday) {
        using namespace std::chrono;
        std::chrono::weekday actual { sys_days { year_month_day { std::chrono::year { value.year },
            std::chrono::month { value.month }, std::chrono::day { value.day } } } };
        if (actual.c_encoding() != *weekday)
            return std::nullopt;
    }
    return value;
}

}

std::optional<std::string> parse_datetime(std::optional<std::string_view> text)
{
    if (!text)
        return std::nullopt;
    auto trimmed = trim_white_space(*text);
    if (trimmed.empty())
        return std::nullopt;
    // The order does not change which dates are accepted: RFC 3339 text opens with four digits,
    // which parse_rfc2822 refuses as a day.
    if (auto value = parse_rfc3339(trimmed))
        return rfc3339_text(*value);
    if (auto value = parse_rfc2822(trimmed))
        return rfc3339_text(*value);
    return std::string(trimmed);
}

// Both bounds are inclusive: the first is 0000-01-01T00:00:00 and the last 9999-12-31T23:59:59.
// Negative counts are times before 1970.
std::optional<std::string> rfc3339_from_unix_seconds(long long seconds)
{
    // The years 0 to 9999.
    if (seconds < -62'167'219'200LL || seconds > 253'402'300'799LL)
        return std::nullopt;
    return rfc3339_text(utc_fields(std::chrono::sys_seconds { std::chrono::seconds { seconds } }));
}

}
