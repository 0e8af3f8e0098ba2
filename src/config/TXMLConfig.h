#pragma once
// The settings store: sections (elements under the root "Configuration") holding keys
// (attributes) with text values, in one XML file. Reads come from memory; writes go to memory and
// mark the store modified; Save writes the whole file atomically after a backup copy.
//
// Two stores may be open on the same file (main window, settings window). Save therefore writes
// this store's own changes onto the file as it is on disk at that moment, so neither store
// discards what the other saved.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pugi {
class xml_document;
}

namespace ferrovane {

// A settings file that exists but cannot be read, or is not well-formed XML.
class ConfigFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A stored text that is no valid integer.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TXMLConfig {
 public:
  // A store on the given file; throws ConfigFileError when the file exists but cannot be read or
  // is not well-formed XML. Only an absent file gives an empty store.
  explicit TXMLConfig(std::string FileName);
  // A store on the program's default settings file.
  TXMLConfig();
  // Saves pending changes; a failure here cannot be reported, so callers Save first.
  ~TXMLConfig();
  TXMLConfig(const TXMLConfig&) = delete;
  TXMLConfig& operator=(const TXMLConfig&) = delete;

  // Writes a modified store. A password held in clear is written protected, in the file and in
  // its backup; both are created readable by their owner only. Throws, leaving the file as it is
  // and the store modified, when the file cannot be read or no longer parses.
  void Save();

  std::string ReadString(const std::string& Section, const std::string& Key,
                         const std::string& Default) const;
  void WriteString(const std::string& Section, const std::string& Key, const std::string& Value);
  std::int32_t ReadInteger(const std::string& Section, const std::string& Key,
                           std::int32_t Default) const;
  void WriteInteger(const std::string& Section, const std::string& Key, std::int32_t Value);
  bool ReadBoolean(const std::string& Section, const std::string& Key, bool Default) const;
  void WriteBoolean(const std::string& Section, const std::string& Key, bool Value);

  bool Backup() const { return FBackup; }
  void SetBackup(bool value) { FBackup = value; }
  static std::string Version() { return "1.00"; }
  bool Modified() const { return FModified; }
  const std::string& FileName() const { return FFileName; }

 private:
  bool FModified = false;
  std::string FFileName;
  std::unique_ptr<pugi::xml_document> FXMLDoc;
  bool FBackup = true;
  // The file's bytes as this store last loaded or saved them, to notice another store's save.
  std::string FDiskBytes;
  // Keys written since the last load or save, in order; replayed onto a file changed on disk.
  std::vector<std::pair<std::string, std::string>> FWritten;
};

// Parses a decimal 32-bit signed integer as the store does; throws ConversionError otherwise.
std::int32_t StrToInt(const std::string& text);

}  // namespace ferrovane
