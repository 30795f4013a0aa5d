#pragma once

#include "core/model/QuorvelError.hpp"
#include "core/support/Uuid.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace quorvel::testing {

inline const std::string vault = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
inline const Uuid vaultID = *Uuid::parse(vault);

// The message of the invalidRequest that `parse` throws; fails the test for any other outcome.
inline std::string invalidRequestMessage(const std::function<void()>& parse) {
    try {
        parse();
    } catch (const QuorvelError& error) {
        EXPECT_EQ(error.kind(), QuorvelError::Kind::invalidRequest);
        return error.payload();
    }
    ADD_FAILURE() << "parse accepted the arguments";
    return {};
}

} // namespace quorvel::testing
