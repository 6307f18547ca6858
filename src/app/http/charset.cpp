// Response body decoding.
#include "app/http/charset.h"

#include "app/http/encoding_labels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf8.h>

namespace varnoth::http {
namespace {

bool is_token_char(char c) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return alnum || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_ows(char c) {
    return c == ' ' || c == '\t';
}

char lower_ascii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Reads a token at `pos`; empty when there is none.
std::string_view take_token(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && is_token_char(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
}

void skip_ows(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && is_ows(text[pos]))
        ++pos;
}

// The length of the leading all-ASCII run, 8 bytes at a time.
std::size_t ascii_prefix(std::string_view bytes) {
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080ULL) break;
    }
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
        ++i;
    return i;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        i += ascii_prefix(bytes.substr(i));
        if (i >= bytes.size()) break;
        // ICU's macro works on int32_t offsets: validate one code point at a time from here.
        const auto* s = reinterpret_cast<const uint8_t*>(bytes.data() + i);
        const auto length = static_cast<int32_t>(std::min<std::size_t>(bytes.size() - i, 4));
        int32_t offset = 0;
        UChar32 c;
        U8_NEXT(s, offset, length, c);
        if (c < 0) return false;
        i += static_cast<std::size_t>(offset);
    }
    return true;
}

void append_utf8(std::string& out, char32_t c) {
    char buffer[4];
    int32_t length = 0;
    // Every code point passed here is a valid scalar value: U8_APPEND_UNSAFE cannot fail.
    U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buffer), length, static_cast<UChar32>(c));
    out.append(buffer, static_cast<std::size_t>(length));
}

// ISO-8859-16 from 0xA0 up (below, it is ISO-8859-1).
constexpr std::array<char16_t, 96> kIso8859_16High = {
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB,
    0x0179, 0x00AD, 0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7,
    0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A, 0x0170, 0x00D9, 0x00DA, 0x00DB,
    0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF};

std::string decode_single_byte(std::string_view bytes, char32_t (*map)(unsigned char)) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out.push_back(ch);
        else
            append_utf8(out, map(c));
    }
    return out;
}

// ICU substitutes U+001A for an unassigned byte of some single-byte converters; the
// Encoding Standard wants U+FFFD for every malformed or unmapped sequence.
void U_CALLCONV write_replacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                  UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) return; // reset, close, clone: nothing to write
    *status = U_ZERO_ERROR;
    static const UChar kReplacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

struct ConverterDeleter {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterDeleter>;

Converter open_converter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    if (U_FAILURE(status)) return nullptr;
    return converter;
}

// Decodes through ICU straight into UTF-8, a block at a time, so that a large body never
// exists as UTF-16 in full.
std::optional<std::string> decode_with_icu(std::string_view bytes, const char* name) {
    Converter source = open_converter(name);
    Converter target = open_converter("UTF-8");
    if (!source || !target) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(source.get(), write_replacement, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;

    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    std::array<char, 64 * 1024> block;
    std::array<UChar, 8 * 1024> pivot;
    UChar* pivot_source = pivot.data();
    UChar* pivot_target = pivot.data();
    const char* in = bytes.data();
    const char* in_end = in + bytes.size();
    bool reset = true;
    while (true) {
        char* written = block.data();
        status = U_ZERO_ERROR;
        ucnv_convertEx(target.get(), source.get(), &written, block.data() + block.size(), &in,
                       in_end, pivot.data(), &pivot_source, &pivot_target,
                       pivot.data() + pivot.size(), reset, true, &status);
        reset = false;
        out.append(block.data(), static_cast<std::size_t>(written - block.data()));
        if (status == U_BUFFER_OVERFLOW_ERROR) continue;
        if (U_FAILURE(status)) return std::nullopt;
        return out;
    }
}

} // namespace

std::optional<std::string> charset_parameter(std::string_view value) {
    // media-type = type "/" subtype *( OWS ";" OWS parameter ), RFC 9110 section 8.3.1.
    std::size_t pos = 0;
    skip_ows(value, pos);
    if (take_token(value, pos).empty() || pos >= value.size() || value[pos] != '/')
        return std::nullopt;
    ++pos;
    if (take_token(value, pos).empty()) return std::nullopt;
    std::optional<std::string> charset;
    while (true) {
        skip_ows(value, pos);
        if (pos == value.size()) return charset;
        if (value[pos] != ';') return std::nullopt;
        ++pos;
        skip_ows(value, pos);
        if (pos == value.size()) return charset;
        if (value[pos] == ';') continue;
        const std::string_view name = take_token(value, pos);
        if (name.empty() || pos >= value.size() || value[pos] != '=') return std::nullopt;
        ++pos;
        std::string parameter;
        if (pos < value.size() && value[pos] == '"') {
            ++pos;
            bool closed = false;
            while (pos < value.size()) {
                char c = value[pos++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && pos < value.size()) c = value[pos++];
                parameter.push_back(c);
            }
            if (!closed) return std::nullopt;
        } else {
            const std::string_view token = take_token(value, pos);
            if (token.empty()) return std::nullopt;
            parameter = token;
        }
        std::string lowered(name);
        for (char& c : lowered)
            c = lower_ascii(c);
        if (lowered == "charset" && !charset) charset = std::move(parameter);
    }
}

const Encoding& encoding_for_label(std::string_view label) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
    };
    while (!label.empty() && blank(label.front()))
        label.remove_prefix(1);
    while (!label.empty() && blank(label.back()))
        label.remove_suffix(1);
    std::string lowered(label);
    for (char& c : lowered)
        c = lower_ascii(c);
    const auto labels = encoding_labels();
    const auto it =
        std::ranges::lower_bound(labels, std::string_view(lowered), {}, &EncodingLabel::label);
    if (it == labels.end() || it->label != lowered) return utf8_encoding();
    return *it->encoding;
}

std::string decode(std::string bytes, const Encoding& encoding) {
    if (encoding.kind == DecoderKind::replacement)
        return bytes.empty() ? std::string() : "\xEF\xBF\xBD";
    if (encoding.ascii_compatible && ascii_prefix(bytes) == bytes.size()) return bytes;
    switch (encoding.kind) {
    case DecoderKind::utf8:
        if (is_valid_utf8(bytes)) return bytes;
        break;
    case DecoderKind::x_user_defined:
        return decode_single_byte(bytes,
                                  [](unsigned char c) -> char32_t { return 0xF780 + (c - 0x80); });
    case DecoderKind::iso8859_16:
        return decode_single_byte(bytes, [](unsigned char c) -> char32_t {
            return c < 0xA0 ? c : kIso8859_16High[c - 0xA0];
        });
    case DecoderKind::icu:
    case DecoderKind::replacement:
        break;
    }
    const char* converter = encoding.kind == DecoderKind::icu ? encoding.icu_name : "UTF-8";
    if (auto text = decode_with_icu(bytes, converter)) return std::move(*text);
    // Only a converter missing from ICU's data gets here: fall back to UTF-8, as for an
    // unknown label, rather than answer with bytes that are no text.
    if (auto text = decode_with_icu(bytes, "UTF-8")) return std::move(*text);
    return {};
}

std::string decode_body(std::string bytes, const std::optional<std::string>& content_type) {
    const auto charset = content_type ? charset_parameter(*content_type) : std::nullopt;
    return decode(std::move(bytes), charset ? encoding_for_label(*charset) : utf8_encoding());
}

} // namespace varnoth::http
