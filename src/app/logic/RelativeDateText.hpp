#pragma once

#include "core/support/Date.hpp"

#include <memory>
#include <string>

namespace quorvel {

// The variable table's "Updated" text: "now" within a minute, else the largest whole unit that fits
// (minutes, hours, days, weeks, months, years) in the locale's numeric wording, such as "5 minutes ago".
class RelativeDateText {
public:
    // The ICU default locale unless one is named ("en_US").
    explicit RelativeDateText(const std::string& localeName = {});
    ~RelativeDateText();
    RelativeDateText(const RelativeDateText&) = delete;
    RelativeDateText& operator=(const RelativeDateText&) = delete;

    std::string text(Date date, Date now) const;

private:
    struct Formatter;
    std::unique_ptr<Formatter> formatter_;
};

} // namespace quorvel
