#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// An instant with microsecond precision; documents keep whole seconds only.
using Date = std::chrono::sys_time<std::chrono::microseconds>;

// The source of "now", injected wherever a rule depends on the time.
using Clock = std::function<Date()>;

Date currentDate();

// "YYYY-MM-DDTHH:MM:SSZ" in UTC; the fraction is dropped (rounded down, also before 1970).
std::string formatIso8601(Date date);
// The same text written into `out`, which has room for iso8601MaximumLength characters; returns its length.
inline constexpr std::size_t iso8601MaximumLength = 48;
std::size_t formatIso8601(Date date, char* out);

// Reads what formatIso8601 writes, with an optional fraction of a second; nullopt otherwise.
std::optional<Date> parseIso8601(std::string_view text);

// Builds a date from calendar fields in UTC, for tests and fixtures.
Date makeUtcDate(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0,
                 int microsecond = 0);

} // namespace quorvel
