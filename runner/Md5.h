#pragma once
// MD5 (RFC 1321), only for the legacy host-key fingerprint form "xx:xx:...". Never used to
// protect anything.

#include <array>
#include <cstdint>
#include <string_view>

namespace ferrovane::runner {

std::array<std::uint8_t, 16> Md5(std::string_view data);

}  // namespace ferrovane::runner
