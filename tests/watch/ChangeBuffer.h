#pragma once
// Hand-made buffers of FILE_NOTIFY_INFORMATION records, laid out as Windows writes them.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DirectoryChanges.h"

namespace ferrovane::test {

struct RawRecord {
  std::uint32_t action;
  std::u16string name;
};

// A zero-filled buffer of the change request's size holding `records` from its start, each on a
// 4-byte boundary, the last with NextEntryOffset 0.
std::vector<std::uint8_t> MakeChangeBuffer(const std::vector<RawRecord>& records);

}  // namespace ferrovane::test
