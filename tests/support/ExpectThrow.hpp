#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <typeinfo>

namespace quorvel::testing {

// Passes only when `action` throws an `Error` (or an error derived from it) whose what() is exactly
// `message`: another kind of error, another text, or no error at all fails.
//     EXPECT_TRUE(throwsError<QuorvelError>([&] { service.renameVault(id, ""); }, "Vault name is
//     required."));
template <class Error>
::testing::AssertionResult throwsError(const std::function<void()>& action, const std::string& message) {
    try {
        action();
    } catch (const Error& error) {
        if (error.what() == message)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "threw \"" << error.what() << "\", expected \"" << message << "\"";
    } catch (const std::exception& error) {
        return ::testing::AssertionFailure()
               << "threw another kind of error (" << typeid(error).name() << ", \"" << error.what()
               << "\"), expected " << typeid(Error).name();
    } catch (...) {
        return ::testing::AssertionFailure() << "threw something that is not a std::exception";
    }
    return ::testing::AssertionFailure() << "threw nothing, expected \"" << message << "\"";
}

// The message of the `Error` that `action` throws; "(no error)" or "(another kind of error: ...)" otherwise.
// For checks of part of a message, such as one that must never quote its input.
template <class Error> std::string thrownMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    } catch (const std::exception& error) {
        return std::string("(another kind of error: ") + error.what() + ")";
    }
    return "(no error)";
}

} // namespace quorvel::testing
