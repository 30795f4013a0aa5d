/*
 * Refuses text the core cannot use, through invalidRequest errors that name the text's role rather
 * than its content.
 */
#include "core/model/TextRequirement.hpp"

#include "core/model/QuorvelError.hpp"
#include "core/support/Text.hpp"

#include <string>

namespace quorvel::text {

void requireValidUtf8(std::string_view text, std::string_view what) {
    if (!isValidUtf8(text))
        throw QuorvelError::invalidRequest(std::string(what) + " is not valid UTF-8 text.");
}

void requirePathText(std::string_view text, std::string_view what) {
    requireValidUtf8(text, what);
    // Checked after UTF-8, so text that fails both checks is reported as not UTF-8.
    if (text.find('\0') != std::string_view::npos)
        throw QuorvelError::invalidRequest(std::string(what) + " contains a NUL character.");
}

} // namespace quorvel::text
