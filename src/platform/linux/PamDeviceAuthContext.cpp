/*
 * Verifies the device owner through PAM, under the real user's login name, on a worker thread,
 * passing the module's questions and messages to a PamConversation. evaluate packs the
 * conversation, reason, cancel title and reply into a shared Evaluation and gives run to the
 * PamWorkers. run starts PAM, authenticates, checks the account and turns any failure into a
 * DeviceAuthError. converse is PAM's callback and turns each message into an ask or inform call.
 * replyOnce lets a cancel or a conversation error answer the caller before PAM unwinds, while the
 * final reply is dropped. done_ is set when the worker ends, or at once when no worker runs.
 */
#include "platform/linux/PamDeviceAuthContext.hpp"

#include "core/auth/DeviceAuthError.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <openssl/crypto.h>
#include <optional>
#include <pwd.h>
#include <security/pam_appl.h>
#include <unistd.h>
#include <vector>

namespace quorvel {

namespace {

using Code = DeviceAuthError::Code;

// The login name of the real user id, from the account database (never from the environment).
std::optional<std::string> realUserName() {
    // sysconf may give -1, so 16384 bytes is the fallback. On ERANGE the buffer doubles until it
    // reaches 1 MiB; past that, ERANGE yields nullopt.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_name == nullptr)
            return std::nullopt;
        return std::string(found->pw_name);
    }
}

const char* const noConversationMessage = "There is no way to ask for the password.";
const char* const noAccountMessage = "This user has no account entry to authenticate with.";

std::string notStartedMessage(int status) {
    return std::string("The \"") + PamDeviceAuthContext::serviceName +
           "\" authentication service could not be started: " + ::pam_strerror(nullptr, status) + ".";
}

// Everything one evaluation shares between its worker, the module's conversation calls and the reply.
struct Evaluation {
    std::shared_ptr<PamConversation> conversation;
    std::string reason;
    std::string cancelTitle;
    DeviceAuthContext::Reply reply;
    std::atomic<bool> replied{false};
    // Why the conversation refused to answer, when it did.
    bool cancelled = false;
    bool emptyAnswer = false;
    std::exception_ptr conversationError;

    // exchange returns the old flag, so only the first caller replies and every later one is
    // dropped.
    void replyOnce(bool success, std::exception_ptr error) {
        if (!replied.exchange(true))
            reply(success, std::move(error));
    }
};

// Overwrites and frees each answer, then the array. This is used on every refusal, where the array
// is not handed back to PAM.
void wipeResponses(pam_response* responses, int count) {
    if (responses == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        if (responses[i].resp != nullptr) {
            OPENSSL_cleanse(responses[i].resp, std::strlen(responses[i].resp));
            std::free(responses[i].resp);
        }
    }
    std::free(responses);
}

int converse(int count, const pam_message** messages, pam_response** out, void* data) {
    auto& evaluation = *static_cast<Evaluation*>(data);
    *out = nullptr;
    // PAM passes at most PAM_MAX_NUM_MSG messages; any other count is refused.
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    // Once the owner has cancelled or the conversation has thrown, further questions from the
    // module are refused without asking again.
    if (!evaluation.conversation || evaluation.cancelled || evaluation.conversationError)
        return PAM_CONV_ERR;
    // calloc leaves every resp null, so wipeResponses skips unanswered entries. The memory comes
    // from the malloc family because PAM releases it with free.
    auto* responses =
        static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
    if (responses == nullptr)
        return PAM_BUF_ERR;

    for (int i = 0; i < count; ++i) {
        const pam_message& message = *messages[i];
        const std::string text = message.msg != nullptr ? message.msg : "";
        try {
            switch (message.msg_style) {
            case PAM_PROMPT_ECHO_OFF:
            case PAM_PROMPT_ECHO_ON: {
                const PamPrompt prompt{evaluation.reason, text, evaluation.cancelTitle,
                                       message.msg_style == PAM_PROMPT_ECHO_ON};
                SecretText answer;
                if (!evaluation.conversation->ask(prompt, answer)) {
                    evaluation.cancelled = true;
                    // The owner sees the cancel at once; the module unwinds (and waits out any delay) unseen.
                    evaluation.replyOnce(false, std::make_exception_ptr(DeviceAuthError(Code::userCancel)));
                    wipeResponses(responses, count);
                    return PAM_CONV_ERR;
                }
                // An empty answer is refused here, and the flag makes run report "No password was
                // entered." instead of the module's refusal.
                if (answer.empty()) {
                    evaluation.emptyAnswer = true;
                    wipeResponses(responses, count);
                    return PAM_CONV_ERR;
                }
                // The copy lives in malloc memory, which PAM takes over together with the array.
                responses[i].resp = ::strdup(answer.c_str());
                if (responses[i].resp == nullptr) {
                    wipeResponses(responses, count);
                    return PAM_BUF_ERR;
                }
                break;
            }
            // Messages need no response; their resp stays null.
            case PAM_ERROR_MSG:
            case PAM_TEXT_INFO:
                evaluation.conversation->inform(evaluation.reason, text, message.msg_style == PAM_ERROR_MSG);
                break;
            default:
                wipeResponses(responses, count);
                return PAM_CONV_ERR;
            }
        } catch (...) {
            // A system cancel at quit: the caller is answered at once, and PAM unwinds unseen.
            evaluation.conversationError = std::current_exception();
            evaluation.replyOnce(false, evaluation.conversationError);
            wipeResponses(responses, count);
            return PAM_CONV_ERR;
        }
    }
    *out = responses;
    // From here the array and its answers belong to PAM.
    return PAM_SUCCESS;
}

// The refusal that a PAM status stands for; `handle` gives the module's wording where there is one.
DeviceAuthError refusal(pam_handle_t* handle, int status) {
    const std::string text = std::string(::pam_strerror(handle, status)) + ".";
    // Plain failures get the generic wording; denials and expiries carry the module's text. Too
    // many tries maps to lockedOut, an abort to systemCancel and anything else to notAvailable.
    switch (status) {
    case PAM_AUTH_ERR:
    case PAM_CRED_INSUFFICIENT:
    case PAM_USER_UNKNOWN:
        return DeviceAuthError(Code::failed);
    case PAM_PERM_DENIED:
    case PAM_ACCT_EXPIRED:
    case PAM_NEW_AUTHTOK_REQD:
    case PAM_AUTHTOK_EXPIRED:
    case PAM_CONV_ERR:
        return DeviceAuthError(Code::failed, text);
    case PAM_MAXTRIES:
        return DeviceAuthError(Code::lockedOut);
    case PAM_ABORT:
        return DeviceAuthError(Code::systemCancel, text);
    default:
        return DeviceAuthError(Code::notAvailable, text);
    }
}

void run(const std::shared_ptr<Evaluation>& evaluation) {
    const auto user = realUserName();
    if (!user) {
        evaluation->replyOnce(false,
                              std::make_exception_ptr(DeviceAuthError(Code::notAvailable, noAccountMessage)));
        return;
    }
    // The conversation's data points at the Evaluation, which the worker's shared_ptr keeps alive
    // until pam_end returns.
    const pam_conv conversation{converse, evaluation.get()};
    pam_handle_t* handle = nullptr;
    int status = ::pam_start(PamDeviceAuthContext::serviceName, user->c_str(), &conversation, &handle);
    if (status != PAM_SUCCESS) {
        // pam_start may leave a handle even when it fails, and it is ended here.
        if (handle != nullptr)
            ::pam_end(handle, status);
        evaluation->replyOnce(
            false, std::make_exception_ptr(DeviceAuthError(Code::notAvailable, notStartedMessage(status))));
        return;
    }
    // Modules are told to refuse an empty password, and the account is checked only after
    // authentication succeeds.
    status = ::pam_authenticate(handle, PAM_DISALLOW_NULL_AUTHTOK);
    if (status == PAM_SUCCESS)
        status = ::pam_acct_mgmt(handle, PAM_DISALLOW_NULL_AUTHTOK);

    std::exception_ptr error;
    if (status != PAM_SUCCESS) {
        // A conversation error comes first, then an empty answer, then the module's own status.
        if (evaluation->conversationError)
            error = evaluation->conversationError;
        else if (evaluation->emptyAnswer)
            error = std::make_exception_ptr(DeviceAuthError(Code::failed, "No password was entered."));
        else
            error = std::make_exception_ptr(refusal(handle, status));
    }
    ::pam_end(handle, status);
    // After a cancel the reply has gone already; this one is dropped.
    evaluation->replyOnce(status == PAM_SUCCESS, error);
}

} // namespace

// Without given workers the context makes its own; finished_ is the shared future of done_.
PamDeviceAuthContext::PamDeviceAuthContext(std::shared_ptr<PamConversation> conversation,
                                           std::shared_ptr<PamWorkers> workers)
    : conversation_(std::move(conversation)), done_(std::make_shared<std::promise<void>>()),
      finished_(done_->get_future().share()),
      workers_(workers ? std::move(workers) : std::make_shared<PamWorkers>()) {}

// The worker shares what it uses, so it may outlive the context while PAM unwinds after a cancel; its
// owner joins it.
PamDeviceAuthContext::~PamDeviceAuthContext() {
    // When no evaluation ever started, nothing else will set done_, so finished_ would never
    // become ready.
    if (!started_)
        done_->set_value();
}

// Every context from one factory shares the same conversation and the same PamWorkers.
DeviceAuthContextFactory PamDeviceAuthContext::factory(std::shared_ptr<PamConversation> conversation) {
    // The workers are declared last: they are joined before the conversation is let go.
    struct Shared {
        std::shared_ptr<PamConversation> conversation;
        std::shared_ptr<PamWorkers> workers = std::make_shared<PamWorkers>();
    };
    return [shared = Shared{std::move(conversation)}]() -> std::unique_ptr<DeviceAuthContext> {
        return std::make_unique<PamDeviceAuthContext>(shared.conversation, shared.workers);
    };
}

// Starts and ends a PAM transaction with a conversation that refuses every question, so no dialog
// appears; this only shows that the service starts for this user.
DeviceAuthContext::Availability PamDeviceAuthContext::canEvaluate() {
    if (!conversation_)
        return {false, noConversationMessage};
    const auto user = realUserName();
    if (!user)
        return {false, noAccountMessage};
    const pam_conv silent{[](int, const pam_message**, pam_response**, void*) { return PAM_CONV_ERR; },
                          nullptr};
    pam_handle_t* handle = nullptr;
    const int status = ::pam_start(serviceName, user->c_str(), &silent, &handle);
    if (handle != nullptr)
        ::pam_end(handle, status);
    if (status != PAM_SUCCESS)
        return {false, notStartedMessage(status)};
    return {true, std::nullopt};
}

void PamDeviceAuthContext::evaluate(const std::string& reason, Reply reply) {
    // A context evaluates once; a second call is refused and leaves done_ alone.
    if (started_) {
        reply(false, std::make_exception_ptr(DeviceAuthError(
                         Code::notAvailable, "This authentication context has been used already.")));
        return;
    }
    started_ = true;
    if (!conversation_) {
        // With no worker to come, done_ is set here.
        done_->set_value();
        reply(false, std::make_exception_ptr(DeviceAuthError(Code::notAvailable, noConversationMessage)));
        return;
    }
    auto evaluation = std::make_shared<Evaluation>();
    evaluation->conversation = conversation_;
    evaluation->reason = reason;
    evaluation->cancelTitle = cancelTitle_;
    evaluation->reply = std::move(reply);

    auto done = done_;
    try {
        // The worker holds its own references to the evaluation and to done, not to this context,
        // so the context may be destroyed first.
        workers_->start([evaluation, done] {
            try {
                run(evaluation);
            } catch (...) {
                // Anything run throws still answers the caller, and done is set in every case.
                evaluation->replyOnce(false, std::current_exception());
            }
            done->set_value();
        });
    } catch (const std::system_error&) {
        done->set_value();
        evaluation->replyOnce(false, std::make_exception_ptr(DeviceAuthError(
                                         Code::notAvailable, "The authentication could not be started.")));
    }
}

} // namespace quorvel
