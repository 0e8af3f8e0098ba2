#pragma once
// Conversions between the Unicode encodings the program meets: UTF-8 inside, UTF-16 where an
// order is defined on its code units or a platform record holds it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ferrovane::platform {

// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, char32_t cp);

// One code point read from the start of UTF-8 text.
struct Utf8Char {
  char32_t cp;
  std::size_t length;  // its bytes
};

// The code point at the start of `text`; nothing when the bytes there are not well-formed UTF-8
// (overlong forms, surrogates and values above U+10FFFF included), so callers decide what one bad
// byte becomes.
inline std::optional<Utf8Char> DecodeUtf8(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return Utf8Char{lead, 1};
  std::size_t extra;
  char32_t cp;
  char32_t least;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() <= extra) return std::nullopt;
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return std::nullopt;
  return Utf8Char{cp, extra + 1};
}

// Appends the UTF-16 units of UTF-8 text to a std::u16string or std::vector<char16_t>. Malformed
// bytes become U+FFFD.
template <class Units>
void AppendUtf16(Units& out, std::string_view text) {
  while (!text.empty()) {
    const std::optional<Utf8Char> c = DecodeUtf8(text);
    if (!c) {
      out.push_back(u'\xFFFD');
      text.remove_prefix(1);
      continue;
    }
    if (c->cp >= 0x10000) {
      const char32_t v = c->cp - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c->cp));
    }
    text.remove_prefix(c->length);
  }
}

}  // namespace ferrovane::platform
