/*
 * Lays out change records byte by byte in a zeroed buffer, so that a test can feed a record walk
 * without watching a real folder.
 */
#include "ChangeBuffer.h"

#include <stdexcept>

namespace ferrovane::test {

namespace {

// Writes the lowest byte first whatever the host's byte order: 24 becomes 18 00 00 00 in hex.
void PutLe32(std::vector<std::uint8_t>& buffer, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) buffer[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> MakeChangeBuffer(const std::vector<RawRecord>& records) {
  std::vector<std::uint8_t> buffer(platform::kChangeBufferSize, 0);
  std::size_t at = 0;
  for (std::size_t r = 0; r < records.size(); ++r) {
    // Three 32-bit fields take 12 bytes and each UTF-16 unit takes two: "a.txt" needs 12 + 10 =
    // 22, rounded up to 24 for the next record's start.
    const std::size_t size = 12 + 2 * records[r].name.size();
    const std::size_t next = (size + 3) & ~std::size_t{3};
    if (at + size > buffer.size()) throw std::length_error("records do not fit the buffer");
    if (r + 1 < records.size()) PutLe32(buffer, at, static_cast<std::uint32_t>(next));
    PutLe32(buffer, at + 4, records[r].action);
    PutLe32(buffer, at + 8, static_cast<std::uint32_t>(2 * records[r].name.size()));
    for (std::size_t k = 0; k < records[r].name.size(); ++k) {
      buffer[at + 12 + 2 * k] = static_cast<std::uint8_t>(records[r].name[k]);
      buffer[at + 13 + 2 * k] = static_cast<std::uint8_t>(records[r].name[k] >> 8);
    }
    at += next;
  }
  return buffer;
}

}  // namespace ferrovane::test
