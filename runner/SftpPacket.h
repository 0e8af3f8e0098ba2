#pragma once
// The SFTP wire format's numbers and strings, for the requests the runner sends on the session's
// channel itself rather than through libssh (pipelined reads and writes, posix-rename, several
// files in flight): big-endian integers, strings with a 32-bit length.

#include <cstdint>
#include <string>
#include <string_view>

namespace ferrovane::runner::sftp_packet {

inline void PutU32(char* out, std::uint32_t value) {
  for (int i = 3; i >= 0; --i, value >>= 8) out[i] = static_cast<char>(value & 0xff);
}

inline void PutU64(char* out, std::uint64_t value) {
  PutU32(out, static_cast<std::uint32_t>(value >> 32));
  PutU32(out + 4, static_cast<std::uint32_t>(value));
}

inline std::uint32_t GetU32(const char* in) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(in[i]);
  return value;
}

inline std::uint64_t GetU64(const char* in) {
  return static_cast<std::uint64_t>(GetU32(in)) << 32 | GetU32(in + 4);
}

// What a read and a write request start with: length, type, id, handle and offset.
inline std::size_t HandleRequestHeadSize(std::string_view handle) {
  return 21 + handle.size();
}

// Fills in that head at `out` for a request of which `rest` bytes follow it.
inline void PutHandleRequestHead(char* out, std::uint8_t type, std::uint32_t id,
                                 std::string_view handle, std::uint64_t offset, std::size_t rest) {
  PutU32(out, static_cast<std::uint32_t>(HandleRequestHeadSize(handle) - 4 + rest));
  out[4] = static_cast<char>(type);
  PutU32(out + 5, id);
  PutU32(out + 9, static_cast<std::uint32_t>(handle.size()));
  handle.copy(out + 13, handle.size());
  PutU64(out + 13 + handle.size(), offset);
}

inline void AppendU32(std::string& out, std::uint32_t value) {
  char bytes[4];
  PutU32(bytes, value);
  out.append(bytes, 4);
}

inline void AppendU64(std::string& out, std::uint64_t value) {
  char bytes[8];
  PutU64(bytes, value);
  out.append(bytes, 8);
}

inline void AppendString(std::string& out, std::string_view text) {
  AppendU32(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

// Reads a reply's fields front to back; a field that runs past the end makes it unfit (ok()
// false) and reads as zero or empty from then on.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  std::uint32_t U32() {
    if (!Take(4)) return 0;
    return GetU32(data_.data() + at_ - 4);
  }
  std::uint64_t U64() {
    if (!Take(8)) return 0;
    return GetU64(data_.data() + at_ - 8);
  }
  std::string_view String() {
    const std::uint32_t length = U32();
    if (!Take(length)) return {};
    return data_.substr(at_ - length, length);
  }
  bool ok() const { return ok_; }

 private:
  bool Take(std::size_t length) {
    if (!ok_ || data_.size() - at_ < length) {
      ok_ = false;
      return false;
    }
    at_ += length;
    return true;
  }
  std::string_view data_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace ferrovane::runner::sftp_packet
