#include "browser/ListingScan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

namespace ferrovane::browser {
namespace {

// A value as it stands in the text: [offset, offset + length), references not yet decoded.
struct Span {
  std::size_t offset = 0;
  std::size_t length = 0;
  bool escaped = false;  // holds a reference
};

// The texts of an entry that the list shows, by child element name.
enum Field { kName, kType, kSize, kModification, kPermissions, kFieldCount };
constexpr std::string_view RemoteEntry::*kFieldMember[kFieldCount] = {
    &RemoteEntry::name, &RemoteEntry::type, &RemoteEntry::size, &RemoteEntry::modification,
    &RemoteEntry::permissions};

// A value to decode once the whole text has been read.
struct Escaped {
  std::uint32_t entry;
  std::uint32_t field;
};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes of names, and bytes that an attribute value may not hold as they stand.
struct ByteClasses {
  bool name[256] = {};
  bool special[256] = {};
  constexpr ByteClasses() {
    for (int c = 0; c < 256; ++c) {
      name[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '_' || c == '-' || c == '.' || c == ':' || c >= 0x80;
    }
    for (const char c : {'<', '&', '\t', '\r', '\n', '\0'})
      special[static_cast<unsigned char>(c)] = true;
  }
};
constexpr ByteClasses kBytes;

bool IsNameChar(char c) {
  return kBytes.name[static_cast<unsigned char>(c)];
}

// What the full parser takes as a name's first character: not a digit, "-" or ".".
bool IsNameStart(std::string_view name) {
  return !name.empty() && !(name[0] >= '0' && name[0] <= '9') && name[0] != '-' && name[0] != '.';
}

int FieldOf(std::string_view name) {
  if (name == "filename") return kName;
  if (name == "type") return kType;
  if (name == "size") return kSize;
  if (name == "modification") return kModification;
  if (name == "permissions") return kPermissions;
  return -1;
}

// The character a reference at `ref` (just past "&") stands for, and its length up to and with
// ";". Nothing for a reference the full parser might read differently.
struct Reference {
  char32_t cp = 0;
  std::size_t length = 0;
};

std::optional<Reference> ReadReference(std::string_view ref) {
  const std::size_t semi = ref.find(';');
  if (semi == std::string_view::npos || semi > 12) return std::nullopt;
  const std::string_view name = ref.substr(0, semi);
  const std::size_t length = semi + 1;
  if (name == "amp") return Reference{'&', length};
  if (name == "lt") return Reference{'<', length};
  if (name == "gt") return Reference{'>', length};
  if (name == "quot") return Reference{'"', length};
  if (name == "apos") return Reference{'\'', length};
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 7) return std::nullopt;
  char32_t cp = 0;
  for (const char c : digits) {
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    cp = cp * (hex ? 16 : 10) + d;
  }
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return std::nullopt;
  return Reference{cp, length};
}

std::size_t PutUtf8(char* out, char32_t cp) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

class Scanner {
 public:
  Scanner(const char* text, std::size_t size) : t_(text, size) {}

  bool Run();

  // Views of the text as it stands; the values listed in `escaped` still hold references.
  std::optional<Span> destination;
  std::vector<RemoteEntry> entries;
  std::vector<Escaped> escaped;

 private:
  // Where an element stands in the parts of the log that are read.
  enum Role { kOther, kRoot, kLs, kFiles, kEntry, kDestination, kField };
  struct Open {
    std::string_view name;
    Role role;
  };

  bool SkipDeclaration();
  bool Tag();
  bool Value(char quote, Span& span);
  Role RoleOf(std::string_view name) const;

  void SkipSpace() {
    while (p_ < t_.size() && IsSpace(t_[p_])) ++p_;
  }

  std::string_view t_;
  std::size_t p_ = 0;
  std::vector<Open> stack_;
  bool rootDone_ = false;
  bool lsSeen_ = false;
  bool filesSeen_ = false;
  bool destinationSeen_ = false;
  bool fieldSeen_[kFieldCount] = {};  // of the entry being read
};

// Only at the very start: anywhere else "<?" is left to the full parser.
bool Scanner::SkipDeclaration() {
  if (t_.compare(p_, 5, "<?xml") != 0 || p_ + 5 >= t_.size() || !IsSpace(t_[p_ + 5])) return true;
  const std::size_t end = t_.find("?>", p_);
  // The full parser stops at a NUL; a declaration holding one is left to it to refuse.
  if (end == std::string_view::npos ||
      t_.substr(p_, end - p_).find('\0') != std::string_view::npos) {
    return false;
  }
  p_ = end + 2;
  return true;
}

Scanner::Role Scanner::RoleOf(std::string_view name) const {
  if (stack_.empty()) return kRoot;
  switch (stack_.back().role) {
    case kRoot:
      return name == "ls" && !lsSeen_ ? kLs : kOther;
    case kLs:
      if (name == "files" && !filesSeen_) return kFiles;
      if (name == "destination" && !destinationSeen_) return kDestination;
      return kOther;
    case kFiles:
      return kEntry;
    case kEntry:
      return kField;
    default:
      return kOther;
  }
}

bool Scanner::Value(char quote, Span& span) {
  const std::size_t start = p_;
  const void* end = std::memchr(t_.data() + start, quote, t_.size() - start);
  if (end == nullptr) return false;
  const std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(end) - t_.data());
  span = Span{start, stop - start, false};
  for (std::size_t i = start; i < stop; ++i) {
    const char c = t_[i];
    if (!kBytes.special[static_cast<unsigned char>(c)]) continue;
    if (c != '&') return false;
    {
      const auto ref = ReadReference(t_.substr(i + 1, stop - i - 1));
      if (!ref) return false;
      span.escaped = true;
      i += ref->length;
    }
  }
  p_ = stop + 1;
  return true;
}

bool Scanner::Tag() {
  // At "<".
  ++p_;
  if (p_ >= t_.size()) return false;
  if (t_[p_] == '/') {
    ++p_;
    const std::size_t start = p_;
    while (p_ < t_.size() && IsNameChar(t_[p_])) ++p_;
    const std::string_view name = t_.substr(start, p_ - start);
    SkipSpace();
    if (p_ >= t_.size() || t_[p_] != '>' || stack_.empty() || stack_.back().name != name) {
      return false;
    }
    ++p_;
    stack_.pop_back();
    if (stack_.empty()) rootDone_ = true;
    return true;
  }
  if (rootDone_) return false;
  const std::size_t start = p_;
  while (p_ < t_.size() && IsNameChar(t_[p_])) ++p_;
  const std::string_view name = t_.substr(start, p_ - start);
  if (!IsNameStart(name)) {
    return false;
  }
  const Role role = RoleOf(name);
  // Where this element's value attribute goes, if anywhere.
  int field = -1;
  bool isDestination = false;
  switch (role) {
    case kLs:
      lsSeen_ = true;
      break;
    case kFiles:
      filesSeen_ = true;
      break;
    case kDestination:
      destinationSeen_ = true;
      isDestination = true;
      break;
    case kEntry:
      entries.emplace_back();
      entries.back().size = "-";
      std::fill(std::begin(fieldSeen_), std::end(fieldSeen_), false);
      break;
    case kField:
      field = FieldOf(name);
      if (field >= 0 && fieldSeen_[field]) field = -1;
      if (field >= 0) fieldSeen_[field] = true;
      break;
    default:
      break;
  }
  bool valueSeen = false;
  for (;;) {
    const std::size_t before = p_;
    SkipSpace();
    if (p_ >= t_.size()) return false;
    if (t_[p_] == '>') {
      ++p_;
      stack_.push_back({name, role});
      return true;
    }
    if (t_[p_] == '/') {
      if (p_ + 1 >= t_.size() || t_[p_ + 1] != '>') return false;
      p_ += 2;
      if (stack_.empty()) rootDone_ = true;
      return true;
    }
    if (p_ == before) return false;  // attributes are separated by blanks
    const std::size_t attrStart = p_;
    while (p_ < t_.size() && IsNameChar(t_[p_])) ++p_;
    const std::string_view attr = t_.substr(attrStart, p_ - attrStart);
    if (!IsNameStart(attr)) return false;
    SkipSpace();
    if (p_ >= t_.size() || t_[p_] != '=') return false;
    ++p_;
    SkipSpace();
    if (p_ >= t_.size() || (t_[p_] != '"' && t_[p_] != '\'')) return false;
    const char quote = t_[p_++];
    Span span;
    if (!Value(quote, span)) return false;
    if (attr == "value" && !valueSeen) {
      valueSeen = true;
      if (isDestination) destination = span;
      if (field >= 0) {
        entries.back().*kFieldMember[field] = t_.substr(span.offset, span.length);
        if (span.escaped) {
          escaped.push_back(
              {static_cast<std::uint32_t>(entries.size() - 1), static_cast<std::uint32_t>(field)});
        }
      }
    }
  }
}

bool Scanner::Run() {
  if (!SkipDeclaration()) return false;
  // A listed entry takes a few hundred bytes of log; a low guess only costs growing.
  entries.reserve(t_.size() / 256);
  for (;;) {
    // Text up to the next tag: only blanks outside the root element.
    const void* lt = std::memchr(t_.data() + p_, '<', t_.size() - p_);
    const std::size_t next =
        lt == nullptr ? t_.size()
                      : static_cast<std::size_t>(static_cast<const char*>(lt) - t_.data());
    if (stack_.empty()) {
      for (std::size_t i = p_; i < next; ++i) {
        if (!IsSpace(t_[i])) return false;
      }
    } else if (std::memchr(t_.data() + p_, '\0', next - p_) != nullptr) {
      return false;
    }
    p_ = next;
    if (p_ >= t_.size()) break;
    if (p_ + 1 < t_.size() && (t_[p_ + 1] == '!' || t_[p_ + 1] == '?')) return false;
    if (!Tag()) return false;
  }
  return rootDone_ && stack_.empty();
}

// Decodes a value's references in place; the decoded text is never longer.
std::string_view Decode(char* start, std::size_t length) {
  const char* in = start;
  const char* const end = start + length;
  char* out = start;
  while (in < end) {
    if (*in != '&') {
      *out++ = *in++;
      continue;
    }
    const auto ref =
        ReadReference(std::string_view(in + 1, static_cast<std::size_t>(end - in - 1)));
    out += PutUtf8(out, ref->cp);
    in += 1 + ref->length;
  }
  return {start, static_cast<std::size_t>(out - start)};
}

}  // namespace

std::optional<RemoteListing> ScanListing(char* text, std::size_t size) {
  Scanner scanner(text, size);
  if (!scanner.Run()) return std::nullopt;
  RemoteListing listing;
  if (const auto& d = scanner.destination) {
    listing.destination = d->escaped ? Decode(text + d->offset, d->length)
                                     : std::string_view(text + d->offset, d->length);
  }
  listing.entries = std::move(scanner.entries);
  for (const Escaped& e : scanner.escaped) {
    std::string_view& value = listing.entries[e.entry].*kFieldMember[e.field];
    value = Decode(text + (value.data() - text), value.size());
  }
  for (RemoteEntry& entry : listing.entries) {
    entry.type = entry.type == "D" ? kTypeDirectory : entry.type == "-" ? kTypeFile : "";
  }
  return listing;
}

}  // namespace ferrovane::browser
