// The one-pass listing reader against the full XML parser on the same bytes. The reader may
// decline any text (the caller then parses it fully), but what it accepts the full parser must
// accept too, with the same destination and the same rows.

#include <optional>
#include <stdexcept>
#include <string>

#include "FuzzSupport.h"
#include "ListingRows.h"
#include "browser/ListingLog.h"
#include "browser/ListingScan.h"

namespace browser = ferrovane::browser;
namespace fuzz = ferrovane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view xml = fuzz::AsText(data, size);

  std::string scanned(xml);  // decoded in place
  const std::optional<browser::RemoteListing> quick = browser::ScanListing(scanned.data(), size);
  if (!quick) FUZZ_CHECK(scanned == xml);  // a declined text is left as it was

  std::optional<fuzz::Rows> full;
  try {
    full = fuzz::RowsOf(browser::ParseListingDocument(xml));
  } catch (const std::runtime_error&) {
  }
  if (quick) {
    FUZZ_CHECK(full.has_value());
    FUZZ_CHECK(fuzz::RowsOf(*quick) == *full);
  }

  // The reader the program uses: the quick path where it applies, the same outcome throughout.
  std::optional<fuzz::Rows> used;
  try {
    used = fuzz::RowsOf(browser::ParseListingLog(xml));
  } catch (const std::runtime_error&) {
  }
  FUZZ_CHECK(used == full);
  return 0;
}
