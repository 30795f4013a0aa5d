#pragma once

#include "app/viewmodel/AppModel.hpp"

#include <memory>

namespace quorvel {

class PamConversation;

// The program's real wiring: both stores on one Secret Service keychain, the PAM authenticator asking
// through `conversation`, the approved-folder scan and the system clipboard.
AppModel::Dependencies productionDependencies(std::shared_ptr<PamConversation> conversation,
                                              QThreadPool* servicePool, QThreadPool* scanPool);

} // namespace quorvel
