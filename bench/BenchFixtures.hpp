#pragma once

#include "core/model/EnvVariable.hpp"
#include "core/support/Date.hpp"
#include "core/support/Uuid.hpp"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel::bench {

// A fresh folder under the temporary directory; the caller removes it.
inline std::filesystem::path scratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Pasted dotenv text of `lines` lines, every 250th of them not an assignment.
inline std::string pastedBlock(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += i % 250 == 0 ? "not an assignment " + std::to_string(i) + "\n"
                             : "SERVICE_KEY_" + std::to_string(i) + "=value-" + std::to_string(i) +
                                   "-abcdefghijklmnop\n";
    return text;
}

// KEY_0 … KEY_{count-1} with short values in the project scope.
inline std::vector<EnvVariable> numberedVariables(int count) {
    std::vector<EnvVariable> variables;
    variables.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        variables.push_back({Uuid::random(), "KEY_" + std::to_string(i), "value " + std::to_string(i),
                             "project", currentDate()});
    return variables;
}

} // namespace quorvel::bench
