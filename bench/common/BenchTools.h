#pragma once
// What every benchmark here needs: running a command and timing it, and making test data.

#include <filesystem>
#include <string>
#include <vector>

namespace ferrovane::bench {

struct Timed {
  double seconds = 0;
  long peakKiB = 0;  // the program's peak resident memory
};

// Runs the command (found on PATH), its output discarded, and waits; -1 when it cannot start or
// is killed. With `peakKiB`, the program's peak resident memory is sampled while it runs.
int Spawn(const std::vector<std::string>& args, long* peakKiB = nullptr);

// One run of the command, which must succeed. Dirty pages and the discards of files removed
// before are settled first, so no side pays for what another left behind.
// With `samplePeak`, the peak memory is sampled every 2 ms, which may add as much to the time.
Timed Time(const std::vector<std::string>& args, bool samplePeak = false);

// The command's standard output without trailing newlines; throws when it fails.
std::string Capture(const std::string& command);

void WriteText(const std::filesystem::path& path, const std::string& text);
void WriteRandom(const std::filesystem::path& path, std::size_t bytes);
// `folders` folders of `files` random files of `bytes` each below `root`.
void WriteRandomTree(const std::filesystem::path& root, int folders, int files, std::size_t bytes);

// Empties a target folder (kept) or removes a target file.
void ClearTarget(const std::filesystem::path& target);

// Bytes free on the file system that holds `path`.
double FreeBytes(const std::filesystem::path& path);

}  // namespace ferrovane::bench
