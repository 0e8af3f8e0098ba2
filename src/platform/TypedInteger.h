#pragma once
// Whole numbers as a user types them into the settings window; the script builder reads the
// port with the same rule.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ferrovane::platform {

// A decimal 32-bit signed integer with optional leading blanks and an optional sign ("22",
// " 22", "+22", "-1"); anything else, trailing characters included, gives no value.
std::optional<std::int32_t> ParseTypedInt32(std::string_view text);

// A port as the runner needs it: the typed integer, surrounding blanks allowed, within 0..65535.
std::optional<int> ParsePortNumber(std::string_view text);

}  // namespace ferrovane::platform
