#include "shell/core/glob.h"

namespace shell {

std::expected<GlobPattern, std::string> GlobPattern::compile(std::string_view pattern) {
    GlobPattern glob;
    glob.m_text = pattern;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '*') {
            // A run of stars means what one star means.
            if (glob.m_tokens.empty() || glob.m_tokens.back().kind != Token::Kind::any_run)
                glob.m_tokens.push_back(Token::of(Token::Kind::any_run));
        } else if (c == '?') {
            glob.m_tokens.push_back(Token::of(Token::Kind::any_one));
        } else if (c == '\\') {
            if (++i == pattern.size())
                return std::unexpected("glob pattern \"" + std::string(pattern) +
                                       "\" ends in an escape");
            glob.m_tokens.push_back(Token::of(Token::Kind::literal, pattern[i]));
        } else if (c == '[') {
            Token set = Token::of(Token::Kind::set);
            size_t j = i + 1;
            if (j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^')) {
                set.negated = true;
                ++j;
            }
            const size_t first = j;
            for (; j < pattern.size() && (pattern[j] != ']' || j == first); ++j) {
                const auto low = static_cast<unsigned char>(pattern[j]);
                if (j + 2 < pattern.size() && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
                    set.ranges.emplace_back(low, static_cast<unsigned char>(pattern[j + 2]));
                    j += 2;
                } else {
                    set.ranges.emplace_back(low, low);
                }
            }
            if (j >= pattern.size())
                return std::unexpected("glob pattern \"" + std::string(pattern) +
                                       "\" has an unclosed character class");
            glob.m_tokens.push_back(std::move(set));
            i = j;
        } else {
            glob.m_tokens.push_back(Token::of(Token::Kind::literal, c));
        }
    }
    return glob;
}

bool GlobPattern::token_matches(const Token& token, char c) {
    switch (token.kind) {
    case Token::Kind::literal:
        return token.literal == c;
    case Token::Kind::any_one:
        return true;
    case Token::Kind::set: {
        const auto u = static_cast<unsigned char>(c);
        bool in = false;
        for (const auto& [low, high] : token.ranges)
            in = in || (u >= low && u <= high);
        return in != token.negated;
    }
    case Token::Kind::any_run:
        break;
    }
    return false;
}

// Every token but "*" takes exactly one character, so backtracking to the last star is
// enough: the match costs at most text length × pattern length steps.
bool GlobPattern::matches(std::string_view text) const {
    size_t t = 0, p = 0;
    size_t star = std::string::npos, star_text = 0;
    while (t < text.size()) {
        if (p < m_tokens.size() && m_tokens[p].kind == Token::Kind::any_run) {
            star = p++;
            star_text = t;
        } else if (p < m_tokens.size() && token_matches(m_tokens[p], text[t])) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++star_text;
        } else {
            return false;
        }
    }
    while (p < m_tokens.size() && m_tokens[p].kind == Token::Kind::any_run)
        ++p;
    return p == m_tokens.size();
}

} // namespace shell
