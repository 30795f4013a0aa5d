/*
 * Holds the single rule that gates project creation on two non-blank texts.
 */
#include "app/logic/CreateProjectRules.hpp"

#include "core/support/Text.hpp"

namespace quorvel {

bool canCreateProject(std::string_view name, std::string_view parentDirectory) {
    return !text::isBlank(name) && !text::isBlank(parentDirectory);
}

} // namespace quorvel
