#pragma once
// The listing log of an "ls" run: removing the listed folder's own entry from it on disk, and
// reading its entries into rows for the remote list. Log paths are UTF-8, as every local path in
// the program.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ferrovane::browser {

// One row of the remote list, texts as the log writes them (UTF-8). The texts view the storage
// of the listing they come from (or constants): a folder of 100,000 entries then costs no
// allocation per text.
struct RemoteEntry {
  std::string_view name;
  std::string_view type;  // "Directory", "File" or empty for any other kind (links)
  std::string_view size;  // "-" when the log gives no size
  std::string_view modification;
  std::string_view permissions;
};

inline constexpr std::string_view kTypeDirectory = "Directory";
inline constexpr std::string_view kTypeFile = "File";

struct RemoteListing {
  // The folder the log says was listed, absolute as the runner names it ("/" for the root);
  // empty when the log names none.
  std::string destination;
  std::vector<RemoteEntry> entries;  // in log order
  // Holds the texts that the entries view; copies of the listing share it.
  std::shared_ptr<const std::string> storage;
};

// Removes the whole <file> ... </file> block of every entry whose filename is "." and writes the
// remaining lines back in the encoding the file was read in, each ended by CR LF. A log without
// such an entry is written back with the same lines. Writing replaces the file with a new one
// readable by its owner only; a link at its name is replaced, never written through. Throws
// std::runtime_error when the file cannot be read or written.
void EditLogFile(const std::string& logfile);

// The same on text in memory whose every line is ended by CR LF; returns whether anything was
// removed.
bool RemoveDotEntry(std::string& text);

// Reads the entries of the first <files> of the first <ls> under the root element. Missing
// elements and attributes read as empty; a missing <ls> or <files> gives no entries. Throws
// std::runtime_error with the parser's message when the file is missing or not well-formed.
RemoteListing ReadListingLog(const std::string& logfile);

// The same on a UTF-8 text in memory; `source` names it in error messages.
RemoteListing ParseListingLog(std::string_view xml, std::string_view source = "listing log");

// ParseListingLog with the full XML parser alone; ParseListingLog reads the plain logs the runner
// writes without building a document and gives the same entries.
RemoteListing ParseListingDocument(std::string_view xml, std::string_view source = "listing log");

// EditLogFile followed by ReadListingLog, parsing the edited text without reading the file again.
RemoteListing EditAndReadListingLog(const std::string& logfile);

}  // namespace ferrovane::browser
