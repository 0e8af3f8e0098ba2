#include "shell/SelfCheck.h"

#include "config/WinSCPLocation.h"
#include "shell/MainCommands.h"

namespace ferrovane {

std::string TerminalText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // U+0080 to U+009F (C2 80 to C2 9F) are control characters too; a terminal may act on them.
    const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                    (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F || c1) {
      const auto hex = [&out](unsigned char byte) {
        out += "\\x";
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0xF]);
      };
      hex(c);
      if (c1) hex(static_cast<unsigned char>(text[++i]));
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

int RunSelfCheck(MainCommands& commands, std::ostream& out) {
  out << "settings: " << commands.SettingsFile() << '\n';
  const auto runner = FindWinSCPExe();
  out << "runner: " << (runner ? *runner : std::string("not found")) << '\n' << std::flush;
  int status = 1;
  if (commands.SettingsComplete()) {
    commands.RunHandler([&commands] { commands.ShowRemoteFolder(); });
    out << "folder: " << TerminalText(commands.whereami) << '\n';
    for (int row = 0; row < commands.lv1.RowCount(); ++row) {
      out << "entry: " << TerminalText(commands.lv1.Entry(row).name) << '\n';
    }
    out << std::flush;
    if (commands.lv1.RowCount() > 0) status = 0;
  }
  if (!commands.Close()) status = 1;
  return status;
}

}  // namespace ferrovane
