#pragma once
// Directory change notification: one watched folder (optionally with its subtree) whose changes
// arrive as a buffer of FILE_NOTIFY_INFORMATION records, the layout Windows writes. Windows fills
// the buffer itself; the POSIX source (inotify) writes the same records, so one walk reads both.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace ferrovane::platform {

// The size of the buffer of one change request; every request asks for exactly this many bytes.
inline constexpr std::size_t kChangeBufferSize = 4097;
using ChangeBuffer = std::span<std::uint8_t, kChangeBufferSize>;

// Notify filter flags (FILE_NOTIFY_CHANGE_*), passed to Windows unchanged.
inline constexpr std::uint32_t kFileNotifyChangeFileName = 0x001;
inline constexpr std::uint32_t kFileNotifyChangeDirName = 0x002;
inline constexpr std::uint32_t kFileNotifyChangeAttributes = 0x004;
inline constexpr std::uint32_t kFileNotifyChangeSize = 0x008;
inline constexpr std::uint32_t kFileNotifyChangeLastWrite = 0x010;
inline constexpr std::uint32_t kFileNotifyChangeLastAccess = 0x020;
inline constexpr std::uint32_t kFileNotifyChangeCreation = 0x040;
inline constexpr std::uint32_t kFileNotifyChangeSecurity = 0x100;

// Action codes of a record (FILE_ACTION_*); 0 is the empty record of a buffer that got no data.
inline constexpr std::uint32_t kFileActionAdded = 1;
inline constexpr std::uint32_t kFileActionRemoved = 2;
inline constexpr std::uint32_t kFileActionModified = 3;
inline constexpr std::uint32_t kFileActionRenamedOldName = 4;
inline constexpr std::uint32_t kFileActionRenamedNewName = 5;

// A flag that one thread raises and another waits for, also through an event loop: the native
// handle is an eventfd on POSIX (readable while raised) and a manual-reset event on Windows.
class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  void Raise();  // any thread
  void Clear();
  // True when raised within `timeout` (a negative timeout waits without limit).
  bool Wait(std::chrono::milliseconds timeout) const;
  std::intptr_t NativeHandle() const { return handle_; }

 private:
  std::intptr_t handle_;
};

// The change source of one watch. Start, Wait and Renew belong to the watch thread; Wake may be
// called from any thread at any time, also before Start and after the thread has ended.
class DirectoryChanges {
 public:
  DirectoryChanges();
  ~DirectoryChanges();
  DirectoryChanges(const DirectoryChanges&) = delete;
  DirectoryChanges& operator=(const DirectoryChanges&) = delete;

  // Opens `folder` and starts the first change request into `buffer` (zero-filled first). The
  // buffer must stay alive and unread by others until this object is destroyed. Returns empty
  // text on success, else the system's message for the failure (folder missing, filter refused).
  std::string Start(const std::string& folder, std::uint32_t filter, bool subTree,
                    ChangeBuffer buffer);

  // Blocks until the pending request completed (true: the buffer holds records, or stays zero
  // when the changes did not fit) or until Wake (false).
  bool Wait();

  // Zero-fills the buffer and starts the next request. A failure is not reported: the thread then
  // waits until it is woken.
  void Renew();

  // Ends the change request and lets go of the folder, so that the system keeps nothing for a
  // watch that has ended; Wait then reports a wake. For the watch thread once it is done; Wake
  // stays callable.
  void Close();

  void Wake();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ferrovane::platform
