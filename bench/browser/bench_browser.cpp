// Times the remote list on a listing of 100,000 entries against floors measured in the same run:
// edit + parse + fill of the commands' list against a bare pugixml parse of the same file, and
// each sort of it against a std::sort of the same rows with the same comparator; through the Qt
// model over it, the Name column's icon and text of every row against its text alone.

#include <QApplication>
#include <QIcon>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "BigListingLog.h"
#include "browser/ListingLog.h"
#include "browser/RemoteList.h"
#include "browser/SortOrder.h"
#include "shell/qt/RemoteListModel.h"

namespace fs = std::filesystem;
using ferrovane::RemoteListModel;
namespace browser = ferrovane::browser;

namespace {

constexpr int kEntries = 100'000;
constexpr int kRuns = 7;

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<long>(bytes.size()));
}

template <typename F>
double Millis(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Report(const char* name, double value, double baseline, double target) {
  std::printf("bench %s: ratio=%.2f target=%g (%.1f ms vs %.1f ms)\n", name, value / baseline,
              target, value, baseline);
}

void BenchSort(const char* name, const browser::RemoteListing& listing, int column) {
  const std::vector<browser::RemoteEntry>& logOrder = listing.entries;
  browser::RemoteList list;
  std::vector<double> modelTimes, floorTimes;
  for (int run = 0; run < kRuns; ++run) {
    list.Fill(listing);
    list.SetColumnTag(browser::RemoteList::kSizeColumn, browser::kSortKindInteger);
    modelTimes.push_back(Millis([&] { list.Sort(column, false); }));

    const browser::SortKeys keys(logOrder, column, list.ColumnTag(column));
    std::vector<std::uint32_t> order(logOrder.size());
    std::iota(order.begin(), order.end(), 0u);
    floorTimes.push_back(Millis([&] {
      std::sort(order.begin(), order.end(),
                [&](std::uint32_t a, std::uint32_t b) { return keys.Compare(a, b) < 0; });
    }));
    // Both must give the same order of keys, or the figures compare different work.
    if (run > 0) continue;
    const int tag = list.ColumnTag(column);
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::string_view a = browser::ColumnText(list.Entry(static_cast<int>(i)), column);
      const std::string_view b = browser::ColumnText(logOrder[order[i]], column);
      const bool same =
          tag == browser::kSortKindInteger
              ? browser::SortInteger(a) == browser::SortInteger(b)
              : browser::CompareText(browser::Utf8ToUtf16(a), browser::Utf8ToUtf16(b)) == 0;
      if (!same) {
        std::fprintf(stderr, "bench %s: the list's order differs from std::sort's\n", name);
        std::exit(1);
      }
    }
  }
  Report(name, Median(modelTimes), Median(floorTimes), 2);
}

// What a view asks for each row of the Name column, with and without the row's icon.
void BenchIcons(const char* name, const browser::RemoteListing& listing) {
  browser::RemoteList list;
  RemoteListModel model(list);
  model.Refill([&] { list.Fill(listing); });
  std::vector<double> iconTimes, textTimes;
  long long seen = 0;
  for (int run = 0; run < kRuns; ++run) {
    textTimes.push_back(Millis([&] {
      for (int row = 0; row < model.rowCount(); ++row) {
        seen += model.data(model.index(row, 0), Qt::DisplayRole).toString().size();
      }
    }));
    iconTimes.push_back(Millis([&] {
      for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        seen += model.data(index, Qt::DisplayRole).toString().size();
        seen += model.data(index, Qt::DecorationRole).value<QIcon>().isNull() ? 0 : 1;
      }
    }));
  }
  if (seen == 0) std::exit(1);  // keeps the reads from being optimised away
  Report(name, Median(iconTimes), Median(textTimes), 1.5);
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Large blocks come from the heap and stay there, so that after the first run every run reuses
  // memory: on a virtual machine the first touch of a fresh page costs tens of microseconds, which
  // would make the figures measure page faults rather than the work.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const fs::path dir = fs::temp_directory_path() / ("ferrovane-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path log = dir / "logremfldr.xml";
  const std::string bytes = ferrovane::bench::MakeListingLog(kEntries);

  std::vector<double> listTimes, floorTimes;
  browser::RemoteList list;
  for (int run = 0; run < kRuns; ++run) {
    WriteBytes(log, bytes);
    floorTimes.push_back(Millis([&] {
      pugi::xml_document doc;
      if (!doc.load_file(log.c_str(),
                         pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute)) {
        std::exit(1);
      }
    }));
    listTimes.push_back(Millis([&] {
      browser::RemoteListing listing = browser::EditAndReadListingLog(log);
      list.Fill(std::move(listing));
    }));
    if (list.RowCount() != kEntries + 1) {
      std::fprintf(stderr, "bench list-100k: %d rows, expected %d\n", list.RowCount(),
                   kEntries + 1);
      return 1;
    }
  }
  const browser::RemoteListing logOrder = browser::ReadListingLog(log);
  Report("list-100k", Median(listTimes), Median(floorTimes), 3);
  BenchSort("sort-name-100k", logOrder, 0);
  BenchSort("sort-size-100k", logOrder, browser::RemoteList::kSizeColumn);
  BenchIcons("icons-100k", logOrder);
  fs::remove_all(dir);
  return 0;
}
