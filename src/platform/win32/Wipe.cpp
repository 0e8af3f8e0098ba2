#include "platform/Wipe.h"

// <windows.h> first, in a block of its own so that include sorting cannot move it.
#include <windows.h>

namespace ferrovane::platform {

void WipeBytes(void* data, std::size_t size) {
  SecureZeroMemory(data, size);
}

}  // namespace ferrovane::platform
