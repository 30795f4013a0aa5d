/*
 * Formats dates for the activity panel through two ICU formatters built once per DateText, one for
 * the time of day and one for date and time, both set to the given zone.
 */
#include "app/logic/DateText.hpp"

#include <chrono>
#include <stdexcept>
#include <unicode/datefmt.h>
#include <unicode/unistr.h>

namespace quorvel {

namespace {

// ICU's create functions return null when formatting data is missing; the null becomes an
// exception before ownership is taken.
std::unique_ptr<icu::DateFormat> withZone(icu::DateFormat* format, const icu::TimeZone& zone) {
    if (!format)
        throw std::runtime_error("Date formatting data is not available.");
    std::unique_ptr<icu::DateFormat> owned(format);
    owned->setTimeZone(zone);
    return owned;
}

std::string format(const icu::DateFormat& format, Date date) {
    // ICU's UDate is milliseconds since the epoch as a double, so the duration is converted
    // without truncating to whole milliseconds.
    const auto millis =
        std::chrono::duration_cast<std::chrono::duration<double, std::milli>>(date.time_since_epoch());
    icu::UnicodeString text;
    format.format(static_cast<UDate>(millis.count()), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

} // namespace

DateText::DateText(const icu::Locale& locale, std::unique_ptr<icu::TimeZone> zone)
    : time_(withZone(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale), *zone)),
      dateTime_(withZone(
          icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale),
          *zone)) {}

DateText::DateText()
    : DateText(icu::Locale::getDefault(), std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault())) {}

DateText::~DateText() = default;

std::string DateText::expiryLine(Date date) const {
    return "Expires " + format(*time_, date);
}

std::string DateText::eventDate(Date date) const {
    return format(*dateTime_, date);
}

} // namespace quorvel
