// The listing log on disk: the "." entry edited out, then the rows read. Editing and reading in
// one go must give what editing, then reading the file again gives; and the edited file holds the
// log's lines, each ended by CR LF, less the "." entries.

#include <optional>
#include <stdexcept>
#include <string>

#include "FuzzSupport.h"
#include "ListingRows.h"
#include "browser/ListingLog.h"
#include "platform/TextFile.h"

namespace browser = ferrovane::browser;
namespace fuzz = ferrovane::fuzz;

namespace {

std::optional<fuzz::Rows> RowsOrNothing(const auto& read) {
  try {
    return fuzz::RowsOf(read());
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

// The lines of a text (ended by CR, LF or CR LF) each ended by CR LF.
std::string CrLfLines(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  if (!out.empty() && !out.ends_with("\r\n")) out += "\r\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string together = fuzz::ScratchPath("together.xml");
  static const std::string apart = fuzz::ScratchPath("apart.xml");
  const std::string_view bytes = fuzz::AsText(data, size);
  fuzz::WriteScratch(together, bytes);
  fuzz::WriteScratch(apart, bytes);

  const auto inOneGo = RowsOrNothing([] { return browser::EditAndReadListingLog(together); });
  browser::EditLogFile(apart);
  const auto readAgain = RowsOrNothing([] { return browser::ReadListingLog(apart); });
  FUZZ_CHECK(inOneGo == readAgain);
  const std::string edited = fuzz::ReadScratch(apart);
  FUZZ_CHECK(fuzz::ReadScratch(together) == edited);

  // UTF-8 without a byte-order mark is written back as UTF-8, whichever line ends it had.
  if (!bytes.starts_with("\xEF\xBB\xBF") && ferrovane::platform::IsValidUtf8(bytes)) {
    std::string expected = CrLfLines(bytes);
    browser::RemoveDotEntry(expected);
    FUZZ_CHECK(edited == expected);
  }
  return 0;
}
