#include "platform/Wipe.h"

namespace ferrovane::platform {

void WipeString(std::string& text) {
  // Growing within the capacity never reallocates, and makes every byte of the buffer content.
  text.resize(text.capacity());
  WipeBytes(text.data(), text.size());
  text.clear();
}

}  // namespace ferrovane::platform
