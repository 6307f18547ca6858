#pragma once
// The label table of the WHATWG Encoding Standard.

#include "app/http/charset.h"

#include <span>
#include <string_view>

namespace varnoth::http {

struct EncodingLabel {
    std::string_view label; // lower case
    const Encoding* encoding;
};

// Sorted by label.
[[nodiscard]] std::span<const EncodingLabel> encoding_labels();
[[nodiscard]] const Encoding& utf8_encoding();

} // namespace varnoth::http
