// The settings file as the store reads it, then one write saved and read back.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "FuzzSupport.h"
#include "config/TXMLConfig.h"

namespace {

using ferrovane::ConfigFileError;
using ferrovane::ConversionError;
using ferrovane::TXMLConfig;
namespace fuzz = ferrovane::fuzz;

using Slot = std::pair<std::string, std::string>;  // section, key

// The slots the program reads, plus one that seeds can hold under any name.
const Slot kSlots[] = {{"ConnData", "HostName"},
                       {"ConnData", "UserName"},
                       {"ConnData", "Port"},
                       {"ConnData", "Password"},
                       {"Form", "Width"},
                       {"LocalFolders", "DLFolder"},
                       {"Other", "a"}};
const Slot kWritten = {"LocalFolders", "ScriptFolder"};

std::map<Slot, std::optional<std::string>> ReadAll(const TXMLConfig& store) {
  std::map<Slot, std::optional<std::string>> values;
  for (const Slot& slot : kSlots) {
    // A default no file holds tells a missing key from an empty one.
    const std::string absent = "\x01 absent";
    std::string value = store.ReadString(slot.first, slot.second, absent);
    values[slot] = value == absent ? std::nullopt : std::optional(std::move(value));
    try {
      store.ReadInteger(slot.first, slot.second, 0);
    } catch (const ConversionError&) {
    }
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string file = [] {
    // The password's protection key goes into the scratch folder, not the user's.
    setenv("XDG_CONFIG_HOME", fuzz::ScratchPath("config").c_str(), 1);
    return fuzz::ScratchPath("settings.xml");
  }();
  const std::string_view bytes = fuzz::AsText(data, size);
  fuzz::WriteScratch(file, bytes);
  std::remove((file + ".bak").c_str());

  std::map<Slot, std::optional<std::string>> before;
  std::string value;
  {
    std::optional<TXMLConfig> store;
    try {
      store.emplace(file);
    } catch (const ConfigFileError&) {
      return 0;
    }
    before = ReadAll(*store);
    // A value of the input's own bytes (a value cannot hold NUL).
    value = bytes.substr(0, 40);
    value.erase(std::remove(value.begin(), value.end(), '\0'), value.end());
    store->WriteString(kWritten.first, kWritten.second, value);
    store->Save();
  }
  TXMLConfig reread(file);
  FUZZ_CHECK(reread.ReadString(kWritten.first, kWritten.second, "\x01") == value);
  // Every other setting keeps its value, the password too, though now stored protected.
  FUZZ_CHECK(ReadAll(reread) == before);
  return 0;
}
