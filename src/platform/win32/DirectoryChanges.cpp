// Directory change notification on Windows: one overlapped ReadDirectoryChangesW request at a
// time, whose completion the watch thread takes from an I/O completion port. A completion posted
// with key 0 wakes the thread for good.

#include "platform/DirectoryChanges.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "platform/win32/SystemMessage.h"
#include "platform/win32/Wide.h"

namespace ferrovane::platform {

namespace {

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

WakeSignal::WakeSignal()
    : handle_(reinterpret_cast<std::intptr_t>(CreateEventW(nullptr, TRUE, FALSE, nullptr))) {
  if (handle_ == 0) throw std::runtime_error("CreateEventW: " + SystemMessage(GetLastError()));
}

WakeSignal::~WakeSignal() {
  CloseHandle(AsHandle(handle_));
}

void WakeSignal::Raise() {
  SetEvent(AsHandle(handle_));
}

void WakeSignal::Clear() {
  ResetEvent(AsHandle(handle_));
}

bool WakeSignal::Wait(std::chrono::milliseconds timeout) const {
  const DWORD ms = timeout.count() < 0 ? INFINITE : static_cast<DWORD>(timeout.count());
  return WaitForSingleObject(AsHandle(handle_), ms) == WAIT_OBJECT_0;
}

struct DirectoryChanges::Impl {
  HANDLE folder = INVALID_HANDLE_VALUE;
  // Set by the watch thread once; read by Wake from the main thread.
  std::atomic<HANDLE> port{nullptr};
  // Wake may come before the port exists; the thread then sees this flag instead of a completion.
  std::atomic<bool> wakeRequested{false};
  std::uint8_t* buffer = nullptr;
  DWORD filter = 0;
  BOOL subTree = FALSE;
  DWORD bytesWritten = 0;  // not read: the walk relies on the zero-filled buffer
  OVERLAPPED overlapped{};
  bool requestPending = false;

  bool Request() {
    std::fill(buffer, buffer + kChangeBufferSize, std::uint8_t{0});
    bytesWritten = 0;
    requestPending =
        ReadDirectoryChangesW(folder, buffer, static_cast<DWORD>(kChangeBufferSize), subTree,
                              filter, &bytesWritten, &overlapped, nullptr) != 0;
    return requestPending;
  }

  void Close() {
    if (folder == INVALID_HANDLE_VALUE) return;
    // The system writes into the buffer and the overlapped record until the request has ended;
    // both must outlive it.
    if (requestPending && CancelIoEx(folder, &overlapped)) {
      DWORD ignored = 0;
      GetOverlappedResult(folder, &overlapped, &ignored, TRUE);
    }
    requestPending = false;
    CloseHandle(folder);
    folder = INVALID_HANDLE_VALUE;
  }

  ~Impl() {
    Close();
    if (HANDLE p = port.load()) CloseHandle(p);
  }
};

DirectoryChanges::DirectoryChanges() : impl_(std::make_unique<Impl>()) {}

DirectoryChanges::~DirectoryChanges() = default;

std::string DirectoryChanges::Start(const std::string& folder, std::uint32_t filter, bool subTree,
                                    ChangeBuffer buffer) {
  Impl& d = *impl_;
  std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
  d.buffer = buffer.data();
  d.filter = filter;
  d.subTree = subTree ? TRUE : FALSE;
  d.folder = CreateFileW(ToWide(folder).c_str(), FILE_LIST_DIRECTORY,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (d.folder == INVALID_HANDLE_VALUE) return SystemMessage(GetLastError());
  // Any key but 0, which is reserved for the wake-up.
  HANDLE port = CreateIoCompletionPort(d.folder, nullptr, reinterpret_cast<ULONG_PTR>(this), 0);
  if (port == nullptr) return SystemMessage(GetLastError());
  d.port.store(port);
  if (!d.Request()) return SystemMessage(GetLastError());
  return {};
}

bool DirectoryChanges::Wait() {
  Impl& d = *impl_;
  if (d.wakeRequested.load() || d.folder == INVALID_HANDLE_VALUE) return false;
  DWORD numBytes = 0;
  ULONG_PTR key = 0;
  LPOVERLAPPED overlapped = nullptr;
  // The result is not looked at: a completion that reports an error (the changes did not fit the
  // buffer) is walked like any other and reads as the empty record. The key decides.
  GetQueuedCompletionStatus(d.port.load(), &numBytes, &key, &overlapped, INFINITE);
  if (key == 0) return false;
  d.requestPending = false;
  return true;
}

void DirectoryChanges::Renew() {
  // A failure is not reported: the thread then waits on the port until it is woken.
  impl_->Request();
}

void DirectoryChanges::Close() {
  impl_->Close();
}

void DirectoryChanges::Wake() {
  Impl& d = *impl_;
  d.wakeRequested.store(true);
  if (HANDLE port = d.port.load()) PostQueuedCompletionStatus(port, 0, 0, nullptr);
}

}  // namespace ferrovane::platform
