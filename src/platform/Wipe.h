#pragma once
// Overwriting secrets (the password, key material) in memory once they are no longer needed, in
// a way the compiler may not drop as a dead store.

#include <cstddef>
#include <string>

namespace ferrovane::platform {

void WipeBytes(void* data, std::size_t size);

// Zeroes the string's whole buffer, also what a shorter earlier content left past its end, and
// empties it. The buffer is kept.
void WipeString(std::string& text);

}  // namespace ferrovane::platform
