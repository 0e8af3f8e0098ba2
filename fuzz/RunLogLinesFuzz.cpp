// The two line readers of a run's log: the remote folder of its last destination line, and
// whether the run succeeded.

#include <string>

#include "FuzzSupport.h"
#include "modal/Modal.h"
#include "platform/TextFile.h"
#include "winscp/LogReading.h"

namespace fuzz = ferrovane::fuzz;
using ferrovane::LogReportsSuccess;
using ferrovane::ReadCurrentRemoteFolder;

namespace {

// Reading a folder may tell of a missing connection, and do nothing else.
class CountingModal : public ferrovane::Modal {
 public:
  int messages = 0;
  void ShowMessage(const std::string& text) override {
    FUZZ_CHECK(text == "Error: Connection not established.");
    ++messages;
  }
  int AskChoice(const std::string&, const std::vector<std::string>&) override { Unexpected(); }
  std::optional<std::string> PickFolder(const std::string&, const std::string&) override {
    Unexpected();
  }
  std::vector<std::string> PickPaths(const ferrovane::FileDialogRequest&) override { Unexpected(); }
  void BeginBusy() override {}
  void EndBusy() override {}

 private:
  [[noreturn]] static void Unexpected() { FUZZ_CHECK(!"a question while reading a log"); }
};

// A path as the runner's log writes it in an attribute.
std::string Escaped(std::string_view path) {
  std::string out;
  for (const char c : path) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "&#" + std::to_string(static_cast<int>(c)) + ";";
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string Folder(const std::string& path) {
  CountingModal modal;
  const std::string folder = ReadCurrentRemoteFolder(path, modal);
  // The message tells of an empty result, and is shown at most once.
  FUZZ_CHECK(modal.messages <= 1);
  if (modal.messages == 1) FUZZ_CHECK(folder.empty());
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string file = fuzz::ScratchPath("run.log");
  const std::string_view log = fuzz::AsText(data, size);
  fuzz::WriteScratch(file, log);
  Folder(file);
  const bool success = LogReportsSuccess(file);

  // UTF-16 (by its byte-order mark) is read as such: bytes appended to it would not read as
  // written, and its text cannot be searched here.
  if (log.starts_with("\xFF\xFE") || log.starts_with("\xFE\xFF")) return 0;
  if (log.find("<destination value=") == std::string_view::npos) {
    CountingModal modal;
    FUZZ_CHECK(ReadCurrentRemoteFolder(file, modal).empty() && modal.messages == 1);
  }

  // A failed result or a failure element anywhere makes the run a failure.
  for (const char* failed : {R"(    <result success="false" />)", "  <failure>"}) {
    fuzz::WriteScratch(file, std::string(log) + "\r\n" + failed + "\r\n");
    FUZZ_CHECK(!LogReportsSuccess(file));
  }
  // A success line added to a successful log keeps it one.
  if (success) {
    fuzz::WriteScratch(file, std::string(log) + "\r\n" + R"(    <result success="true" />)");
    FUZZ_CHECK(LogReportsSuccess(file));
  }

  // The last destination line names the folder, whatever came before: the input's first line
  // as a path, escaped as the runner writes it.
  if (!ferrovane::platform::IsValidUtf8(log)) return 0;
  const std::string_view path = log.substr(0, log.find_first_of(std::string_view("\r\n\0", 3)));
  fuzz::WriteScratch(
      file, std::string(log) + "\r\n    <destination value=\"/" + Escaped(path) + "\" />\r\n");
  FUZZ_CHECK(Folder(file) == path);
  return 0;
}
