#pragma once
// Script lines and URLs carry the password: their buffers are overwritten once used, so the
// password does not linger in freed memory where a later read of the heap or swap finds it.

#include <sodium.h>

#include <string>
#include <vector>

namespace ferrovane::runner {

// Overwrites the whole buffer of `text`, its spare capacity too, and empties it.
inline void WipeString(std::string& text) {
  text.resize(text.capacity());
  sodium_memzero(text.data(), text.size());
  text.clear();
}

inline void WipeStrings(std::vector<std::string>& texts) {
  for (std::string& text : texts) WipeString(text);
}

}  // namespace ferrovane::runner
