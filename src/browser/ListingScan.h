#pragma once
// Reads the entries of a listing log in one pass over its text, without building a document.
// It covers the plain XML that the runner and WinSCP write; for anything else (comments, DOCTYPE,
// CDATA, processing instructions after the declaration, unknown references, raw tabs or line
// breaks in attribute values, unusual names, a malformed document) it gives nothing and the
// caller parses the text with the full parser, which gives the same entries or the error.

#include <cstddef>
#include <optional>

#include "browser/ListingLog.h"

namespace ferrovane::browser {

// `text` is UTF-8 without byte-order mark. On success the attribute values are decoded in place
// and the entries view `text`; on failure `text` is left unchanged.
std::optional<RemoteListing> ScanListing(char* text, std::size_t size);

}  // namespace ferrovane::browser
