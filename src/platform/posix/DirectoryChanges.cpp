// inotify translated into FILE_NOTIFY_INFORMATION records. inotify watches one folder per watch
// descriptor, so a subtree is watched folder by folder: every folder that appears while watching
// gets its own watch, and is then scanned so that what was created in it before the watch was in
// place is still reported.

#include "platform/DirectoryChanges.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/Unicode.h"

namespace ferrovane::platform {

namespace {

constexpr std::uint32_t kKnownFilterBits =
    kFileNotifyChangeFileName | kFileNotifyChangeDirName | kFileNotifyChangeAttributes |
    kFileNotifyChangeSize | kFileNotifyChangeLastWrite | kFileNotifyChangeLastAccess |
    kFileNotifyChangeCreation | kFileNotifyChangeSecurity;

constexpr std::size_t kRecordHeaderSize = 12;  // NextEntryOffset, Action, FileNameLength

// How long a moved-from event waits for its moved-to before the item counts as moved out.
constexpr int kPairingWaitMs = 20;

// Reads per wake-up: bounds the work done before a buffer goes out during a long burst.
constexpr int kMaxReadsPerDrain = 64;

// How long the first change after a quiet spell waits for those that follow it. Changes come in
// bursts (a transfer writes file after file); gathered, they go out in full buffers rather than
// one record per hand-over, each of which wakes this thread and the main thread.
constexpr int kGatherMs = 2;

struct PendingRecord {
  std::uint32_t action;  // 0 stands for lost events: it goes out as a zero-filled buffer
  std::u16string name;
};

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  AppendUtf16(out, s);
  return out;
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Moves as many records from the front of `pending` into the buffer as fit; the rest wait for
// the next buffer. A marker of lost events goes out alone, as the zero-filled buffer.
void FillBuffer(std::deque<PendingRecord>& pending, ChangeBuffer buffer) {
  std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
  std::size_t offset = 0;
  std::uint8_t* previous = nullptr;
  while (!pending.empty()) {
    PendingRecord& record = pending.front();
    const std::size_t size = kRecordHeaderSize + record.name.size() * 2;
    if (size > buffer.size()) {
      // A name that no buffer can hold is reported as lost rather than dropped unseen.
      record.action = 0;
      record.name.clear();
    }
    if (record.action == 0) {
      if (previous == nullptr) pending.pop_front();
      return;
    }
    if (offset + size > buffer.size()) return;
    std::uint8_t* p = buffer.data() + offset;
    if (previous != nullptr) PutLe32(previous, static_cast<std::uint32_t>(p - previous));
    PutLe32(p + 4, record.action);
    PutLe32(p + 8, static_cast<std::uint32_t>(record.name.size() * 2));
    for (std::size_t k = 0; k < record.name.size(); ++k) {
      p[kRecordHeaderSize + 2 * k] = static_cast<std::uint8_t>(record.name[k]);
      p[kRecordHeaderSize + 2 * k + 1] = static_cast<std::uint8_t>(record.name[k] >> 8);
    }
    previous = p;
    offset += (size + 3) & ~std::size_t{3};  // records start on 4-byte boundaries, as on Windows
    pending.pop_front();
  }
}

std::string ErrorText(int error) {
  return std::system_category().message(error);
}

std::string Join(const std::string& folder, std::string_view name) {
  return folder.empty() ? std::string(name) : folder + '/' + std::string(name);
}

bool IsSameOrInside(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

}  // namespace

WakeSignal::WakeSignal() : handle_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (handle_ < 0) throw std::system_error(errno, std::system_category(), "eventfd");
}

WakeSignal::~WakeSignal() {
  close(static_cast<int>(handle_));
}

void WakeSignal::Raise() {
  const std::uint64_t one = 1;
  while (write(static_cast<int>(handle_), &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void WakeSignal::Clear() {
  std::uint64_t count = 0;
  while (read(static_cast<int>(handle_), &count, sizeof count) < 0 && errno == EINTR) {
  }
}

bool WakeSignal::Wait(std::chrono::milliseconds timeout) const {
  pollfd pfd{static_cast<int>(handle_), POLLIN, 0};
  const int ms = timeout.count() < 0 ? -1 : static_cast<int>(timeout.count());
  int n;
  while ((n = poll(&pfd, 1, ms)) < 0 && errno == EINTR) {
  }
  return n > 0 && (pfd.revents & POLLIN) != 0;
}

struct DirectoryChanges::Impl {
  struct MovedFrom {
    std::uint32_t cookie;
    std::string path;
    bool isDir;
  };

  WakeSignal wake;
  int fd = -1;
  std::string root;  // ends with '/'
  std::uint32_t filter = 0;
  bool subTree = false;
  std::uint8_t* buffer = nullptr;
  std::map<int, std::string> folders;  // watch descriptor -> folder relative to root
  std::deque<PendingRecord> pending;
  // Items the scan of a new folder already reported; their own creation events are dropped.
  std::set<std::pair<int, std::string>> scanned;
  std::optional<MovedFrom> movedFrom;
  std::vector<char> events = std::vector<char>(64 * 1024);

  ~Impl() { Close(); }

  void Close() {
    if (fd < 0) return;
    close(fd);
    fd = -1;
    folders.clear();
    pending.clear();
    scanned.clear();
    movedFrom.reset();
  }

  std::uint32_t Mask() const {
    std::uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_EXCL_UNLINK;
    if (filter & (kFileNotifyChangeSize | kFileNotifyChangeLastWrite)) mask |= IN_MODIFY;
    if (filter &
        (kFileNotifyChangeAttributes | kFileNotifyChangeSecurity | kFileNotifyChangeLastWrite)) {
      mask |= IN_ATTRIB;
    }
    return mask;
  }

  bool NameChangesWanted(bool isDir) const {
    return (filter & (isDir ? kFileNotifyChangeDirName : kFileNotifyChangeFileName)) != 0;
  }

  void Push(std::uint32_t action, const std::string& path) {
    pending.push_back({action, Utf8ToUtf16(path)});
  }

  void PushNameChange(bool isDir, std::uint32_t action, const std::string& path) {
    if (NameChangesWanted(isDir)) Push(action, path);
  }

  // Watches `path` and, for a subtree, every folder below it. With `report`, everything found
  // is reported as added. Returns the watch descriptor, or -errno.
  int WatchTree(const std::string& path, bool report) {
    std::uint32_t flags = Mask() | IN_ONLYDIR;
    if (!path.empty()) flags |= IN_DONT_FOLLOW;  // never leave the tree through a link
    const int wd = inotify_add_watch(fd, (root + path).c_str(), flags);
    if (wd < 0) return -errno;
    folders[wd] = path;
    if (!subTree) return wd;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(root + path, ec), end; !ec && it != end;
         it.increment(ec)) {
      const std::string name = it->path().filename().string();
      const std::string child = Join(path, name);
      // The entry's type as the folder listing gave it: no look-up per item, which for a folder
      // that is being filled would compete with whatever fills it. A link is never followed.
      std::error_code typeError;
      const bool isDir = !it->is_symlink(typeError) && it->is_directory(typeError);
      if (report) {
        PushNameChange(isDir, kFileActionAdded, child);
        scanned.insert({wd, name});
      }
      if (isDir) WatchTree(child, report);
    }
    return wd;
  }

  void UnwatchTree(const std::string& path) {
    for (auto it = folders.begin(); it != folders.end();) {
      if (IsSameOrInside(it->second, path)) {
        inotify_rm_watch(fd, it->first);
        it = folders.erase(it);
      } else {
        ++it;
      }
    }
  }

  void RenameFolders(const std::string& from, const std::string& to) {
    for (auto& [wd, path] : folders) {
      if (IsSameOrInside(path, from)) path = to + path.substr(from.size());
    }
  }

  // A moved-from event whose moved-to did not follow: the item left the watched tree.
  void FlushMovedFrom() {
    if (!movedFrom) return;
    PushNameChange(movedFrom->isDir, kFileActionRemoved, movedFrom->path);
    if (movedFrom->isDir) UnwatchTree(movedFrom->path);
    movedFrom.reset();
  }

  void Translate(const inotify_event& ev, const std::string& name) {
    if (ev.mask & IN_Q_OVERFLOW) {
      FlushMovedFrom();
      pending.push_back({0, {}});
      // Creations of folders may be among the lost events: watch whatever is there now.
      if (subTree) WatchTree("", false);
      return;
    }
    if (ev.mask & IN_IGNORED) {
      folders.erase(ev.wd);
      return;
    }
    const bool pairsWithMove =
        (ev.mask & IN_MOVED_TO) && movedFrom && movedFrom->cookie == ev.cookie;
    if (!pairsWithMove) FlushMovedFrom();

    const auto folder = folders.find(ev.wd);
    if (folder == folders.end() || name.empty()) return;  // the watched folder itself, or stale
    const std::string path = Join(folder->second, name);
    const bool isDir = (ev.mask & IN_ISDIR) != 0;
    const bool wasScanned = scanned.erase({ev.wd, name}) > 0;

    if (ev.mask & IN_MOVED_FROM) {
      movedFrom = MovedFrom{ev.cookie, path, isDir};
    } else if (pairsWithMove) {
      PushNameChange(isDir, kFileActionRenamedOldName, movedFrom->path);
      PushNameChange(isDir, kFileActionRenamedNewName, path);
      if (isDir) RenameFolders(movedFrom->path, path);
      movedFrom.reset();
    } else if (ev.mask & (IN_CREATE | IN_MOVED_TO)) {
      if (wasScanned) return;
      PushNameChange(isDir, kFileActionAdded, path);
      // A folder made here may already hold items; one moved in is reported alone, as Windows
      // does, but still needs its watches.
      if (isDir && subTree) WatchTree(path, (ev.mask & IN_CREATE) != 0);
    } else if (ev.mask & IN_DELETE) {
      PushNameChange(isDir, kFileActionRemoved, path);
    } else if (ev.mask & (IN_MODIFY | IN_ATTRIB)) {
      Push(kFileActionModified, path);
    }
  }

  void ReadEvents() {
    for (int round = 0; round < kMaxReadsPerDrain; ++round) {
      const ssize_t n = read(fd, events.data(), events.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      const auto size = static_cast<std::size_t>(n);
      for (std::size_t at = 0; at + sizeof(inotify_event) <= size;) {
        inotify_event ev;
        std::memcpy(&ev, events.data() + at, sizeof ev);
        const std::size_t nameBytes = std::min<std::size_t>(ev.len, size - at - sizeof ev);
        const char* nameStart = events.data() + at + sizeof ev;
        // The name is padded with zero bytes up to the record's length.
        const std::string name(nameStart, strnlen(nameStart, nameBytes));
        Translate(ev, name);
        at += sizeof ev + ev.len;
      }
    }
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
  d.subTree = subTree;
  if (folder.empty()) return ErrorText(ENOENT);
  if (filter == 0 || (filter & ~kKnownFilterBits) != 0) return ErrorText(EINVAL);
  d.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (d.fd < 0) return ErrorText(errno);
  d.root = folder.back() == '/' ? folder : folder + '/';
  const int wd = d.WatchTree("", false);
  if (wd < 0) return ErrorText(-wd);
  return {};
}

bool DirectoryChanges::Wait() {
  Impl& d = *impl_;
  if (d.fd < 0) return false;
  for (;;) {
    if (!d.pending.empty()) {
      FillBuffer(d.pending, ChangeBuffer(d.buffer, kChangeBufferSize));
      return true;
    }
    pollfd fds[2] = {{static_cast<int>(d.wake.NativeHandle()), POLLIN, 0}, {d.fd, POLLIN, 0}};
    const int n = poll(fds, 2, d.movedFrom ? kPairingWaitMs : -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[0].revents != 0) return false;
    if (n == 0) {
      d.FlushMovedFrom();
      continue;
    }
    if (d.wake.Wait(std::chrono::milliseconds(kGatherMs))) return false;
    d.ReadEvents();
  }
}

void DirectoryChanges::Renew() {
  std::fill(impl_->buffer, impl_->buffer + kChangeBufferSize, std::uint8_t{0});
}

void DirectoryChanges::Close() {
  impl_->Close();
}

void DirectoryChanges::Wake() {
  impl_->wake.Raise();
}

}  // namespace ferrovane::platform
