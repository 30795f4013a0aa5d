/*
 * Renders the gap between two instants as ICU relative-time text. It picks the largest table unit
 * whose length fits, or the locale's word for now when the gap is under a minute. The ICU
 * formatter sits behind a private struct, so the header needs no ICU include.
 */
#include "app/logic/RelativeDateText.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

namespace quorvel {

namespace {

struct Unit {
    std::int64_t seconds;
    URelativeDateTimeUnit unit;
};

// Largest first; months and years are the calendar's average lengths rounded down to whole days.
constexpr std::array<Unit, 6> units{{
    {365 * 86400, UDAT_REL_UNIT_YEAR},
    {30 * 86400, UDAT_REL_UNIT_MONTH},
    {7 * 86400, UDAT_REL_UNIT_WEEK},
    {86400, UDAT_REL_UNIT_DAY},
    {3600, UDAT_REL_UNIT_HOUR},
    {60, UDAT_REL_UNIT_MINUTE},
}};

} // namespace

struct RelativeDateText::Formatter {
    icu::RelativeDateTimeFormatter icu;
};

// An empty name selects the default locale; a failing ICU status becomes an exception, so text()
// always has a formatter.
RelativeDateText::RelativeDateText(const std::string& localeName) {
    const icu::Locale locale =
        localeName.empty() ? icu::Locale::getDefault() : icu::Locale(localeName.c_str());
    UErrorCode status = U_ZERO_ERROR;
    formatter_ = std::make_unique<Formatter>(Formatter{icu::RelativeDateTimeFormatter(
        locale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status)});
    if (U_FAILURE(status))
        throw std::runtime_error("Relative date formatting is not available.");
}

RelativeDateText::~RelativeDateText() = default;

std::string RelativeDateText::text(Date date, Date now) const {
    // Truncated toward zero to whole seconds; a positive offset means the date lies ahead of now.
    const std::int64_t offset = std::chrono::duration_cast<std::chrono::seconds>(date - now).count();
    const std::int64_t magnitude = offset < 0 ? -offset : offset;
    icu::UnicodeString result;
    UErrorCode status = U_ZERO_ERROR;
    bool formatted = false;
    for (const Unit& unit : units) {
        if (magnitude >= unit.seconds) {
            // Integer division floors the count: 6000 s in the past fits no day but fits hours,
            // and 6000 / 3600 gives -1 hour, "1 hour ago". 59 s fits no unit and reads as now.
            const double count = double(magnitude / unit.seconds);
            formatter_->icu.formatNumeric(offset < 0 ? -count : count, unit.unit, result, status);
            formatted = true;
            break;
        }
    }
    if (!formatted)
        formatter_->icu.format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, result, status);
    std::string utf8;
    // On an ICU failure the result is an empty string rather than partial text.
    if (U_SUCCESS(status))
        result.toUTF8String(utf8);
    return utf8;
}

} // namespace quorvel
