/*
 * Backs the fuzz targets with a failing check, an input splitter, scratch file access and a
 * repeatable number generator. Targets get a path from ScratchPath, then write, append or read
 * through it; each of those three checks its stream and ends in Fail if it is bad. Fail aborts,
 * which skips exit handlers, so a failed run leaves its scratch folder behind.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace ferrovane::fuzz {
namespace {

namespace fs = std::filesystem;

// Made once and never destroyed: the clean-up at exit still needs it after static destructors.
const fs::path& ScratchFolder() {
  static const fs::path* const folder = [] {
    auto* made =
        new fs::path(fs::temp_directory_path() / ("ferrovane-fuzz-" + std::to_string(getpid())));
    fs::create_directories(*made);
    std::atexit([] {
      // The error code keeps remove_all from throwing on a file system error; an exception leaving
      // an exit handler would terminate the process.
      std::error_code ec;
      fs::remove_all(ScratchFolder(), ec);
    });
    return made;
  }();
  return *folder;
}

}  // namespace

void Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

std::vector<std::string> SplitAtNul(std::string_view text) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t nul = text.find('\0', start);
    // At the last part nul is npos, and substr cuts the oversized count at the end. "a\0" gives
    // "a" and "", and empty input gives one empty string, so callers may use front().
    parts.emplace_back(text.substr(start, nul - start));
    if (nul == std::string_view::npos) return parts;
    start = nul + 1;
  }
}

std::string ScratchPath(std::string_view name) {
  return (ScratchFolder() / fs::path(std::string(name))).string();
}

void WriteScratch(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.flush());
}

void AppendScratch(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.flush());
}

std::string ReadScratch(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  FUZZ_CHECK(in.good());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// splitmix64: enough spread for piece sizes, and the same pieces for the same input.
std::uint64_t Dice::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace ferrovane::fuzz
