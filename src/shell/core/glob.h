#pragma once
// Glob patterns over whole texts, case-sensitive: "*" any run of characters ("/"
// included), "?" one character, "[abc]", "[a-z]" and "[!a-z]" one character of (or not
// of) a set, "\" takes the next character literally. Compiled once; matching allocates
// nothing.
//
// Written here because the window-label and opener-address patterns of the access rules
// need compile-time validation and "/"-agnostic "*", which fnmatch(3) offers neither of.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

class GlobPattern {
public:
    // Fails on an unclosed "[" or a "\" at the end, with a text saying which.
    [[nodiscard]] static std::expected<GlobPattern, std::string> compile(std::string_view pattern);

    [[nodiscard]] bool matches(std::string_view text) const;
    [[nodiscard]] const std::string& text() const { return m_text; }

private:
    struct Token {
        enum class Kind { literal, any_one, any_run, set } kind;
        char literal = 0;
        bool negated = false;
        std::vector<std::pair<unsigned char, unsigned char>> ranges; // inclusive
        static Token of(Kind kind, char literal = 0) { return Token{kind, literal, false, {}}; }
    };
    [[nodiscard]] static bool token_matches(const Token& token, char c);

    std::string m_text;
    std::vector<Token> m_tokens;
};

} // namespace shell
