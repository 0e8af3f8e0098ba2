#include "config/TXMLConfig.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <sstream>

#include "platform/FileOps.h"
#include "platform/ProgramFile.h"
#include "platform/SecretProtection.h"

namespace ferrovane {
namespace {

constexpr const char* kRoot = "Configuration";
constexpr const char* kNewline = "\r\n";
constexpr const char* kIndent = "  ";

// Whitespace text nodes are kept so that loaded content keeps its own formatting; line ends and
// attribute values stay exactly as they are in the file.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_comments |
                                   pugi::parse_pi | pugi::parse_doctype | pugi::parse_ws_pcdata;

bool IsProtectedKey(const std::string& section, const std::string& key) {
  return section == "ConnData" && key == "Password";
}

std::string LineAndColumn(const std::string& bytes, std::ptrdiff_t offset) {
  int line = 1;
  int column = 1;
  for (std::ptrdiff_t i = 0; i < offset && i < static_cast<std::ptrdiff_t>(bytes.size()); ++i) {
    if (bytes[static_cast<std::size_t>(i)] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

void Parse(pugi::xml_document& doc, const std::string& bytes, const std::string& fileName) {
  const pugi::xml_parse_result result =
      doc.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto);
  if (!result) {
    throw ConfigFileError("The settings file \"" + fileName + "\" is not well-formed XML: " +
                          result.description() + " (" + LineAndColumn(bytes, result.offset) +
                          ").");
  }
  if (!doc.document_element()) {
    throw ConfigFileError("The settings file \"" + fileName + "\" has no root element.");
  }
}

void MakeEmpty(pugi::xml_document& doc) {
  doc.reset();
  doc.append_child(kRoot);
}

// Appends a child element on a line of its own, indented by its depth, keeping the parent's
// closing tag on a line of its own.
pugi::xml_node AppendIndented(pugi::xml_node parent, const char* name, int depth) {
  std::string lead = kNewline;
  for (int i = 0; i < depth; ++i) lead += kIndent;
  std::string closing = kNewline;
  for (int i = 0; i < depth - 1; ++i) closing += kIndent;

  pugi::xml_node last = parent.last_child();
  pugi::xml_node element;
  if (last && last.type() == pugi::node_pcdata && std::string(last.value()).find_first_not_of(
                                                      " \t\r\n") == std::string::npos) {
    parent.insert_child_before(pugi::node_pcdata, last).set_value(lead.c_str());
    element = parent.insert_child_before(name, last);
  } else {
    parent.append_child(pugi::node_pcdata).set_value(lead.c_str());
    element = parent.append_child(name);
    parent.append_child(pugi::node_pcdata).set_value(closing.c_str());
  }
  return element;
}

std::string ReadRaw(const pugi::xml_document& doc, const std::string& section,
                    const std::string& key, bool& found) {
  const pugi::xml_attribute attr =
      doc.document_element().child(section.c_str()).attribute(key.c_str());
  found = static_cast<bool>(attr);
  return found ? attr.value() : std::string();
}

void WriteRaw(pugi::xml_document& doc, const std::string& section, const std::string& key,
              const std::string& value) {
  pugi::xml_node root = doc.document_element();
  pugi::xml_node node = root.child(section.c_str());
  if (!node) node = AppendIndented(root, section.c_str(), 1);
  pugi::xml_attribute attr = node.attribute(key.c_str());
  if (!attr) attr = node.append_attribute(key.c_str());
  attr.set_value(value.c_str());
}

std::string Serialize(const pugi::xml_document& doc) {
  std::ostringstream out;
  out << R"(<?xml version="1.0" encoding="UTF-8"?>)" << kNewline;
  doc.save(out, kIndent, pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  out << kNewline;
  return out.str();
}

bool ReadBytes(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

std::int32_t StrToInt(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  std::int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (text.empty() || ec != std::errc() || ptr != end || begin == end || *begin == '+') {
    throw ConversionError("'" + text + "' is not a valid integer value");
  }
  return value;
}

TXMLConfig::TXMLConfig(std::string FileName)
    : FFileName(std::move(FileName)), FXMLDoc(std::make_unique<pugi::xml_document>()) {
  if (ReadBytes(FFileName, FDiskBytes)) {
    Parse(*FXMLDoc, FDiskBytes, FFileName);
  } else {
    FDiskBytes.clear();
    MakeEmpty(*FXMLDoc);
  }
}

TXMLConfig::TXMLConfig()
    : TXMLConfig(platform::DefaultSettingsFile(platform::ProgramFilePath())) {}

TXMLConfig::~TXMLConfig() {
  try {
    Save();
  } catch (...) {
    // Nothing can report it here; callers that care Save before release.
  }
}

void TXMLConfig::Save() {
  if (!FModified) return;
  std::string onDisk;
  const bool exists = ReadBytes(FFileName, onDisk);
  if (exists && onDisk != FDiskBytes) {
    // Another store saved meanwhile: keep its content and write only our own changes onto it.
    auto fresh = std::make_unique<pugi::xml_document>();
    bool parsed = true;
    try {
      Parse(*fresh, onDisk, FFileName);
    } catch (const ConfigFileError&) {
      parsed = false;
    }
    if (parsed) {
      for (const auto& [section, key] : FWritten) {
        bool found = false;
        const std::string value = ReadRaw(*FXMLDoc, section, key, found);
        if (found) WriteRaw(*fresh, section, key, value);
      }
      FXMLDoc = std::move(fresh);
    }
  }
  if (FBackup && exists) platform::CopyFileReplacing(FFileName, FFileName + ".bak");
  const std::string bytes = Serialize(*FXMLDoc);
  platform::ReplaceFileAtomically(FFileName, bytes);
  FDiskBytes = bytes;
  FWritten.clear();
  FModified = false;
}

std::string TXMLConfig::ReadString(const std::string& Section, const std::string& Key,
                                   const std::string& Default) const {
  bool found = false;
  std::string value = ReadRaw(*FXMLDoc, Section, Key, found);
  if (!found) return Default;
  if (IsProtectedKey(Section, Key) && platform::IsProtected(value)) {
    // A value this user cannot unprotect reads as empty, never as the protected text.
    return platform::UnprotectSecret(value).value_or(std::string());
  }
  return value;
}

void TXMLConfig::WriteString(const std::string& Section, const std::string& Key,
                             const std::string& Value) {
  if (ReadString(Section, Key, std::string()) == Value) return;
  WriteRaw(*FXMLDoc, Section, Key,
           IsProtectedKey(Section, Key) ? platform::ProtectSecret(Value) : Value);
  const std::pair<std::string, std::string> written{Section, Key};
  if (std::find(FWritten.begin(), FWritten.end(), written) == FWritten.end()) {
    FWritten.push_back(written);
  }
  FModified = true;
}

std::int32_t TXMLConfig::ReadInteger(const std::string& Section, const std::string& Key,
                                     std::int32_t Default) const {
  return StrToInt(ReadString(Section, Key, std::to_string(Default)));
}

void TXMLConfig::WriteInteger(const std::string& Section, const std::string& Key,
                              std::int32_t Value) {
  WriteString(Section, Key, std::to_string(Value));
}

bool TXMLConfig::ReadBoolean(const std::string& Section, const std::string& Key,
                             bool Default) const {
  // Any stored value other than 0 reads as true.
  return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

void TXMLConfig::WriteBoolean(const std::string& Section, const std::string& Key, bool Value) {
  WriteInteger(Section, Key, Value ? 1 : 0);
}

}  // namespace ferrovane
