#pragma once

#include <string>

namespace quorvel {

// Where `qorv export` sends the variables: a file (the path as typed) or standard output.
class QorvExportDestination {
public:
    enum class Kind { file, standardOutput };

    static QorvExportDestination file(std::string path) { return {Kind::file, std::move(path)}; }
    static QorvExportDestination standardOutput() { return {Kind::standardOutput, {}}; }

    Kind kind() const noexcept { return kind_; }
    // The target path; empty for standard output.
    const std::string& path() const noexcept { return path_; }

    friend bool operator==(const QorvExportDestination& a, const QorvExportDestination& b);

private:
    QorvExportDestination(Kind kind, std::string path) : kind_(kind), path_(std::move(path)) {}

    Kind kind_;
    std::string path_;
};

} // namespace quorvel
