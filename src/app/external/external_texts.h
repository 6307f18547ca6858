#pragma once
// The fixed texts of external opening.

#include <string_view>

namespace varnoth {

inline constexpr std::string_view kAddressWithoutSchemeText = "adresse vide ou sans schéma";
// Followed by the lower-cased scheme.
inline constexpr std::string_view kSchemeRefusedText = "schéma non autorisé : ";
inline constexpr std::string_view kSchemeInvalidText = "schéma invalide";

} // namespace varnoth
