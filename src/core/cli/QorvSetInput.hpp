#pragma once

namespace quorvel {

// How `qorv set` obtains the secret value; never from the argument list.
enum class QorvSetInput { standardInput, prompt, editor };

} // namespace quorvel
