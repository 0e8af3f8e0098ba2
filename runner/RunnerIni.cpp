#include "runner/RunnerIni.h"

#include <ini.h>
#include <strings.h>

#include <system_error>

#include "runner/RunnerError.h"

namespace ferrovane::runner {
namespace {

struct ParseState {
  RunnerSettings settings;
  std::string badKey;
};

bool ParseNumber(const char* text, long least, long most, int& out) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < least || n > most) return false;
  out = static_cast<int>(n);
  return true;
}

int OnIniValue(void* user, const char* section, const char* name, const char* value) {
  auto& state = *static_cast<ParseState*>(user);
  if (strcasecmp(section, "Runner") != 0) return 1;  // other sections belong to others
  RunnerSettings& s = state.settings;
  const std::string v = value;
  if (strcasecmp(name, "Backend") == 0) {
    s.backend = v;
  } else if (strcasecmp(name, "Root") == 0) {
    s.root = v;
  } else if (strcasecmp(name, "StartFolder") == 0) {
    s.startFolder = v.empty() ? "/" : v;
  } else if (strcasecmp(name, "UserName") == 0) {
    s.userName = v;
  } else if (strcasecmp(name, "PasswordHash") == 0) {
    s.passwordHash = v;
  } else if (strcasecmp(name, "HostKey") == 0) {
    s.hostKey = v;
  } else if (strcasecmp(name, "HostName") == 0) {
    s.hostName = v;
  } else if (strcasecmp(name, "Port") == 0) {
    if (!ParseNumber(value, 1, 65535, s.port)) {
      state.badKey = name;
      return 0;
    }
  } else if (strcasecmp(name, "Timeout") == 0) {
    if (!ParseNumber(value, 1, 3600, s.timeoutSeconds)) {
      state.badKey = name;
      return 0;
    }
  } else if (strcasecmp(name, "TestTransferPause") == 0) {
    if (!ParseNumber(value, 0, 60000, s.testTransferPauseMilliseconds)) {
      state.badKey = name;
      return 0;
    }
  } else if (strcasecmp(name, "TestWithoutOpenat2") == 0) {
    int on = 0;
    if (!ParseNumber(value, 0, 1, on)) {
      state.badKey = name;
      return 0;
    }
    s.testWithoutOpenat2 = on == 1;
  }
  return 1;
}

}  // namespace

RunnerSettings ReadRunnerSettings(const std::string& iniPath) {
  if (iniPath.empty() || strcasecmp(iniPath.c_str(), "nul") == 0) return {};
  std::error_code ec;
  if (!std::filesystem::exists(iniPath, ec)) return {};

  ParseState state;
  const int rc = ini_parse(iniPath.c_str(), OnIniValue, &state);
  if (rc < 0) throw RunnerError("Cannot read the runner settings file '" + iniPath + "'.");
  if (rc > 0) {
    std::string message = "The runner settings file '" + iniPath + "' has an error in line " +
                          std::to_string(rc) + ".";
    if (!state.badKey.empty()) message += " " + state.badKey + " is not valid.";
    throw RunnerError(message);
  }
  RunnerSettings settings = std::move(state.settings);
  if (!settings.root.empty() && settings.root.is_relative()) {
    settings.root = std::filesystem::absolute(iniPath).parent_path() / settings.root;
  }
  return settings;
}

}  // namespace ferrovane::runner
