#include "core/support/JsonSpans.hpp"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

std::vector<std::string> texts(std::string_view text, const std::vector<jsonspans::Span>& spans) {
    std::vector<std::string> out;
    for (const auto& span : spans)
        out.emplace_back(span.of(text));
    return out;
}

} // namespace

// Values are cut where the text says, whatever their strings hold: brackets, escaped quotes, escaped
// backslashes before a closing quote.
TEST(JsonSpans, ElementsAndMembersAreCutWhereTheValuesEnd) {
    const std::string text = R"( [ "a]\"}", {"k" : [1, {"x":"\\"}]} , -1.5e3,true ,null, [] ] )";
    const auto whole = jsonspans::value(text);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->of(text), text.substr(1, text.size() - 2));
    EXPECT_EQ(whole->depth, 4u);
    const auto elements = jsonspans::elements(text, *whole);
    ASSERT_TRUE(elements);
    EXPECT_EQ(texts(text, *elements), (std::vector<std::string>{R"("a]\"}")", R"({"k" : [1, {"x":"\\"}]})",
                                                                "-1.5e3", "true", "null", "[]"}));
    EXPECT_EQ((*elements)[1].depth, 3u);
    EXPECT_EQ((*elements)[0].depth, 0u);

    const std::string object = R"({"a\u0062":1,"saveNotes" :  [ {} ] })";
    const auto members = jsonspans::members(object, *jsonspans::value(object));
    ASSERT_TRUE(members);
    ASSERT_EQ(members->size(), 2u);
    EXPECT_TRUE(jsonspans::named(object, (*members)[0], "ab"));
    EXPECT_TRUE(jsonspans::named(object, (*members)[1], "saveNotes"));
    EXPECT_EQ((*members)[1].value.of(object), "[ {} ]");
    EXPECT_EQ(jsonspans::minified((*members)[1].value.of(object)), "[{}]");
    EXPECT_EQ(jsonspans::minified(R"({ "a b" : [ 1 , "c\" d" ] })"), R"({"a b":[1,"c\" d"]})");
}

// Depth costs no stack: a value nested a million deep is measured like any other.
TEST(JsonSpans, ADeepValueIsMeasuredWithoutRecursion) {
    const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
    const auto span = jsonspans::value(deep);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->depth, 1'000'000u);
    EXPECT_EQ(span->size(), deep.size());
}

// Text that is not JSON gives nothing, never a read past its end.
TEST(JsonSpans, TextThatIsNotJsonGivesNothing) {
    for (const std::string bad : {"", "   ", "[", "[1,", "[1 2]", "{\"a\" 1}", "{\"a\":}", "[}", "\"open",
                                  "\"escaped end\\\"", "{1:2}", "[1,]"}) {
        SCOPED_TRACE(bad);
        const auto span = jsonspans::value(bad);
        if (!span)
            continue;
        const bool array = bad[span->begin] == '[';
        EXPECT_FALSE(array ? jsonspans::elements(bad, *span).has_value()
                           : jsonspans::members(bad, *span).has_value());
    }
}
