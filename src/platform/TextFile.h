#pragma once
// Text files read and written line by line in the encodings the runner's logs and the scripts
// use. Inside the program text is UTF-8.

#include <filesystem>
#include <string>
#include <vector>

namespace ferrovane::platform {

enum class TextEncoding {
  Utf8Bom,  // UTF-8 with byte-order mark
  Utf16LE,  // with byte-order mark
  Utf16BE,  // with byte-order mark
  Utf8,     // no byte-order mark, valid UTF-8 (what the runner writes)
  Ansi,     // no byte-order mark, not valid UTF-8: the ANSI code page on Windows, else Latin-1
};

struct TextLines {
  std::vector<std::string> lines;  // UTF-8, without line ends
  TextEncoding encoding = TextEncoding::Utf8;
};

// Reads a whole file; lines end at CR, LF or CR LF. Throws std::runtime_error naming the file
// when it cannot be opened.
TextLines ReadTextLines(const std::filesystem::path& path);

// Decodes bytes as ReadTextLines does (byte-order mark first, then UTF-8 validity).
TextLines DecodeTextLines(const std::string& bytes);

// Encodes lines in the given encoding (with its byte-order mark), each ended by CR LF.
std::string EncodeTextLines(const std::vector<std::string>& lines, TextEncoding encoding);

bool IsValidUtf8(std::string_view bytes);

}  // namespace ferrovane::platform
