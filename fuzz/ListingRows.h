#pragma once
// A listing's rows as plain values, to compare listings read by different paths.

#include <string>
#include <tuple>
#include <vector>

#include "browser/ListingLog.h"

namespace ferrovane::fuzz {

using Row = std::tuple<std::string, std::string, std::string, std::string, std::string>;

struct Rows {
  std::string destination;
  std::vector<Row> entries;
  bool operator==(const Rows&) const = default;
};

inline Rows RowsOf(const browser::RemoteListing& listing) {
  Rows rows{listing.destination, {}};
  for (const browser::RemoteEntry& e : listing.entries) {
    rows.entries.emplace_back(e.name, e.type, e.size, e.modification, e.permissions);
  }
  return rows;
}

}  // namespace ferrovane::fuzz
