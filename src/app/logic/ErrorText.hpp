#pragma once

#include <exception>
#include <string>

namespace quorvel {

// The alert's sentence for any error. It never quotes a value: only errors whose text is known to be
// built for the user are shown as they are; anything else gets a fixed sentence.
std::string errorText(std::exception_ptr error);

} // namespace quorvel
