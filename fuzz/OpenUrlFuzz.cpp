// The parameters of "open": the session URL and its switches.

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "runner/OpenUrl.h"
#include "runner/RunnerError.h"

namespace fuzz = ferrovane::fuzz;
using ferrovane::runner::DecodeUrlPart;
using ferrovane::runner::OpenTarget;
using ferrovane::runner::ParseOpenParameters;
using ferrovane::runner::RunnerError;

namespace {

// Every byte as %XX: any text survives the URL this way.
std::string Encoded(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    out += {'%', kHex[b >> 4], kHex[b & 15]};
  }
  return out;
}

// A password the URL parts around it cannot alter: no "%", "+", "@", "/" or ":".
constexpr std::string_view kPassword = "Pw\x01Secret\x02";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzz::SplitAtNul(fuzz::AsText(data, size));

  for (const std::string& part : parts) {
    FUZZ_CHECK(DecodeUrlPart(Encoded(part)) == part);
    FUZZ_CHECK(DecodeUrlPart(Encoded(part), false) == part);
  }

  // The input's parts as the parameters, the first one after a known user and password.
  std::vector<std::string> params = parts;
  params.front() = "sftp://user:" + std::string(kPassword) + "@" + params.front();
  try {
    const OpenTarget target = ParseOpenParameters(params);
    FUZZ_CHECK(!target.host.empty() && target.port >= 1 && target.port <= 65535);
  } catch (const RunnerError& error) {
    // Unless the input itself holds the password elsewhere (a switch name is told back).
    const bool elsewhere = fuzz::AsText(data, size).find(kPassword) != std::string_view::npos;
    for (const std::string& line : error.lines()) {
      FUZZ_CHECK(elsewhere || line.find(kPassword) == std::string::npos);
    }
  }

  // A URL made of the input's parts, each encoded, gives them back.
  if (parts.size() >= 4 && !parts[2].empty()) {
    const int port = 1 + static_cast<int>(parts[3].size() * 257 % 65535);
    const std::string url = "sftp://" + Encoded(parts[0]) + ":" + Encoded(parts[1]) + "@" +
                            Encoded(parts[2]) + ":" + std::to_string(port) + "/" +
                            Encoded(parts[3]);
    const OpenTarget target = ParseOpenParameters({url, "-hostkey=" + parts[3]});
    FUZZ_CHECK(target.user == parts[0]);
    FUZZ_CHECK(target.hasPassword && target.password == parts[1]);
    FUZZ_CHECK(target.host == parts[2]);
    FUZZ_CHECK(target.port == port);
    FUZZ_CHECK(target.path == (parts[3].empty() ? "" : "/" + parts[3]));
    FUZZ_CHECK(target.hostKey == parts[3]);
  }
  return 0;
}
