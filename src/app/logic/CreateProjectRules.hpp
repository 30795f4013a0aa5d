#pragma once

#include <string_view>

namespace quorvel {

// "Create Folder" is enabled: both texts hold something besides whitespace and line breaks, by the same
// trim the model applies, so its "required" refusals cannot fire through the button.
bool canCreateProject(std::string_view name, std::string_view parentDirectory);

} // namespace quorvel
