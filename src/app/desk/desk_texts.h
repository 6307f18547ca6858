#pragma once
// The fixed texts of desk navigation.

#include <string_view>

namespace varnoth {

// The label of the desk window, the main window that shows the ERP desk.
inline constexpr std::string_view kDeskWindowLabel = "brelun";

inline constexpr std::string_view kDeskWindowMissingText = "desk window introuvable";

} // namespace varnoth
