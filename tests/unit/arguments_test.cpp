// The argument decoder against every argument type and the ways a call can get it wrong.
#include <gtest/gtest.h>

#include "app/commands/arguments.h"

namespace {

using varnoth::ArgSpec;
using varnoth::ArgType;
using varnoth::decode_arguments;
using varnoth::Payload;
using nlohmann::json;

struct TypeCase {
    const char* name;
    ArgType type;
    json value;
    const char* reason; // nullptr: accepted
};

TEST(Arguments, EachTypeAgainstEachJsonType) {
    const TypeCase cases[] = {
        {"text/string", ArgType::text, "x", nullptr},
        {"text/int", ArgType::text, 5, "invalid type: integer `5`, expected a string"},
        {"text/null", ArgType::text, nullptr, "invalid type: null, expected a string"},
        {"text/bool", ArgType::text, true, "invalid type: boolean `true`, expected a string"},
        {"text/array", ArgType::text, json::array(), "invalid type: sequence, expected a string"},
        {"text/object", ArgType::text, json::object(), "invalid type: map, expected a string"},
        {"optional/null", ArgType::optional_text, nullptr, nullptr},
        {"optional/string", ArgType::optional_text, "", nullptr},
        {"optional/int", ArgType::optional_text, 5, "invalid type: integer `5`, expected a string"},
        {"number/int", ArgType::number, 520, nullptr},
        {"number/fraction", ArgType::number, 520.5, nullptr},
        {"number/string", ArgType::number, "300", "invalid type: string \"300\", expected f64"},
        {"number/null", ArgType::number, nullptr, "invalid type: null, expected f64"},
        {"map/strings", ArgType::text_map, json{{"A", "1"}, {"a", "2"}}, nullptr},
        {"map/int value", ArgType::text_map, json{{"A", 1}}, "invalid type: integer `1`, expected a string"},
        {"map/array", ArgType::text_map, json::array({"x"}), "invalid type: sequence, expected a map"},
    };
    for (const auto& c : cases) {
        const std::vector<ArgSpec> schema{{"v", c.type}};
        auto out = decode_arguments("cmd", schema, json{{"v", c.value}}, Payload::json);
        if (!c.reason) {
            EXPECT_TRUE(out) << c.name << ": " << out.error();
            continue;
        }
        ASSERT_FALSE(out) << c.name;
        EXPECT_EQ(out.error(), std::string("invalid args `v` for command `cmd`: ") + c.reason) << c.name;
    }
}

TEST(Arguments, DecodedValuesKeepTheirForm) {
    const std::vector<ArgSpec> schema{
        {"label", ArgType::text}, {"width", ArgType::number}, {"title", ArgType::optional_text},
        {"extra", ArgType::optional_text}, {"headers", ArgType::text_map}};
    auto out = decode_arguments("c", schema,
                                json{{"label", "brelun"}, {"width", 520.5}, {"extra", nullptr},
                                     {"headers", {{"X", "1"}, {"x", "2"}}}, {"ignored", 1}},
                                Payload::json);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->text("label"), "brelun");
    EXPECT_EQ(out->number("width"), 520.5);
    EXPECT_FALSE(out->optional_text("title"));
    EXPECT_FALSE(out->optional_text("extra"));
    EXPECT_EQ(out->text_map("headers").size(), 2u);
}

TEST(Arguments, MissingKeysAndFirstFailureWins) {
    const std::vector<ArgSpec> schema{{"width", ArgType::number}, {"height", ArgType::number}};
    auto missing = decode_arguments("resize_popover", schema, json{{"width", 300}}, Payload::json);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "invalid args `height` for command `resize_popover`: command resize_popover missing required key height");
    auto both = decode_arguments("resize_popover", schema, json{{"width", "a"}}, Payload::json);
    ASSERT_FALSE(both);
    EXPECT_TRUE(both.error().starts_with("invalid args `width` for command `resize_popover`: invalid type: "));
}

TEST(Arguments, BytesPayloadFailsAtTheFirstKeyOnly) {
    const std::vector<ArgSpec> schema{{"url", ArgType::text}, {"headers", ArgType::text_map}};
    auto out = decode_arguments("http_get", schema, nullptr, Payload::bytes);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), "invalid args `url` for command `http_get`: command http_get expected a value for key url "
                           "but the IPC call used a bytes payload");
    // A command without arguments does not look at the payload.
    EXPECT_TRUE(decode_arguments("close_popover", {}, nullptr, Payload::bytes));
}

} // namespace
