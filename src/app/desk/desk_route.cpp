// Route sanitising on ICU character properties, and the navigation script.
#include "app/desk/desk_route.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace varnoth {
namespace {

constexpr std::string_view kAppPrefix = "/app/";

// The template's three insertion points are marked by this placeholder.
constexpr std::string_view kRoutePlaceholder = "{route}";
constexpr std::string_view kNavigationTemplate =
    "try{ (window.frappe&&frappe.set_route)?frappe.set_route('{route}'):"
    "(window.location.href='/app/{route}'); }catch(e){ window.location.href='/app/{route}'; }";

bool is_route_character(UChar32 c) {
    if (c == '-' || c == '_' || c == '/') return true;
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    switch (u_charType(c)) {
    case U_DECIMAL_DIGIT_NUMBER: // Nd
    case U_LETTER_NUMBER:        // Nl
    case U_OTHER_NUMBER:         // No
        return true;
    default:
        return false;
    }
}

} // namespace

std::string sanitise_desk_route(std::string_view route) {
    while (route.starts_with(kAppPrefix))
        route.remove_prefix(kAppPrefix.size());
    while (route.starts_with('/'))
        route.remove_prefix(1);

    std::string kept;
    kept.reserve(route.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(route.data());
    const auto length = static_cast<int32_t>(route.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && is_route_character(c))
            kept.append(route.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
    }
    return kept;
}

std::string desk_navigation_script(std::string_view sanitised_route) {
    std::string script;
    std::string_view rest = kNavigationTemplate;
    for (auto at = rest.find(kRoutePlaceholder); at != std::string_view::npos;
         at = rest.find(kRoutePlaceholder)) {
        script.append(rest.substr(0, at)).append(sanitised_route);
        rest.remove_prefix(at + kRoutePlaceholder.size());
    }
    return script.append(rest);
}

} // namespace varnoth
