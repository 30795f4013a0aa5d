/*
 * Converts between the microsecond Date and the fixed UTC text that documents store. formatIso8601
 * rounds down to whole seconds and writes into a caller's buffer; the string overload wraps that
 * buffer. parseIso8601 checks each fixed position, accepts a fraction of any length, validates the
 * calendar and clock fields, and then builds the instant with makeUtcDate.
 */
#include "core/support/Date.hpp"

#include <cstdio>

namespace quorvel {

using namespace std::chrono;

Date currentDate() {
    return time_point_cast<microseconds>(system_clock::now());
}

std::string formatIso8601(Date date) {
    char buffer[iso8601MaximumLength];
    return std::string(buffer, formatIso8601(date, buffer));
}

std::size_t formatIso8601(Date date, char* out) {
    // floor rather than a cast, so an instant before 1970 rounds down: -0.5 s becomes -1 s, which
    // is 23:59:59 of the day before, not midnight.
    const auto seconds = floor<std::chrono::seconds>(date);
    const auto day = floor<days>(seconds);
    const year_month_day ymd{day};
    const hh_mm_ss hms{seconds - day};
    const int y = static_cast<int>(ymd.year());
    // A year outside 0..9999 does not fit in four plain digits, so it takes the snprintf path,
    // which widens or signs the year as needed within iso8601MaximumLength.
    if (y < 0 || y > 9999) {
        return static_cast<std::size_t>(
            std::snprintf(out, iso8601MaximumLength, "%04d-%02u-%02uT%02d:%02d:%02dZ", y,
                          static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                          static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                          static_cast<int>(hms.seconds().count())));
    }
    // Every document holds many dates: the usual years are written digit by digit, without printf.
    const auto two = [](char* at, long value) {
        at[0] = static_cast<char>('0' + value / 10);
        at[1] = static_cast<char>('0' + value % 10);
    };
    // The year is written as two pairs of digits: 2024 gives "20", then "24".
    two(out, y / 100);
    two(out + 2, y % 100);
    out[4] = '-';
    two(out + 5, static_cast<unsigned>(ymd.month()));
    out[7] = '-';
    two(out + 8, static_cast<unsigned>(ymd.day()));
    out[10] = 'T';
    two(out + 11, hms.hours().count());
    out[13] = ':';
    two(out + 14, hms.minutes().count());
    out[16] = ':';
    two(out + 17, hms.seconds().count());
    out[19] = 'Z';
    return 20;
}

namespace {

// Reads exactly `count` decimal digits starting at `at`. Returns false when the text is too short
// or any character is not a digit, and leaves `out` untouched in that case.
bool readDigits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size())
        return false;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

} // namespace

std::optional<Date> parseIso8601(std::string_view text) {
    int y, mo, d, h, mi, s;
    if (text.size() < 20 || !readDigits(text, 0, 4, y) || text[4] != '-' || !readDigits(text, 5, 2, mo) ||
        text[7] != '-' || !readDigits(text, 8, 2, d) || text[10] != 'T' || !readDigits(text, 11, 2, h) ||
        text[13] != ':' || !readDigits(text, 14, 2, mi) || text[16] != ':' || !readDigits(text, 17, 2, s))
        return std::nullopt;
    std::size_t at = 19;
    long micro = 0;
    // Digits after the dot are weighted from 100000 down, so ".25" gives 200000 + 50000 = 250000
    // µs. Once scale reaches 0, digits past the sixth are still read but add nothing.
    if (text[at] == '.') {
        ++at;
        long scale = 100000;
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            micro += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == start)
            return std::nullopt;
    }
    // The text must end with exactly one 'Z' right after the seconds or the fraction; a zone
    // offset or anything after the Z is refused.
    if (at + 1 != text.size() || text[at] != 'Z')
        return std::nullopt;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // ok() rejects impossible dates such as February 30. A seconds value of 60 is refused as well.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    return makeUtcDate(y, static_cast<unsigned>(mo), static_cast<unsigned>(d), h, mi, s,
                       static_cast<int>(micro));
}

Date makeUtcDate(int y, unsigned mo, unsigned d, int h, int mi, int s, int us) {
    const sys_days day{year{y} / month{mo} / std::chrono::day{d}};
    return time_point_cast<microseconds>(day) + hours{h} + minutes{mi} + seconds{s} + microseconds{us};
}

} // namespace quorvel
