#pragma once

#include "core/support/Date.hpp"

#include <memory>
#include <string>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace quorvel {

// The activity panel's dates in the user's locale, through ICU: Qt has no abbreviated date style.
// Locale and time zone are injected; the program passes the ICU defaults.
class DateText {
public:
    DateText(const icu::Locale& locale, std::unique_ptr<icu::TimeZone> zone);
    // The ICU default locale and time zone.
    DateText();
    ~DateText();
    DateText(const DateText&) = delete;
    DateText& operator=(const DateText&) = delete;

    // "Expires " and the time of day alone, short style.
    std::string expiryLine(Date date) const;
    // The abbreviated date and the short time.
    std::string eventDate(Date date) const;

private:
    std::unique_ptr<icu::DateFormat> time_;
    std::unique_ptr<icu::DateFormat> dateTime_;
};

} // namespace quorvel
