#pragma once
// What the fuzz targets share: a check that stops the run with a message (libFuzzer takes the
// abort as a crash and saves the input; the corpus test fails), the input cut into strings, and
// one scratch folder per process for the parsers that read a file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every target defines it; libFuzzer calls it, or the corpus driver once per file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace ferrovane::fuzz {

[[noreturn]] void Fail(const char* file, int line, const char* what);

#define FUZZ_CHECK(condition) \
  ((condition) ? void() : ::ferrovane::fuzz::Fail(__FILE__, __LINE__, #condition))

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut at every NUL: the strings a target needs several of (arguments, URL parts).
std::vector<std::string> SplitAtNul(std::string_view text);

// A file of this process's scratch folder (made on first use, removed at exit); the same name
// gives the same path on every call, so a run writes one file over and over.
std::string ScratchPath(std::string_view name);
void WriteScratch(const std::string& path, std::string_view bytes);
void AppendScratch(const std::string& path, std::string_view bytes);
std::string ReadScratch(const std::string& path);

// A small deterministic generator of piece sizes and choices, seeded from the input.
class Dice {
 public:
  explicit Dice(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // In [1, limit] (limit >= 1).
  std::size_t Between1And(std::size_t limit) {
    return 1 + static_cast<std::size_t>(Next() % limit);
  }

 private:
  std::uint64_t state_;
};

}  // namespace ferrovane::fuzz
