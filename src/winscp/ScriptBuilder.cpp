#include "winscp/ScriptBuilder.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>

#include "platform/LocalPath.h"
#include "platform/OwnFiles.h"
#include "platform/OwnerOnlyFile.h"
#include "platform/TextFile.h"
#include "platform/TypedInteger.h"
#include "winscp/FileMask.h"
#include "winscp/LocalName.h"

namespace ferrovane {
namespace {

using platform::kNativeSeparator;
using platform::LocalPath;

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// User name and password go into the URL's user part: everything but the unreserved characters
// is written as %XX of its UTF-8 bytes, so ":", "@", "/", "%", blanks, quotes and line breaks
// reach the runner as data.
std::string EncodeUserInfo(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

// A parameter in double quotes, a quote inside doubled (the script language's own escaping).
std::string Quoted(std::string_view value) {
  std::string out = "\"";
  for (const char c : value) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

bool HasBlank(std::string_view value) {
  return value.find_first_of(" \t") != std::string::npos;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char a = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 32) : text[i];
    if (a != prefix[i]) return false;
  }
  return true;
}

// The runner replaces %NAME% in every line by the environment variable NAME when it is defined
// (the runner inherits our environment), and %TIMESTAMP#...% by the time. Any such name lies
// between two neighbouring "%" characters, whichever way the line is scanned.
bool RunnerWouldExpand(std::string_view text) {
  std::size_t open = text.find('%');
  while (open != std::string_view::npos) {
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) break;
    const std::string name(text.substr(open + 1, close - open - 1));
    if (!name.empty() && (StartsWithNoCase(name, "TIMESTAMP") || std::getenv(name.c_str()))) {
      return true;
    }
    open = close;
  }
  return false;
}

bool IsAcceptablePathValue(std::string_view value) {
  return ScriptValueRefusal(value) == nullptr;
}

// The connection setting that cannot go into the "open" line, as the refusal names it; empty
// when all can.
std::string RefusedConnectionSetting(const ScriptSettings& s) {
  // The host stands unquoted in the URL: nothing in it may end the URL or start a new part.
  const bool hostOk =
      s.host.find_first_of(std::string_view(" \t\"\r\n/@\0", 8)) == std::string::npos &&
      platform::IsValidUtf8(s.host) && !RunnerWouldExpand(s.host);
  if (!hostOk) return "the host name setting is not a valid host name";
  // The settings window accepts a port as the user typed it (" 22", "+22"); the URL gets its
  // plain number.
  if (!platform::ParsePortNumber(s.port)) return "the port setting is not a valid port number";
  if (!IsAcceptablePathValue(s.hostkey)) return "the host key setting cannot go into a script";
  return {};
}

std::string ToLocalSeparators(std::string_view remote) {
  if (kNativeSeparator == '/') return std::string(remote);
  return SlashToBackslash(remote);
}

bool IsSeparator(char c) {
  return c == kNativeSeparator || c == '/';
}

// A remote path rebuilt below a local folder. Remote paths may be absolute ("/site/img") or
// relative ("site/img"); both land at the same place, and no separator is doubled.
std::string BelowLocalFolder(const std::string& LocalFolder, std::string_view remote) {
  while (!remote.empty() && IsSeparator(remote.front())) remote.remove_prefix(1);
  std::string joined = LocalFolder;
  if (joined.empty() || !IsSeparator(joined.back())) joined.push_back(kNativeSeparator);
  return joined.append(remote);
}

// Creates the folder with every missing one above it; true when it exists afterwards.
bool MakeFolder(const std::string& folder) {
  std::string trimmed = folder;
  // Trailing separators go (create_directories stumbles on them), but not the one of a root
  // such as "/" or "C:\", which would change the folder meant.
  while (trimmed.size() > 1 && IsSeparator(trimmed.back()) && trimmed[trimmed.size() - 2] != ':') {
    trimmed.pop_back();
  }
  std::error_code ec;
  std::filesystem::create_directories(LocalPath(trimmed), ec);
  return std::filesystem::is_directory(LocalPath(trimmed), ec);
}

// One script under construction: its lines, where it goes, and the message its failure shows.
class Script {
 public:
  Script(const ScriptSettings& settings, Modal& modal, std::string errorText,
         const std::string& scname)
      : settings_(settings),
        modal_(modal),
        errorText_(std::move(errorText)),
        path_(settings.ScriptFolder + scname) {}
  // The "open" line carries the password.
  ~Script() {
    for (std::string& line : lines_) platform::WipeString(line);
  }
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  // Checks the connection data and the given path values before anything is written or created.
  bool Accepts(std::initializer_list<std::string_view> values,
               const std::vector<std::string>& entries = {}) {
    // Another user who may write there could swap the script or plant the run's log. A sticky
    // folder of the user's own is safe: there no one removes or renames another's files.
    if (const std::string why = platform::OpenToOthersReason(settings_.ScriptFolder, true);
        !why.empty()) {
      refusal_ = ": the script folder \"" + settings_.ScriptFolder + "\" is not used, since " +
                 why + ". Please choose a folder of your own in Tools -> Settings.";
      return false;
    }
    if (const std::string setting = RefusedConnectionSetting(settings_); !setting.empty()) {
      refusal_ = ": " + setting;
      return false;
    }
    for (const auto v : values) {
      if (!AcceptsValue(v)) return false;
    }
    for (const auto& v : entries) {
      if (!AcceptsValue(v)) return false;
    }
    return true;
  }

  // A refused value is named in the message with the reason, so the user learns which entry or
  // folder to rename.
  bool AcceptsValue(std::string_view value) {
    const char* reason = ScriptValueRefusal(value);
    if (reason == nullptr) return true;
    refusal_ = ": \"" + std::string(value) + "\" cannot be written into a script, since " + reason;
    return false;
  }

  // Only after Accepts, which has checked the port.
  void Opening() {
    Add("option batch abort");
    Add("option confirm off");
    Add("open sftp://" + EncodeUserInfo(settings_.usrname) + ":" + EncodeUserInfo(settings_.pw) +
        "@" + settings_.host + ":" + std::to_string(*platform::ParsePortNumber(settings_.port)) +
        " -hostkey=" + Quoted(settings_.hostkey));
  }

  void Closing() {
    Add("close");
    Add("exit");
  }

  void Add(std::string line) { lines_.push_back(std::move(line)); }

  // Shows the kind's message and leaves no script of this name behind.
  bool Fail() {
    modal_.ShowMessage(errorText_ + path_ + refusal_);
    std::error_code ec;
    std::filesystem::remove(LocalPath(path_), ec);
    return false;
  }

  bool Save() {
    std::size_t size = 0;
    for (const auto& line : lines_) size += line.size() + 2;
    std::string text;
    text.reserve(size);  // one buffer, wiped below
    struct WipeText {
      std::string& text;
      ~WipeText() { platform::WipeString(text); }
    } wipeText{text};
    for (const auto& line : lines_) {
      // Two values side by side may form a pattern that neither holds alone.
      if (RunnerWouldExpand(line)) return Fail();
      text += line;
      text += "\r\n";
    }
    try {
      platform::WriteOwnerOnlyFile(path_, text);
    } catch (const platform::FileWriteError& error) {
      refusal_ = ": " + error.reason();  // the message names the script already
      return Fail();
    }
    std::error_code ec;
    return std::filesystem::exists(LocalPath(path_), ec);
  }

 private:
  const ScriptSettings& settings_;
  Modal& modal_;
  std::string errorText_;
  std::string path_;
  std::string refusal_;  // which setting or value was refused and why, appended to the message
  std::vector<std::string> lines_;
};

// A get source's last part is a file mask, a put source's a Windows wildcard; escaped, each names
// exactly that one file or folder.
std::string Download(std::string_view remote, std::string_view local) {
  return "get " + Quoted(EscapeLastPartAsMask(remote, "/")) + " " + Quoted(local);
}

std::string Upload(std::string_view local, std::string_view remote) {
  static constexpr char kLocalSeparators[] = {'/', kNativeSeparator, '\0'};
  return "put " + Quoted(EscapeLastPartAsWildcard(local, kLocalSeparators)) + " " + Quoted(remote);
}

std::string TransferLine(std::string_view command, std::string_view from, std::string_view to) {
  return std::string(command) + " " + Quoted(from) + " " + Quoted(to);
}

}  // namespace

const char* ScriptValueRefusal(std::string_view value) {
  if (value.find('"') != std::string_view::npos) return "it holds a double quote";
  if (value.find_first_of("\r\n") != std::string_view::npos) return "it holds a line break";
  if (value.find('\0') != std::string_view::npos) return "it holds a NUL character";
  if (!platform::IsValidUtf8(value)) return "it is not valid UTF-8";
  if (RunnerWouldExpand(value)) return "the runner would replace its %NAME% part";
  return nullptr;
}

std::string SlashToBackslash(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

bool CreateAndSaveScript(const ScriptSettings& settings, Modal& modal,
                         const std::string& LocalFolder, const std::string& FileName,
                         const std::string& target, const std::string& proc,
                         const std::string& scname) {
  if (proc == "read") {
    Script script(settings, modal, "Error 1 when creating script ", scname);
    if (!script.Accepts({target})) return script.Fail();
    script.Opening();
    // Unquoted as before when there is no blank, so existing scripts read the same.
    script.Add("cd " + (HasBlank(target) ? Quoted(target) : target));
    script.Add("ls");
    script.Closing();
    return script.Save();
  }
  if (proc == "get") {
    Script script(settings, modal, "Error 3 when creating script ", scname);
    if (!script.Accepts({target, FileName, LocalFolder}) || !IsPlainLocalName(FileName)) {
      return script.Fail();
    }
    script.Opening();
    script.Add(Download(target + FileName, LocalFolder + FileName));
    script.Closing();
    return script.Save();
  }
  if (proc == "synchronize") {
    Script script(settings, modal, "Error 4 when creating script ", scname);
    if (!script.Accepts({LocalFolder, target, FileName})) return script.Fail();
    script.Opening();
    // The line's word names the side that is brought up to date.
    if (FileName == "local") {
      script.Add(TransferLine("synchronize remote", LocalFolder, target));
    } else if (FileName == "remote") {
      script.Add(TransferLine("synchronize local", LocalFolder, target));
    }
    script.Closing();
    return script.Save();
  }
  return false;
}

bool CreateScriptMultipleFiles(const ScriptSettings& settings, Modal& modal,
                               const std::string& LocalFolder, const std::string& target,
                               const std::string& proc, const std::string& scname,
                               const std::vector<std::string>& FileList) {
  if (proc == "put") {
    Script script(settings, modal, "Error 2a when creating script ", scname);
    if (!script.Accepts({target}, FileList)) return script.Fail();
    const std::string folder = target.ends_with('/') ? target : target + "/";
    script.Opening();
    script.Add("option transfer binary");
    for (const auto& file : FileList) script.Add(Upload(file, folder));
    script.Closing();
    return script.Save();
  }
  if (proc == "get") {
    Script script(settings, modal, "Error 3a when creating script ", scname);
    if (FileList.empty() || !script.Accepts({LocalFolder}, FileList)) return script.Fail();
    script.Opening();
    std::vector<std::string_view> files;
    for (const auto& file : FileList) {
      if (HasOnlyPlainLocalNames(file)) {
        files.push_back(file);
      } else {
        modal.ShowMessage("Could not download " + file +
                          ": its name is not a valid local file name.");
      }
    }
    // The remote folder of the files is rebuilt below the local folder; the first file tells
    // which it is. The cut keeps the trailing separator, so the runner downloads "into" it.
    if (!files.empty()) {
      const std::string full = BelowLocalFolder(LocalFolder, ToLocalSeparators(files.front()));
      const std::string folder(LocalFolderPart(full));
      if (MakeFolder(folder)) {
        for (const auto file : files) script.Add(Download(file, folder));
      }
    }
    script.Closing();
    return script.Save();
  }
  return false;
}

bool CreateScriptMultipleFolders(const ScriptSettings& settings, Modal& modal,
                                 const std::string& LocalFolder, const std::string& RemFldr,
                                 const std::string& proc, const std::string& scname,
                                 const std::vector<std::string>& FolderList) {
  if (proc == "put") {
    Script script(settings, modal, "Error 3 when creating the script ", scname);
    if (!script.Accepts({RemFldr}, FolderList)) return script.Fail();
    script.Opening();
    script.Add("option transfer binary");
    for (const auto& folder : FolderList) script.Add(Upload(folder, RemFldr + "/"));
    script.Closing();
    return script.Save();
  }
  if (proc == "get") {
    Script script(settings, modal, "Error 4 when creating the script ", scname);
    if (!script.Accepts({LocalFolder}, FolderList)) return script.Fail();
    script.Opening();
    for (const auto& entry : FolderList) {
      const std::string local = BelowLocalFolder(LocalFolder, ToLocalSeparators(entry));
      std::error_code ec;
      // Resolved by its text, as Windows resolves paths: "site/.." names the folder above also
      // while "site" does not exist here, which POSIX would not find.
      if (std::filesystem::is_directory(LocalPath(local).lexically_normal(), ec)) {
        modal.ShowMessage(local + " already exists! Please use Synchronize!");
        continue;
      }
      if (!HasOnlyPlainLocalNames(entry) || !MakeFolder(local)) {
        modal.ShowMessage("Could not create " + local);
        continue;
      }
      script.Add(Download(entry, local));
    }
    script.Closing();
    return script.Save();
  }
  return false;
}

}  // namespace ferrovane
