/*
 * Tests errorText, which turns a captured exception into one sentence for the user. Known error
 * types yield their own message, and filesystem errors shrink to the file's name plus the system
 * message. Anything else, including a non-exception payload or a null pointer, falls back to a
 * generic sentence. Every case also checks that a secret placed in paths, messages or arguments
 * never reaches the text.
 */
#include "app/logic/ErrorText.hpp"

#include "core/auth/DeviceAuthError.hpp"
#include "core/model/QuorvelError.hpp"
#include "core/support/FileSystem.hpp"
#include "core/support/Json.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <system_error>

namespace quorvel {
namespace {

// One table row: a label for SCOPED_TRACE, the error to render, and the exact text expected.
struct ErrorTextCase {
    const char* name;
    std::exception_ptr error;
    std::string expected;
};

TEST(ErrorText, GivesTheSentenceOfEachKnownErrorAndNothingElse) {
    const std::string secret = "s3cr3t-value";
    // The filesystem_error row hides the secret in both its what text and its path's directory, so
    // only the final component .env may appear. The system_error row puts the secret in its what
    // text, which must give way to the error code's own message.
    const std::vector<ErrorTextCase> cases = {
        {"core error", std::make_exception_ptr(QuorvelError::invalidRequest("Project name is required.")),
         "Project name is required."},
        {"variable not found", std::make_exception_ptr(QuorvelError::variableNotFound("API_KEY")),
         QuorvelError::variableNotFound("API_KEY").what()},
        {"cancelled prompt", std::make_exception_ptr(DeviceAuthError(DeviceAuthError::Code::userCancel)),
         "Authentication was cancelled."},
        {"PAM's own words",
         std::make_exception_ptr(
             DeviceAuthError(DeviceAuthError::Code::failed, "The password was not accepted.")),
         "The password was not accepted."},
        {"damaged JSON", std::make_exception_ptr(JsonDecodingError("vaults[0].name: expected a string")),
         "vaults[0].name: expected a string"},
        {"file error",
         std::make_exception_ptr(FileError(std::make_error_code(std::errc::permission_denied),
                                           "The file “.env” couldn’t be opened.")),
         "The file “.env” couldn’t be opened."},
        {"filesystem error names only the file",
         std::make_exception_ptr(std::filesystem::filesystem_error(
             "rename " + secret, std::filesystem::path("/home/me/" + secret + "/.env"),
             std::make_error_code(std::errc::no_such_file_or_directory))),
         "The file “.env” couldn’t be used: No such file or directory."},
        {"system error gives its code's message",
         std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::io_error), secret)),
         "Input/output error"},
        {"unknown error text may hold anything", std::make_exception_ptr(std::runtime_error(secret)),
         "The operation couldn’t be completed."},
        {"not even an exception", std::make_exception_ptr(42), "The operation couldn’t be completed."},
        {"no error at all", nullptr, "The operation couldn’t be completed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = errorText(c.error);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(text.find(secret), std::string::npos);
    }
}

// A DeviceAuthError without text of its own renders as its code's default message; rfind at
// position 0 tests only whether the text starts with the prefix.
TEST(ErrorText, NeverPrefixesTheAuthenticationError) {
    const std::string text =
        errorText(std::make_exception_ptr(DeviceAuthError(DeviceAuthError::Code::lockedOut)));
    EXPECT_EQ(text, DeviceAuthError::defaultMessage(DeviceAuthError::Code::lockedOut));
    EXPECT_EQ(text.rfind("Authentication failed: ", 0), std::string::npos);
}

} // namespace
} // namespace quorvel
