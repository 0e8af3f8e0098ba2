#include "platform/Process.h"

// <windows.h> first, in a block of its own so that include sorting cannot move it.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <chrono>

#include "platform/win32/Wide.h"

namespace ferrovane::platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPumpInterval = std::chrono::milliseconds(100);

}  // namespace

ProcessOutcome StartAndWait(const std::string& verb, const std::string& program,
                            const std::string& parameters, const std::string& workingFolder,
                            std::uint16_t showCommand, bool wait,
                            const std::function<void()>& pumpEvents) {
  // No file name is no program; what the shell would make of one is not for the caller to find.
  if (program.empty()) return {};
  const std::wstring wideVerb = ToWide(verb);
  const std::wstring wideProgram = ToWide(program);
  const std::wstring wideParameters = ToWide(parameters);
  const std::wstring wideFolder = ToWide(workingFolder);

  SHELLEXECUTEINFOW info;
  ZeroMemory(&info, sizeof info);
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.hwnd = nullptr;
  info.lpVerb = wideVerb.c_str();
  info.lpFile = wideProgram.c_str();
  info.lpParameters = wideParameters.c_str();
  info.lpDirectory = wideFolder.empty() ? nullptr : wideFolder.c_str();
  info.nShow = showCommand;

  if (!ShellExecuteExW(&info)) return {};

  std::int32_t result = 0;
  if (wait) {
    result = -1;
    // No process handle (the shell handed the request to a running program): nothing to wait on.
    if (info.hProcess != nullptr) {
      // A fixed beat, so that a slow pump does not stretch the gaps; the wait ends the moment the
      // program does, and is looked at after every pump, however long pumps take.
      auto nextPump = Clock::now() + kPumpInterval;
      for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextPump - Clock::now());
        const DWORD untilPump = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
        if (WaitForSingleObject(info.hProcess, untilPump) != WAIT_TIMEOUT) break;
        if (pumpEvents) pumpEvents();
        nextPump = std::max(nextPump + kPumpInterval, Clock::now());
      }
      DWORD code = 0;
      if (GetExitCodeProcess(info.hProcess, &code)) result = static_cast<std::int32_t>(code);
    }
  }
  if (info.hProcess != nullptr) CloseHandle(info.hProcess);
  return {true, result};
}

}  // namespace ferrovane::platform
