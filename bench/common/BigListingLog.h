#pragma once
// The listing log the list benchmarks read: WinSCP's layout (eight lines an entry, owner and group
// included, "." and ".." first), `entries` entries with random names, one folder in ten.

#include <string>

namespace ferrovane::bench {

std::string MakeListingLog(int entries);

}  // namespace ferrovane::bench
