#pragma once
// The failure texts of the relay, as the page receives them. A failure that concerns a
// known address carries it: kind + " for url (" + address + ")".

#include <string>
#include <string_view>

namespace varnoth::http {

inline constexpr std::string_view kBuilderErrorText = "builder error";
inline constexpr std::string_view kSendingErrorText = "error sending request";
inline constexpr std::string_view kRedirectErrorText = "error following redirect";
inline constexpr std::string_view kBodyErrorText = "error decoding response body";

[[nodiscard]] inline std::string for_url(std::string_view kind, std::string_view address) {
    std::string text(kind);
    text += " for url (";
    text += address;
    text += ')';
    return text;
}

} // namespace varnoth::http
