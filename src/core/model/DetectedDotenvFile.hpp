#pragma once

#include "core/model/EnvVariable.hpp"
#include "core/model/MultiLineValue.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// A dotenv file found by a folder scan; never stored.
struct DetectedDotenvFile {
    // Without a project path, the folder that contains `path` is taken.
    DetectedDotenvFile(std::string fileName, std::string path, std::optional<std::string> projectPath,
                       std::vector<EnvVariable> variables, std::vector<MultiLineValue> multiLineValues = {});

    std::string fileName;
    std::string path;
    std::string projectPath;
    std::vector<EnvVariable> variables;
    // Left out of `variables`, so that an upload names them and never stores a part of one.
    std::vector<MultiLineValue> multiLineValues;

    const std::string& id() const { return path; }

    friend bool operator==(const DetectedDotenvFile& a, const DetectedDotenvFile& b);
};

} // namespace quorvel
