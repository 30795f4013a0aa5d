// The orders and dates under test follow the ICU default locale; fix it before the first comparison on
// the main thread, whatever the environment of the run.
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace {

const bool localeFixed = [] {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    return U_SUCCESS(status);
}();

} // namespace
