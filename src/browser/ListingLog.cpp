#include "browser/ListingLog.h"

#include <pugixml.hpp>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include "browser/ListingScan.h"
#include "platform/OwnFiles.h"
#include "platform/OwnerOnlyFile.h"
#include "platform/TextFile.h"

namespace ferrovane::browser {
namespace {

constexpr std::string_view kDotFilename = "<filename value=\".\" />";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Escapes and line ends are decoded; comments, processing instructions and DOCTYPE are skipped.
constexpr unsigned kParseOptions =
    pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute;

// --- Lines of a text whose every line is ended by CR LF ---

std::size_t LineStartAt(std::string_view text, std::size_t pos) {
  if (pos == 0) return 0;
  const std::size_t nl = text.rfind('\n', pos - 1);
  return nl == std::string_view::npos ? 0 : nl + 1;
}

std::size_t NextLineStart(std::string_view text, std::size_t start) {
  const std::size_t nl = text.find('\n', start);
  return nl == std::string_view::npos ? text.size() : nl + 1;
}

std::string_view LineAt(std::string_view text, std::size_t start) {
  std::string_view line = text.substr(start, NextLineStart(text, start) - start);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

bool OpensEntry(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  line.remove_prefix(first);
  return line.starts_with("<file>") || line.starts_with("<file ");
}

bool ClosesEntry(std::string_view line) {
  return line.find("</file>") != std::string_view::npos;
}

// [first, end) of a text.
using ByteRange = std::pair<std::size_t, std::size_t>;

// The byte range of the lines from the <file> line to the </file> line around the line starting
// at `start`, or nothing when that line is not inside one complete entry.
std::optional<ByteRange> EntryAround(std::string_view text, std::size_t start) {
  std::size_t first = start;
  bool opened = OpensEntry(LineAt(text, first));
  while (!opened && first > 0) {
    first = LineStartAt(text, first - 1);
    const std::string_view line = LineAt(text, first);
    if (OpensEntry(line)) {
      opened = true;
    } else if (ClosesEntry(line)) {
      break;
    }
  }
  if (!opened) return std::nullopt;
  std::size_t last = start;
  bool closed = ClosesEntry(LineAt(text, last));
  while (!closed) {
    const std::size_t next = NextLineStart(text, last);
    if (next >= text.size()) break;
    last = next;
    const std::string_view line = LineAt(text, last);
    if (ClosesEntry(line)) {
      closed = true;
    } else if (OpensEntry(line)) {
      break;
    }
  }
  if (!closed) return std::nullopt;
  return std::pair{first, NextLineStart(text, last)};
}

// Where the "." filename line's text next occurs in [from, end), or end.
const char* FindDotFilename(const char* from, const char* end) {
#if defined(__GLIBC__)
  // glibc's memmem is several times faster than a generic search on a large log.
  const void* hit =
      memmem(from, static_cast<std::size_t>(end - from), kDotFilename.data(), kDotFilename.size());
  return hit == nullptr ? end : static_cast<const char*>(hit);
#else
  static const std::boyer_moore_horspool_searcher searcher(kDotFilename.begin(),
                                                           kDotFilename.end());
  return searcher(from, end).first;
#endif
}

// The entries whose filename is ".", ascending. A "." line outside one complete entry is left
// alone rather than guessed at.
std::vector<ByteRange> DotEntryRanges(std::string_view text) {
  std::vector<ByteRange> entries;
  const char* const end = text.data() + text.size();
  for (const char* hit = FindDotFilename(text.data(), end); hit != end;) {
    const std::size_t start = LineStartAt(text, static_cast<std::size_t>(hit - text.data()));
    const std::optional<ByteRange> entry = EntryAround(text, start);
    std::size_t next = NextLineStart(text, start);
    if (entry) {
      entries.push_back(*entry);
      next = entry->second;
    }
    hit = FindDotFilename(text.data() + next, end);
  }
  return entries;
}

// --- Reading and writing the file ---

// Writes `bytes` but for the given ascending, disjoint ranges.
void WriteBytesExcept(const std::string& path, std::string_view bytes,
                      const std::vector<ByteRange>& skipped) {
  std::string kept;
  kept.reserve(bytes.size());
  std::size_t from = 0;
  for (const ByteRange& range : skipped) {
    kept.append(bytes, from, range.first - from);
    from = range.second;
  }
  kept.append(bytes, from);
  platform::WriteOwnerOnlyFile(path, kept);
}

// What the fast path needs to know of a text, found in one pass over 8-byte words: whether it
// is ASCII, and whether every CR is followed by LF and every LF follows a CR.
struct TextShape {
  bool ascii = true;
  bool crLfLines = true;
};

TextShape ScanText(std::string_view text) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  // 0x80 in each byte of `word` that equals `byte`, 0 in every other.
  const auto bytesEqual = [](std::uint64_t word, unsigned char byte) {
    const std::uint64_t x = word ^ (kOnes * byte);
    return ~(((x & kLow7) + kLow7) | x | kLow7);
  };
  std::uint64_t any = 0;
  std::uint64_t carriedCr = 0;  // the previous word ended in CR: an LF must open this one
  bool fits = true;
  std::size_t i = 0;
  // Little-endian words: byte k of the text is byte k of the word, so each CR's LF is the CR
  // mask moved up one byte.
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&word, text.data() + i, 8);
    } else {
      for (int k = 0; k < 8; ++k)
        word |= std::uint64_t{static_cast<unsigned char>(text[i + k])} << (8 * k);
    }
    any |= word;
    const std::uint64_t cr = bytesEqual(word, '\r');
    const std::uint64_t lf = bytesEqual(word, '\n');
    fits &= lf == ((cr << 8) | carriedCr);
    carriedCr = cr >> 56;
  }
  bool pendingCr = carriedCr != 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    any |= static_cast<unsigned char>(c);
    fits &= (c == '\n') == pendingCr;
    pendingCr = c == '\r';
  }
  fits &= !pendingCr;
  return {(any & kHigh) == 0, fits};
}

std::vector<std::string> SplitCrLfLines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size(); start = NextLineStart(text, start)) {
    lines.emplace_back(LineAt(text, start));
  }
  return lines;
}

// The log after the edit, as UTF-8 starting at `offset` of `text` (past a byte-order mark).
struct EditedLog {
  std::string text;
  std::size_t offset = 0;
};

// The script folder may be writable by others, so an edited log replaces the file (owner-only, as
// the scripts beside it) and is never written through a link planted at its name.
//
// Reads the log as UTF-8 text of CR LF lines. A log the runner or WinSCP wrote (UTF-8, CR LF)
// is used as read, without splitting it into lines: for a large folder that split is most of the
// cost. Any other log goes through the text-file decoding, which gives the same result.
EditedLog ReadLogText(const std::string& logfile, bool edit) {
  EditedLog log{platform::ReadOwnFile(logfile), 0};
  const std::string_view bytes = log.text;
  if (bytes.starts_with(kUtf8Bom)) log.offset = kUtf8Bom.size();
  const std::string_view body = bytes.substr(log.offset);
  const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
  const TextShape shape = utf16 ? TextShape{false, false} : ScanText(body);
  if (shape.crLfLines && (shape.ascii || platform::IsValidUtf8(body))) {
    const bool ended = body.empty() || body.ends_with("\r\n");
    if (!edit) return log;
    if (!ended) log.text += "\r\n";
    // The byte-order mark stays in front of the first line, which is never part of an entry.
    const std::vector<ByteRange> entries = DotEntryRanges(log.text);
    if (!entries.empty() || !ended) WriteBytesExcept(logfile, log.text, entries);
    // Blanks in place of the removed lines parse as the edited file does, without moving the
    // rest of the text.
    for (const ByteRange& range : entries) {
      std::fill(log.text.begin() + static_cast<std::ptrdiff_t>(range.first),
                log.text.begin() + static_cast<std::ptrdiff_t>(range.second), ' ');
    }
    return log;
  }
  const platform::TextLines lines = platform::DecodeTextLines(log.text);
  EditedLog decoded{platform::EncodeTextLines(lines.lines, platform::TextEncoding::Utf8), 0};
  if (edit) {
    RemoveDotEntry(decoded.text);
    const std::string written =
        platform::EncodeTextLines(SplitCrLfLines(decoded.text), lines.encoding);
    platform::WriteOwnerOnlyFile(logfile, written);
    // The rest may decode otherwise than the whole did (the bytes that were not UTF-8 may have
    // stood in the removed entry): the rows are those a later read of the file gives.
    const platform::TextLines again = platform::DecodeTextLines(written);
    decoded.text = platform::EncodeTextLines(again.lines, platform::TextEncoding::Utf8);
  }
  return decoded;
}

// --- Entries ---

std::string_view ValueOf(pugi::xml_node node) {
  return node.attribute("value").value();
}

// The texts view the parsed buffer: in-place parsing leaves each value decoded and ended by NUL
// inside it.
RemoteEntry EntryFrom(pugi::xml_node file) {
  pugi::xml_node filename, type, size, modification, permissions;
  // One pass over the children; the first element of each name counts.
  for (pugi::xml_node child = file.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const char* n = child.name();
    if (!filename && std::strcmp(n, "filename") == 0) {
      filename = child;
    } else if (!type && std::strcmp(n, "type") == 0) {
      type = child;
    } else if (!size && std::strcmp(n, "size") == 0) {
      size = child;
    } else if (!modification && std::strcmp(n, "modification") == 0) {
      modification = child;
    } else if (!permissions && std::strcmp(n, "permissions") == 0) {
      permissions = child;
    }
  }
  RemoteEntry entry;
  entry.name = ValueOf(filename);
  const std::string_view kind = ValueOf(type);
  if (kind == "D") {
    entry.type = kTypeDirectory;
  } else if (kind == "-") {
    entry.type = kTypeFile;
  }
  const pugi::xml_attribute sizeValue = size.attribute("value");
  entry.size = sizeValue ? std::string_view(sizeValue.value()) : std::string_view("-");
  entry.modification = ValueOf(modification);
  entry.permissions = ValueOf(permissions);
  return entry;
}

RemoteListing ListingFrom(const pugi::xml_document& doc) {
  RemoteListing listing;
  const pugi::xml_node ls = doc.document_element().child("ls");
  listing.destination = ValueOf(ls.child("destination"));
  const pugi::xml_node files = ls.child("files");
  // One walk: on a large folder each step through the document is a cache miss, so counting
  // first costs more than letting the vector grow.
  for (pugi::xml_node file = files.first_child(); file; file = file.next_sibling()) {
    if (file.type() == pugi::node_element) listing.entries.push_back(EntryFrom(file));
  }
  return listing;
}

// A reference to character 0 ("&#0;", "&#x00;") names what no file system can hold, and a
// parsed value would end at it: "a&#0;b" would list as "a", another entry's name. It is shown as
// U+FFFD instead, as invalid bytes are.
void ReplaceNulReferences(std::string& text, std::size_t offset) {
  for (std::size_t at = text.find("&#", offset); at != std::string::npos;
       at = text.find("&#", at + 2)) {
    std::size_t p = at + 2;
    const bool hex = p < text.size() && text[p] == 'x';
    if (hex) ++p;
    const std::size_t digits = p;
    while (p < text.size() && text[p] == '0') ++p;
    if (p == digits || p >= text.size() || text[p] != ';') continue;
    text.replace(at, p + 1 - at, "&#xFFFD;");
  }
}

// Parses `text` from `offset` in place and keeps it as the listing's storage.
RemoteListing ParseInPlace(std::string text, std::size_t offset, std::string_view source,
                           bool scan = true) {
  ReplaceNulReferences(text, offset);
  auto storage = std::make_shared<std::string>(std::move(text));
  char* const xml = storage->data() + offset;
  const std::size_t size = storage->size() - offset;
  std::optional<RemoteListing> scanned;
  if (scan) scanned = ScanListing(xml, size);
  if (!scanned) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer_inplace(xml, size, kParseOptions, pugi::encoding_utf8);
    if (!result) {
      throw std::runtime_error("Cannot read the listing \"" + std::string(source) +
                               "\": " + result.description() + " at offset " +
                               std::to_string(result.offset) + ".");
    }
    scanned = ListingFrom(doc);
  }
  scanned->storage = std::move(storage);
  return std::move(*scanned);
}

RemoteListing ParseLog(EditedLog log, std::string_view source) {
  return ParseInPlace(std::move(log.text), log.offset, source);
}

}  // namespace

bool RemoveDotEntry(std::string& text) {
  const std::vector<ByteRange> entries = DotEntryRanges(text);
  for (auto range = entries.rbegin(); range != entries.rend(); ++range) {
    text.erase(range->first, range->second - range->first);
  }
  return !entries.empty();
}

void EditLogFile(const std::string& logfile) {
  ReadLogText(logfile, true);
}

RemoteListing ParseListingLog(std::string_view xml, std::string_view source) {
  return ParseInPlace(std::string(xml), 0, source);
}

RemoteListing ParseListingDocument(std::string_view xml, std::string_view source) {
  return ParseInPlace(std::string(xml), 0, source, false);
}

RemoteListing ReadListingLog(const std::string& logfile) {
  return ParseLog(ReadLogText(logfile, false), logfile);
}

RemoteListing EditAndReadListingLog(const std::string& logfile) {
  return ParseLog(ReadLogText(logfile, true), logfile);
}

}  // namespace ferrovane::browser
