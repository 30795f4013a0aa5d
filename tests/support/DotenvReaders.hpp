#pragma once

#include "core/model/EnvVariable.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel::testing {

// This program's reader, and the readers most projects load a .env file with, run on a file as their users
// run them: python-dotenv (dotenv_values without its ${VAR} expansion) and npm dotenv 16 (dotenv.parse).
// Values travel in the file and the answer as JSON on standard output; no shell is involved.
enum class DotenvReaderProgram { ours, python, npm };
inline constexpr DotenvReaderProgram everyDotenvReader[] = {
    DotenvReaderProgram::ours, DotenvReaderProgram::python, DotenvReaderProgram::npm};

std::string nameOf(DotenvReaderProgram reader);
// A name fit for a test's name.
std::string testNameOf(DotenvReaderProgram reader);
inline void PrintTo(DotenvReaderProgram reader, std::ostream* out) {
    *out << nameOf(reader);
}

// Why the reader cannot be run here, or nothing when it can. npm dotenv is installed into the build folder
// the first time it is asked for (when npm is there and its registry answers).
std::optional<std::string> unavailable(DotenvReaderProgram reader);
// Whether a reader that cannot run fails the test rather than skips it: under ./test, which installs every
// reader and says so in QUORVEL_TEST_EVERY_DOTENV_READER. A plain ctest without them skips, saying why.
bool isEveryDotenvReaderRequired();

} // namespace quorvel::testing

// Ends the test when the reader cannot be run here: a failure where every reader is required, else a skip.
#define QUORVEL_REQUIRE_DOTENV_READER(reader)                                                                \
    do {                                                                                                     \
        if (const auto quorvelReaderMissing = ::quorvel::testing::unavailable(reader)) {                     \
            if (::quorvel::testing::isEveryDotenvReaderRequired())                                           \
                GTEST_FAIL() << *quorvelReaderMissing;                                                       \
            GTEST_SKIP() << *quorvelReaderMissing;                                                           \
        }                                                                                                    \
    } while (false)

namespace quorvel::testing {

// What the reader reads from the file: each key with its value (a key without one is left out). Throws, with
// the reader's exit status, when it fails.
std::map<std::string, std::string> readWith(DotenvReaderProgram reader, const std::filesystem::path& file);
// The same for each file, read one by one in one run of the reader.
std::vector<std::map<std::string, std::string>> readEach(DotenvReaderProgram reader,
                                                         const std::vector<std::filesystem::path>& files);

// Values with every quote, escape and spacing a dotenv reader knows, without line breaks: each has a form
// that every reader reads back unchanged.
const std::vector<std::string>& valuesEveryReaderKeeps();
// Those values under keys of their own: K0, K1, ...
std::vector<EnvVariable> variablesEveryReaderKeeps();
// Each variable the reader read differently, one line per key; empty when it read every value as it is.
std::string differences(const std::vector<EnvVariable>& expected,
                        const std::map<std::string, std::string>& read);

// Values for which no form is read back the same by all readers.
const std::vector<std::string>& valuesNoFormKeeps();

} // namespace quorvel::testing
