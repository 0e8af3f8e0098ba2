#pragma once
// The XML log in WinSCP's format, written as the run goes, whole elements at a time, so a run that
// is killed leaves a log cut short between two elements. A successful operation's element may wait
// up to 20 ms to go out with the ones after it: a folder of small files would otherwise cost a
// write per file. The front end looks at the log every 100 ms; everything else goes out at once.
// What waits is written by the run's own thread: with the next element, or when the transfer in
// between calls FlushIfDue.

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/Backend.h"

namespace ferrovane::runner {

// "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC.
std::string FormatTimestamp(const FileTime& time);
// Nine letters such as "rwxr-xr-x"; set-id and sticky bits as ls shows them.
std::string FormatPermissions(std::uint32_t mode);
// Escapes for an attribute value or element text; control characters become &#xNN;, and bytes
// that are not UTF-8 become U+FFFD so the file stays well-formed.
std::string XmlEscape(std::string_view text);
// The same, appended to `out`.
void AppendXmlEscaped(std::string& out, std::string_view text);

class XmlLog {
 public:
  using Fields = std::vector<std::pair<std::string, std::string>>;

  XmlLog() = default;  // writes nothing
  // Creates the file, replacing (never writing through) whatever holds the name. Throws
  // std::runtime_error when it cannot.
  XmlLog(const std::string& path, FileTime start);
  ~XmlLog();
  XmlLog(const XmlLog&) = delete;
  XmlLog& operator=(const XmlLog&) = delete;

  // Writes the root element, named after the session of the first "open"; a log that fails
  // before one gets an empty name. Later calls change nothing.
  void BeginSession(const std::string& name);

  void WriteListing(const std::string& folder, const std::vector<RemoteEntry>& entries);
  // <download>, <upload>, <mkdir>: one element of value fields and a successful result.
  void WriteOperation(const char* element, const Fields& fields);
  // The same with a failed result carrying the messages.
  void WriteFailedOperation(const char* element, const Fields& fields,
                            const std::vector<std::string>& messages);
  void WriteFailure(const std::vector<std::string>& messages);
  // Closes the root element; a log without it was cut short.
  void Finish();
  // Writes what has waited its time; cheap when nothing has.
  void FlushIfDue();

 private:
  // Hands complete elements to the file: at once, or when `mayWait`, within the time above.
  void Emit(const std::string& text, bool mayWait = false);
  void WriteHeld();

  int fd_ = -1;
  FileTime start_;
  bool begun_ = false;
  bool finished_ = false;
  std::string held_;
  std::chrono::steady_clock::time_point heldSince_;
};

}  // namespace ferrovane::runner
