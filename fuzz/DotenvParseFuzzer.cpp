// Parsing never fails, and rendered writable variables read back as they were.
#include "FuzzCheck.hpp"

#include <algorithm>

using namespace quorvel;
using namespace quorvel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    std::string joined;
    for (const auto& line : DotenvCodec::splitPhysicalLines(input))
        joined.append(line.text).append(line.ending);
    require(joined == input, "the physical lines join back to the text");
    for (const auto& variable : DotenvCodec::parse(input, "project"))
        require(!variable.key.empty() && !hasLineBreak(variable.key) && !hasLineBreak(variable.value),
                "parsed keys and values stay on their line");

    // The input read as NUL-separated key and value fields.
    const auto parts = fields(input, '\0');
    std::vector<EnvVariable> variables;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        if (isValidKey(parts[i]) && text::isValidUtf8(parts[i + 1]) && !hasLineBreak(parts[i + 1]))
            variables.push_back({Uuid::random(), parts[i], parts[i + 1], "project", currentDate()});
    // Every value renders; only what may be handed out has to read back, since the rest is refused first.
    (void)DotenvCodec::render(variables);
    std::erase_if(variables, [](const EnvVariable& variable) { return !isWritable(variable.value); });
    const auto read = DotenvCodec::parse(DotenvCodec::render(variables), "project");
    std::stable_sort(variables.begin(), variables.end(),
                     [](const auto& a, const auto& b) { return text::canonicalLess(a.key, b.key); });
    require(read.size() == variables.size(), "every rendered variable reads back");
    for (std::size_t i = 0; i < read.size(); ++i)
        require(read[i].key == variables[i].key && read[i].value == variables[i].value,
                "a rendered variable reads back unchanged");
    // It also reads back through an import, never as a value over several lines.
    const auto imported = DotenvCodec::parseSingleLineValues(DotenvCodec::render(variables), "project");
    require(imported.multiLineValues.empty() && imported.variables.size() == variables.size(),
            "a writable variable is read on its own line");
    for (std::size_t i = 0; i < variables.size(); ++i)
        require(imported.variables[i].value == variables[i].value, "a writable variable imports unchanged");
    return 0;
}
