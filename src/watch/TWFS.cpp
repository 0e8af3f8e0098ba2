#include "watch/TWFS.h"

#include <algorithm>

namespace ferrovane {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}
#else
constexpr char kSeparator = '/';
bool IsSeparator(char c) {
  return c == '/';
}
#endif

constexpr std::size_t kRecordHeaderSize = 12;

// Field by field, little-endian, so that the layout Windows writes reads the same everywhere.
std::uint32_t ReadLe32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The UTF-16LE name of a record as UTF-8, without leading and trailing blanks and control
// characters (code units up to U+0020).
std::string TrimmedName(std::span<const std::uint8_t> bytes) {
  std::size_t begin = 0;
  std::size_t end = bytes.size() / 2;
  auto unit = [&](std::size_t i) -> char16_t {
    return static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  };
  while (begin < end && unit(begin) <= 0x20) ++begin;
  while (end > begin && unit(end - 1) <= 0x20) --end;
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    const char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < end && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

}  // namespace

std::string WatchedFolderName(const std::string& folder) {
  std::string name = folder;
  while (!name.empty() && IsSeparator(name.back())) name.pop_back();
  name += kSeparator;
  return name;
}

void WalkChangeRecords(std::span<const std::uint8_t> buffer, const std::string& drive,
                       std::string& oldFileName, const std::atomic<bool>& terminated,
                       TWatchFileSystemCallBack callback) {
  // One record for the whole walk, as the callback always had it; it takes its own copy.
  TInfoCallBack info;
  std::size_t at = 0;
  while (buffer.size() - at >= kRecordHeaderSize) {
    const std::uint32_t next = ReadLe32(buffer, at);
    const std::uint32_t action = ReadLe32(buffer, at + 4);
    const std::size_t nameLength =
        std::min<std::size_t>(ReadLe32(buffer, at + 8), buffer.size() - at - kRecordHeaderSize);
    info.FAction = static_cast<std::int32_t>(action);
    info.FDrive = drive;
    info.FNewFileName = TrimmedName(buffer.subspan(at + kRecordHeaderSize, nameLength));
    if (action == platform::kFileActionRenamedOldName) {
      oldFileName = info.FNewFileName;
    } else if (action == platform::kFileActionRenamedNewName) {
      info.FOldFileName = oldFileName;
    }
    callback(info);
    if (next == 0 || next > buffer.size() - at) return;
    at += next;
    if (terminated.load()) return;
  }
}

TWFS::TWFS(const std::string& pName, std::uint32_t pFilter, bool pSubTree,
           TWatchFileSystemCallBack pInfoCallBack, MainThreadHandover& pHandover)
    : FName(WatchedFolderName(pName)),
      FFilter(pFilter),
      FSubTree(pSubTree),
      FInfoCallBack(pInfoCallBack),
      FHandover(pHandover) {
  FThread = std::thread([this] { Execute(); });
}

TWFS::~TWFS() {
  FStop.request_stop();
  Terminate();
  if (FThread.joinable()) FThread.join();
}

void TWFS::Terminate() {
  // The flag first: a thread woken before it is set would wait again.
  FTerminated.store(true);
  FChanges.Wake();
}

void TWFS::Execute() {
  try {
    WatchLoop();
  } catch (const WFSError&) {
    // The folder cannot be watched: the thread ends and nothing is shown, no change line appears.
  } catch (const std::exception&) {
    // Out of memory or out of watches: ending the watch is better than ending the program.
  }
  // Here rather than on the main thread, which releases the watch only at the next start: until
  // then the system would go on collecting every change in the folder for nobody.
  FChanges.Close();
  FFinished.store(true);
}

void TWFS::WatchLoop() {
  const std::string error = FChanges.Start(FName, FFilter, FSubTree, FWatchBuf);
  if (!error.empty()) throw WFSError(error);
  FWatching.store(true);
  const std::function<void()> walk = [this] { WalkChangeRecords(); };
  while (!Terminated()) {
    if (!FChanges.Wait()) {
      FTerminated.store(true);
      break;
    }
    if (!FHandover.RunOnMainThread(walk, FStop.get_token())) break;
    FChanges.Renew();
  }
}

void TWFS::WalkChangeRecords() {
  ferrovane::WalkChangeRecords(FWatchBuf, FName, FOldFileName, FTerminated, FInfoCallBack);
}

}  // namespace ferrovane
