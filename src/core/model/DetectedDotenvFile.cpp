/*
 * Builds a scanned dotenv file, taking its project path from the file's folder when none is given,
 * and compares files field by field.
 */
#include "core/model/DetectedDotenvFile.hpp"

#include "core/model/Equality.hpp"

#include <filesystem>

namespace quorvel {

namespace {

// The folder that contains the file: the path with its last component removed.
std::string containingFolder(const std::string& path) {
    std::filesystem::path p(path);
    // A path such as "/a/b/" ends in an empty name, so it is stepped up once and then yields "/a";
    // the has_relative_path test stops the loop at the root.
    while (p.has_relative_path() && p.filename().empty())
        p = p.parent_path(); // a trailing "/" names no component
    return p.parent_path().string();
}

} // namespace

DetectedDotenvFile::DetectedDotenvFile(std::string fileName_, std::string path_,
                                       std::optional<std::string> projectPath_,
                                       std::vector<EnvVariable> variables_,
                                       std::vector<MultiLineValue> multiLineValues_)
    : fileName(std::move(fileName_)), path(std::move(path_)),
      projectPath(projectPath_ ? std::move(*projectPath_) : containingFolder(path)),
      variables(std::move(variables_)), multiLineValues(std::move(multiLineValues_)) {}

bool operator==(const DetectedDotenvFile& a, const DetectedDotenvFile& b) {
    using equality::same;
    // Multi-line values use their own operator==, and the other fields go through equality::same.
    return same(a.fileName, b.fileName) && same(a.path, b.path) && same(a.projectPath, b.projectPath) &&
           same(a.variables, b.variables) && a.multiLineValues == b.multiLineValues;
}

} // namespace quorvel
