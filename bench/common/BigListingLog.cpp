/*
 * Builds a session log in XML as one string in memory, with no file or shared state involved. The
 * header comes first, then the two dot folders, then the random entries, each appended by one
 * helper, and last the closing tags. The generator starts from a constant seed, so repeated calls
 * in one program give identical bytes.
 */
#include "BigListingLog.h"

#include <cstdio>
#include <random>

namespace ferrovane::bench {
namespace {

void AppendEntry(std::string& out, const std::string& name, bool folder, long long size,
                 const std::string& time) {
  out += "      <file>\r\n";
  out += "        <filename value=\"" + name + "\" />\r\n";
  out += folder ? "        <type value=\"D\" />\r\n" : "        <type value=\"-\" />\r\n";
  // A folder gets no size element, so the size passed for it is dropped.
  if (!folder) out += "        <size value=\"" + std::to_string(size) + "\" />\r\n";
  out += "        <modification value=\"" + time + "\" />\r\n";
  out += folder ? "        <permissions value=\"rwxr-xr-x\" />\r\n"
                : "        <permissions value=\"rw-r--r--\" />\r\n";
  out += "        <owner value=\"ferro\" />\r\n";
  out += "        <group value=\"users\" />\r\n";
  out += "      </file>\r\n";
}

}  // namespace

std::string MakeListingLog(int entries) {
  std::mt19937 rng(20240517);
  // None of these characters needs escaping in XML, which lets names go into the attributes as
  // they are.
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
  std::uniform_int_distribution<int> letter(0, static_cast<int>(letters.size()) - 1);
  std::uniform_int_distribution<int> length(4, 24);
  std::uniform_int_distribution<long long> size(0, 4'000'000'000LL);
  std::uniform_int_distribution<int> day(1, 28);
  std::string out;
  out.reserve(static_cast<std::size_t>(entries) * 300);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  out +=
      "<session xmlns=\"http://winscp.net/schema/session/1.0\" name=\"ferro@example.org\" "
      "start=\"2024-05-17T10:00:00.000Z\">\r\n";
  out += "  <ls>\r\n    <destination value=\"/home/ferro/big\" />\r\n    <files>\r\n";
  AppendEntry(out, ".", true, 0, "2024-05-17T09:00:00.000Z");
  AppendEntry(out, "..", true, 0, "2024-05-01T09:00:00.000Z");
  for (int i = 0; i < entries; ++i) {
    std::string name;
    const int n = length(rng);
    for (int k = 0; k < n; ++k) name += letters[static_cast<std::size_t>(letter(rng))];
    const bool folder = i % 10 == 0;
    if (!folder) name += ".dat";
    char time[32];
    // Days stop at 28 so that every month has them; i = 13 gives month 02 and time 13:13.
    std::snprintf(time, sizeof time, "2023-%02d-%02dT%02d:%02d:00.000Z", 1 + i % 12, day(rng),
                  i % 24, i % 60);
    // The size is drawn for folders too.
    AppendEntry(out, name, folder, size(rng), time);
  }
  out += "    </files>\r\n    <result success=\"true\" />\r\n  </ls>\r\n</session>\r\n";
  return out;
}

}  // namespace ferrovane::bench
