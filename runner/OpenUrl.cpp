#include "runner/OpenUrl.h"

#include <cctype>

#include "runner/RunnerError.h"

namespace ferrovane::runner {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

int ParsePort(std::string_view text) {
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    throw RunnerError("The port number in the session URL is not valid.");
  }
  const int port = std::stoi(std::string(text));
  if (port < 1 || port > 65535)
    throw RunnerError("The port number in the session URL is not valid.");
  return port;
}

void ParseSessionUrl(std::string_view url, OpenTarget& target) {
  static constexpr std::string_view kScheme = "sftp://";
  if (!StartsWithNoCase(url, kScheme)) {
    throw RunnerError("Only sftp:// session URLs are supported.");
  }
  url.remove_prefix(kScheme.size());
  // User and password are %-encoded, so the first "/" ends the authority part and the last "@"
  // in it ends the user information.
  const std::size_t slash = url.find('/');
  std::string_view hostPart = url.substr(0, slash);
  // A bare "/" is how URLs end, not a request for the root: the account's start folder stays.
  if (slash != std::string_view::npos && url.substr(slash) != "/") {
    target.path = DecodeUrlPart(url.substr(slash), false);
  }
  const std::size_t at = hostPart.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view userInfo = hostPart.substr(0, at);
    hostPart = hostPart.substr(at + 1);
    const std::size_t colon = userInfo.find(':');
    target.user = DecodeUrlPart(userInfo.substr(0, colon));
    if (colon != std::string_view::npos) {
      target.password = DecodeUrlPart(userInfo.substr(colon + 1));
      target.hasPassword = true;
    }
  }
  std::string_view portText;
  if (!hostPart.empty() && hostPart.front() == '[') {
    const std::size_t close = hostPart.find(']');
    if (close == std::string_view::npos) throw RunnerError("The host name is not valid.");
    target.host = std::string(hostPart.substr(1, close - 1));
    const std::string_view after = hostPart.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') throw RunnerError("The host name is not valid.");
      portText = after.substr(1);
      if (portText.empty()) throw RunnerError("The port number in the session URL is not valid.");
    }
  } else {
    const std::size_t colon = hostPart.find(':');
    target.host = DecodeUrlPart(hostPart.substr(0, colon));
    if (colon != std::string_view::npos) {
      portText = hostPart.substr(colon + 1);
      if (portText.empty()) throw RunnerError("The port number in the session URL is not valid.");
    }
  }
  if (!portText.empty()) target.port = ParsePort(portText);
  if (target.host.empty()) throw RunnerError("The session URL names no host.");
}

}  // namespace

std::string DecodeUrlPart(std::string_view text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else if (c == '+' && plusIsBlank) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

OpenTarget ParseOpenParameters(const std::vector<std::string>& params) {
  OpenTarget target;
  bool haveUrl = false;
  for (const std::string& param : params) {
    if (param.size() > 1 && param.front() == '-') {
      const std::size_t eq = param.find('=');
      const std::string name = param.substr(1, eq == std::string::npos ? eq : eq - 1);
      std::string value = eq == std::string::npos ? std::string() : param.substr(eq + 1);
      if (StartsWithNoCase(name, "hostkey") && name.size() == 7) {
        target.hostKey = value;
      } else if (StartsWithNoCase(name, "password") && name.size() == 8) {
        target.password = std::move(value);
        target.hasPassword = true;
      } else {
        throw RunnerError("The switch -" + name + " of \"open\" is not supported.");
      }
    } else if (!haveUrl) {
      ParseSessionUrl(param, target);
      haveUrl = true;
    } else {
      throw RunnerError("\"open\" takes one session URL.");
    }
  }
  if (!haveUrl) throw RunnerError("\"open\" needs a session URL.");
  return target;
}

}  // namespace ferrovane::runner
