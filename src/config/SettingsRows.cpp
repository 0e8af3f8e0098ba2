/*
 * Small text rules for the settings window: finding a grid row by its prompt, and trimming,
 * masking, testing and completing the values it holds.
 */
#include "config/SettingsRows.h"

#include <algorithm>

namespace ferrovane {

int ConnRowOfPrompt(std::string_view prompt) {
  for (std::size_t i = 0; i < kConnRows.size(); ++i) {
    // Rows count from 1, leaving 0 for no match: the port prompt at index 4 gives 5, which is
    // kPortRow.
    if (prompt == kConnRows[i].prompt) return static_cast<int>(i) + 1;
  }
  return 0;
}

std::string TrimValue(std::string_view text) {
  // Without the cast, bytes of non-ASCII UTF-8 would be negative where char is signed and would be
  // trimmed as blanks.
  const auto blankOrControl = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && blankOrControl(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string PasswordMask(std::string_view password) {
  return password.empty() ? std::string() : std::string(8, '*');
}

bool NamesWinSCPIni(std::string_view path) {
  return path.find("WinSCP.ini") != std::string_view::npos;
}

bool NamesWinSCPLog(std::string_view path) {
  std::string lower(path);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower.find("winscp.log") != std::string::npos;
}

std::string WithOneSeparator(std::string folder, char separator) {
  if (folder.empty() || folder.back() != separator) folder.push_back(separator);
  return folder;
}

}  // namespace ferrovane
