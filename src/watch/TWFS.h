#pragma once
// The directory watch thread: one local folder (optionally with its subtree) watched on a
// background thread, whose change records reach a callback on the main thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/DirectoryChanges.h"
#include "watch/MainThreadHandover.h"

namespace ferrovane {

// One change record as the callback receives it.
struct TInfoCallBack {
  std::int32_t FAction = 0;  // 1 added, 2 removed, 3 modified, 4 old name, 5 new name; 0 empty
  std::string FDrive;        // the watched folder, ending with one native separator
  std::string FOldFileName;  // action 5: the name before the rename
  std::string FNewFileName;  // relative to FDrive; for action 4 the old name
};

using TWatchFileSystemCallBack = void (*)(TInfoCallBack pInfo);

class WFSError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The watched folder as FDrive holds it: with exactly one trailing native separator.
std::string WatchedFolderName(const std::string& folder);

// Hands the FILE_NOTIFY_INFORMATION records of `buffer`, from its start, one by one to
// `callback`. `oldFileName` carries the name of the last action-4 record into later buffers;
// `terminated` is tested after each record. A zero-filled buffer gives one record with action 0.
void WalkChangeRecords(std::span<const std::uint8_t> buffer, const std::string& drive,
                       std::string& oldFileName, const std::atomic<bool>& terminated,
                       TWatchFileSystemCallBack callback);

class TWFS {
 public:
  // Starts watching at once.
  TWFS(const std::string& pName, std::uint32_t pFilter, bool pSubTree,
       TWatchFileSystemCallBack pInfoCallBack, MainThreadHandover& pHandover);
  // Stops the thread, gives up a hand-over it waits in, and joins it.
  ~TWFS();
  TWFS(const TWFS&) = delete;
  TWFS& operator=(const TWFS&) = delete;

  // Any thread: the loop ends at its next test; a thread waiting for changes wakes at once.
  void Terminate();
  bool Terminated() const { return FTerminated.load(); }
  // The change source is in place: every change from now on is reported.
  bool Watching() const { return FWatching.load(); }
  // The body has returned (stopped, or the folder could not be watched).
  bool Finished() const { return FFinished.load(); }
  const std::string& Name() const { return FName; }

 private:
  void Execute();
  void WatchLoop();
  void WalkChangeRecords();

  const std::string FName;
  const std::uint32_t FFilter;
  const bool FSubTree;
  const TWatchFileSystemCallBack FInfoCallBack;
  // Written by the change source only while no walk runs; the hand-over orders the two.
  alignas(std::uint32_t) std::array<std::uint8_t, platform::kChangeBufferSize> FWatchBuf{};
  platform::DirectoryChanges FChanges;  // declared after the buffer: released before it
  std::string FOldFileName;             // main thread only, kept across buffers
  MainThreadHandover& FHandover;
  std::stop_source FStop;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FWatching{false};
  std::atomic<bool> FFinished{false};
  std::thread FThread;
};

}  // namespace ferrovane
