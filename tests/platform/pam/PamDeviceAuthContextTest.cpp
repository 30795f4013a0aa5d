/*
 * Runs PamDeviceAuthContext against pam_wrapper and pam_matrix, with a scripted conversation that
 * answers each PAM prompt from a queue. The evaluate helper starts one evaluation, waits for its
 * reply callback and then for the context's finished future, and records both times. The fixture
 * skips unless pam_wrapper is preloaded. Otherwise it writes a pam_matrix password file in a
 * temporary directory and points PAM_MATRIX_PASSWD at it before any worker starts. The tests check
 * approval, failure codes, how soon a cancel replies, and how long workers and the conversation
 * stay alive under PamWorkers and the factory.
 */
#include "platform/linux/PamDeviceAuthContext.hpp"

#include "core/auth/DeviceAuthError.hpp"
#include "core/auth/LocalAuthenticator.hpp"
#include "core/support/FileSystem.hpp"
#include "support/ScopedEnvironment.hpp"
#include "support/TemporaryDirectory.hpp"

#include <chrono>
#include <cstdlib>
#include <deque>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <thread>
#include <unistd.h>

using namespace quorvel;
using Code = DeviceAuthError::Code;
using Steady = std::chrono::steady_clock;

namespace {

// The password stored for the current account in the pam_matrix file; a scripted answer equal to
// it authenticates unless a test rewrites the file.
const char* const password = "correct horse";

std::string currentUser() {
    // getpwuid can return null; the name is then empty, and the password file line begins with
    // ":".
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr ? entry->pw_name : "";
}

// Answers the module's questions from a script: a text, a cancel, or a thrown error.
class ScriptedConversation final : public PamConversation {
public:
    // A set text is typed as the answer. No text and no error makes ask return false, a cancel. An
    // error is rethrown from ask, inside PAM's conversation, and is checked before the text.
    struct Answer {
        std::optional<std::string> text; // none: cancel
        std::exception_ptr error;
    };

    explicit ScriptedConversation(std::deque<Answer> answers) : answers_(std::move(answers)) {}

    // Every prompt is recorded, even once the script is used up; an exhausted script answers as a
    // cancel. The mutex serializes calls that can arrive from the context's worker thread.
    bool ask(const PamPrompt& prompt, SecretText& answer) override {
        std::lock_guard lock(mutex_);
        prompts.push_back(prompt);
        if (answers_.empty())
            return false;
        // Copied before pop_front, which destroys the front element.
        const Answer next = answers_.front();
        answers_.pop_front();
        if (next.error)
            std::rethrow_exception(next.error);
        if (!next.text)
            return false;
        answer.assign(*next.text);
        return true;
    }

    // The first argument is ignored; each message is kept with an "error: " or "info: " prefix so
    // tests can tell the kinds apart.
    void inform(const std::string&, const std::string& message, bool isError) override {
        std::lock_guard lock(mutex_);
        messages.push_back((isError ? "error: " : "info: ") + message);
    }

    std::vector<PamPrompt> prompts;
    std::vector<std::string> messages;

private:
    std::mutex mutex_;
    std::deque<Answer> answers_;
};

// A one-answer script: a second prompt would find the queue empty and be answered as a cancel.
std::shared_ptr<ScriptedConversation> answering(std::optional<std::string> text) {
    return std::make_shared<ScriptedConversation>(
        std::deque<ScriptedConversation::Answer>{{std::move(text), nullptr}});
}

struct Outcome {
    bool success = false;
    std::exception_ptr error;
    int replies = 0;
    // From the start of the evaluation to its reply, and to the end of its worker.
    Steady::duration replyAfter{};
    Steady::duration finishedAfter{};

    // Rethrows the stored error to read its DeviceAuthError code. With no error, or an error of
    // another type, it records a test failure and returns notAvailable so the caller's comparison
    // still has a value.
    Code code() const {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const DeviceAuthError& e) {
            return e.code();
        } catch (...) {
        }
        ADD_FAILURE() << "no DeviceAuthError";
        return Code::notAvailable;
    }
    // Returns what() of any std::exception and "" when there is no error; an exception not derived
    // from std::exception escapes this call.
    std::string message() const {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
};

// Runs one evaluation to its end, the worker included, and counts the replies.
Outcome evaluate(PamDeviceAuthContext& context, const std::string& reason) {
    // Held through a shared_ptr because the callback keeps a copy. A reply arriving after evaluate
    // has returned still writes into live memory.
    struct Shared {
        std::mutex mutex;
        Outcome outcome;
        std::promise<void> replied;
    };
    auto shared = std::make_shared<Shared>();
    const auto start = Steady::now();
    // Every call is counted, but only the first fills the outcome and sets the promise. A second
    // set_value would throw std::future_error, and the count lets tests assert that exactly one
    // reply came.
    context.evaluate(reason, [shared, start](bool success, std::exception_ptr error) {
        std::lock_guard lock(shared->mutex);
        if (++shared->outcome.replies > 1)
            return;
        shared->outcome.success = success;
        shared->outcome.error = error;
        shared->outcome.replyAfter = Steady::now() - start;
        shared->replied.set_value();
    });
    // Waits up to 20 seconds for the reply, then separately for the worker. The worker can outlive
    // the reply, as after a cancel, so finishedAfter is taken only after both waits.
    EXPECT_EQ(shared->replied.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(context.finished().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // Locked so that a late second reply cannot race the copy of the outcome.
    std::lock_guard lock(shared->mutex);
    shared->outcome.finishedAfter = Steady::now() - start;
    return shared->outcome;
}

// Writes the password file that pam_matrix reads, for the account these tests run as.
void writePasswords(const std::string& path, const std::string& service) {
    // One pam_matrix line: "<user>:correct horse:<service>". The third field is the service the
    // account may use, which AccountCheckRuns changes.
    files::writeAtomically(path, currentUser() + ":" + password + ":" + service + "\n");
}

class PamDeviceAuthContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only ever under pam_wrapper with the private services, never the system's PAM configuration.
        const char* wrapper = std::getenv("PAM_WRAPPER");
        const char* preload = std::getenv("LD_PRELOAD");
        // Both conditions must hold: PAM_WRAPPER exactly "1", and LD_PRELOAD naming pam_wrapper.
        // Otherwise the test is skipped.
        if (wrapper == nullptr || std::string(wrapper) != "1" || preload == nullptr ||
            std::string(preload).find("pam_wrapper") == std::string::npos)
            GTEST_SKIP() << "needs pam_wrapper: run through ctest";
        // pam_matrix reads the variable when it authenticates, on the worker thread started after this.
        passwordFile = (directory / "passdb").string();
        // The ScopedEnvironment is kept in the fixture so the variable stays set for the whole
        // test.
        passwords.emplace("PAM_MATRIX_PASSWD", passwordFile);
        writePasswords(passwordFile, PamDeviceAuthContext::serviceName);
    }

    // Constructed before SetUp runs, so the password file path exists when SetUp builds it.
    quorvel::testing::TemporaryDirectory directory;
    std::string passwordFile;
    std::optional<quorvel::testing::ScopedEnvironment> passwords;
};

} // namespace

TEST_F(PamDeviceAuthContextTest, IsAvailable) {
    PamDeviceAuthContext context(answering(password));
    const auto availability = context.canEvaluate();
    EXPECT_TRUE(availability.available) << availability.errorDescription.value_or("");
}

TEST_F(PamDeviceAuthContextTest, WithoutConversationIsNotAvailable) {
    // A null conversation makes canEvaluate report unavailable with a description. evaluate still
    // replies, once, with notAvailable.
    PamDeviceAuthContext context(nullptr);
    const auto availability = context.canEvaluate();
    EXPECT_FALSE(availability.available);
    EXPECT_TRUE(availability.errorDescription);
    const Outcome outcome = evaluate(context, "Unlock");
    EXPECT_EQ(outcome.code(), Code::notAvailable);
    EXPECT_EQ(outcome.replies, 1);
}

TEST_F(PamDeviceAuthContextTest, RightPasswordApprovesWithOneReply) {
    auto conversation = answering(password);
    PamDeviceAuthContext context(conversation);
    // Set before evaluate; the prompt checked below must carry this title.
    context.setCancelTitle("Cancel");
    const Outcome outcome = evaluate(context, "Quorvel wants to read your secrets.");
    EXPECT_TRUE(outcome.success);
    EXPECT_FALSE(outcome.error) << outcome.message();
    EXPECT_EQ(outcome.replies, 1);

    // The right password needs exactly one prompt. It carries the caller's reason unchanged, a
    // non-empty label, the cancel title and echo off.
    ASSERT_EQ(conversation->prompts.size(), 1u);
    const PamPrompt& prompt = conversation->prompts[0];
    EXPECT_EQ(prompt.reason, "Quorvel wants to read your secrets.");
    EXPECT_FALSE(prompt.label.empty());
    EXPECT_EQ(prompt.cancelTitle, "Cancel");
    EXPECT_FALSE(prompt.echo);
}

TEST_F(PamDeviceAuthContextTest, WrongPasswordFails) {
    PamDeviceAuthContext context(answering("wrong"));
    const Outcome outcome = evaluate(context, "Unlock");
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.code(), Code::failed);
    EXPECT_EQ(outcome.replies, 1);
    // The password is never part of what the owner is told.
    EXPECT_EQ(outcome.message().find("wrong"), std::string::npos);
}

TEST_F(PamDeviceAuthContextTest, CancelRepliesAtOnceWithUserCancel) {
    auto conversation = answering(std::nullopt);
    PamDeviceAuthContext context(conversation);
    const Outcome outcome = evaluate(context, "Unlock");
    EXPECT_EQ(outcome.code(), Code::userCancel);
    EXPECT_EQ(outcome.replies, 1);
    EXPECT_EQ(conversation->prompts.size(), 1u);
    // The service waits about a second after a failure; the cancel's reply does not wait for it.
    EXPECT_LT(outcome.replyAfter, std::chrono::milliseconds(500));
    EXPECT_GE(outcome.finishedAfter, std::chrono::milliseconds(600));
}

TEST_F(PamDeviceAuthContextTest, EmptyPasswordIsRefused) {
    // Even an account whose stored password is empty is not let in with an empty answer.
    files::writeAtomically(passwordFile, currentUser() + "::" + PamDeviceAuthContext::serviceName + "\n");
    PamDeviceAuthContext context(answering(""));
    const Outcome outcome = evaluate(context, "Unlock");
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.code(), Code::failed);
    EXPECT_EQ(outcome.message(), "No password was entered.");
    EXPECT_EQ(outcome.replies, 1);
}

TEST_F(PamDeviceAuthContextTest, AccountCheckRuns) {
    // The password is right, but the account may not use this service: pam_acct_mgmt refuses.
    writePasswords(passwordFile, "some-other-service");
    PamDeviceAuthContext context(answering(password));
    const Outcome outcome = evaluate(context, "Unlock");
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.code(), Code::failed);
    EXPECT_EQ(outcome.replies, 1);
}

TEST_F(PamDeviceAuthContextTest, ConversationErrorPassesUnchanged) {
    // The conversation throws instead of answering; the reply must carry the same code and the
    // same message.
    auto conversation = std::make_shared<ScriptedConversation>(std::deque<ScriptedConversation::Answer>{
        {std::nullopt,
         std::make_exception_ptr(DeviceAuthError(Code::systemCancel, "The program is quitting."))}});
    PamDeviceAuthContext context(conversation);
    const Outcome outcome = evaluate(context, "Unlock");
    EXPECT_EQ(outcome.code(), Code::systemCancel);
    EXPECT_EQ(outcome.message(), "The program is quitting.");
    EXPECT_EQ(outcome.replies, 1);
}

// At quit the conversation throws a system cancel; the program must not wait for PAM to unwind.
TEST_F(PamDeviceAuthContextTest, AConversationErrorRepliesBeforePamHasFinished) {
    // No message this time, so only the code and the timing are checked.
    auto conversation = std::make_shared<ScriptedConversation>(std::deque<ScriptedConversation::Answer>{
        {std::nullopt, std::make_exception_ptr(DeviceAuthError(Code::systemCancel))}});
    PamDeviceAuthContext context(conversation);
    const std::shared_future<void> finished = context.finished();
    struct Reply {
        Steady::time_point at;
        std::size_t running = 0;
    };
    auto replied = std::make_shared<std::promise<Reply>>();
    context.evaluate("Unlock", [replied](bool, std::exception_ptr) {
        // Reads the worker count at the moment of the reply, while the worker may still be inside
        // PAM.
        replied->set_value({Steady::now(), PamWorkers::runningInProcess()});
    });
    auto reply = replied->get_future();
    ASSERT_EQ(reply.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const Reply answered = reply.get();
    EXPECT_GE(answered.running, 1u) << "a worker still in PAM is counted, so that quitting does not wait";
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // The service waits about a second after a failure: the reply came before that wait, not after it.
    EXPECT_GE(Steady::now() - answered.at, std::chrono::milliseconds(500));
    // The worker counts itself out just after it has finished.
    for (const auto deadline = Steady::now() + std::chrono::seconds(20);
         PamWorkers::runningInProcess() != 0 && Steady::now() < deadline;)
        std::this_thread::yield();
    // The count drops only after finished becomes ready, so the loop polls, for up to 20 seconds,
    // before this check.
    EXPECT_EQ(PamWorkers::runningInProcess(), 0u);
}

TEST_F(PamDeviceAuthContextTest, OneEvaluationPerContext) {
    PamDeviceAuthContext context(answering(password));
    EXPECT_TRUE(evaluate(context, "Unlock").success);
    int replies = 0;
    bool success = true;
    // The second evaluate on a used context must reply before evaluate returns, since replies is
    // read right after the call without waiting, and must not succeed.
    context.evaluate("Again", [&](bool ok, std::exception_ptr error) {
        ++replies;
        success = ok && !error;
    });
    EXPECT_EQ(replies, 1);
    EXPECT_FALSE(success);
}

TEST_F(PamDeviceAuthContextTest, LocalAuthenticatorOverPam) {
    // Three contexts, one per unlock, take the answers in order: right password, wrong password,
    // cancel.
    auto conversation = std::make_shared<ScriptedConversation>(std::deque<ScriptedConversation::Answer>{
        {password, nullptr}, {"wrong", nullptr}, {std::nullopt, nullptr}});
    std::vector<std::shared_future<void>> workers;
    const DeviceAuthContextFactory pam = PamDeviceAuthContext::factory(conversation);
    // Each unlock makes a new context from the factory, and this wrapper keeps its finished future
    // before handing it on.
    LocalAuthenticator authenticator([&]() -> std::unique_ptr<DeviceAuthContext> {
        auto context = pam();
        // Keeps a handle on each worker, so that the test ends only once PAM has.
        workers.push_back(static_cast<PamDeviceAuthContext&>(*context).finished());
        return context;
    });
    // Must not throw; any exception here fails the test.
    authenticator.unlock("Unlock Quorvel", ApprovalCapability::readSecrets);
    try {
        authenticator.unlock("Unlock Quorvel", ApprovalCapability::readSecrets);
        ADD_FAILURE() << "a wrong password approved";
    } catch (const DeviceAuthError& error) {
        EXPECT_EQ(error.code(), Code::failed);
    }
    try {
        authenticator.unlock("Unlock Quorvel", ApprovalCapability::readSecrets);
        ADD_FAILURE() << "a cancel approved";
    } catch (const DeviceAuthError& error) {
        EXPECT_EQ(error.code(), Code::userCancel);
    }
    // One prompt per context; a retry inside one context would raise the count.
    EXPECT_EQ(conversation->prompts.size(), 3u);
    for (const auto& worker : workers)
        EXPECT_EQ(worker.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

TEST_F(PamDeviceAuthContextTest, TheWorkersOwnerWaitsForAWorkerStillUnwindingAfterACancel) {
    auto conversation = answering(std::nullopt);
    // Watches the conversation without keeping it alive; after the move the factory and its
    // contexts hold the only strong references.
    const std::weak_ptr<ScriptedConversation> watched = conversation;
    std::shared_future<void> finished;
    auto replied = std::make_shared<std::promise<Code>>();
    {
        DeviceAuthContextFactory factory = PamDeviceAuthContext::factory(std::move(conversation));
        std::unique_ptr<DeviceAuthContext> context = factory();
        finished = static_cast<PamDeviceAuthContext&>(*context).finished();
        context->evaluate("Unlock", [replied](bool, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const DeviceAuthError& refusal) {
                replied->set_value(refusal.code());
            } catch (...) {
                replied->set_value(Code::notAvailable);
            }
        });
        auto reply = replied->get_future();
        ASSERT_EQ(reply.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_EQ(reply.get(), Code::userCancel);

        // PAM waits out its failure delay; the caller's context goes without waiting for it.
        context.reset();
        EXPECT_EQ(finished.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
            << "the worker had ended before the test could see it busy";
        EXPECT_FALSE(watched.expired()) << "the busy worker still talks to the conversation";
    }
    // The factory was the owner's last holder: its destruction joined the worker, then let go of the
    // conversation.
    EXPECT_EQ(finished.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_TRUE(watched.expired());
}

TEST_F(PamDeviceAuthContextTest, AContextWithoutSharedWorkersJoinsItsOwnWorker) {
    auto conversation = answering(std::nullopt);
    std::shared_future<void> finished;
    {
        // Built directly rather than through a factory, so its destructor must join the worker
        // itself; finished is ready right after the scope.
        PamDeviceAuthContext context(conversation);
        finished = context.finished();
        auto replied = std::make_shared<std::promise<void>>();
        context.evaluate("Unlock", [replied](bool, std::exception_ptr) { replied->set_value(); });
        replied->get_future().wait();
    }
    EXPECT_EQ(finished.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}
