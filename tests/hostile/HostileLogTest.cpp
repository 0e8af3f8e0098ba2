// Listing logs no runner should write, served by fv-fake-runner: cut short, deeply nested, huge,
// with references, entities, another encoding, giant names, empty or garbage. The window must
// not crash, lists what it can, tells the user when the log cannot be used, never shows a local
// file's content, and a download of a listed entry builds a clean script or is refused.
#include <gtest/gtest.h>

#include <QAction>
#include <QString>
#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <random>

#include "HostileFixture.h"
#include "transfer/TransferTexts.h"

namespace ferrovane::test {
namespace {

using namespace transfer;

const std::string kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<session xmlns=\"http://winscp.net/schema/session/1.0\" name=\"anna@localhost\" "
    "start=\"2024-05-01T10:00:00.000Z\">\r\n";

// One <file> as the runner writes it; `name` goes in as given (escaped by the caller).
std::string Entry(const std::string& name, const std::string& type = "-") {
  return "      <file>\r\n        <filename value=\"" + name + "\" />\r\n        <type value=\"" +
         type + "\" />\r\n        <size value=\"5\" />\r\n" +
         "        <modification value=\"2024-05-01T10:00:00.000Z\" />\r\n"
         "        <permissions value=\"rw-r--r--\" />\r\n      </file>\r\n";
}

std::string Listing(const std::string& entries, const std::string& destination = "/site",
                    const std::string& header = kHeader) {
  return header + "  <ls>\r\n    <destination value=\"" + destination + "\" />\r\n    <files>\r\n" +
         entries + "    </files>\r\n    <result success=\"true\" />\r\n  </ls>\r\n</session>\r\n";
}

const std::string kDownloaded =
    kHeader +
    "  <download>\r\n    <filename value=\"/site/x\" />\r\n"
    "    <result success=\"true\" />\r\n  </download>\r\n</session>\r\n";
// A session that moved nothing writes no result.
const std::string kIdle = kHeader + "</session>\r\n";

std::string Utf16LeWithBom(const std::string& utf8) {
  const std::u16string text = QString::fromStdString(utf8).toStdU16String();
  std::string bytes = "\xFF\xFE";
  for (const char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// A local file whose content must never reach the list.
const std::string kSecret = "local-secret-7f3a";

struct Download {
  std::string name;  // as listed
  bool scripted;     // a get line for exactly this entry, else refused with a message
};

struct LogCase {
  const char* label;
  std::function<std::string(const std::string& secretFile)> log;
  bool usable;                     // else: no rows and a message
  std::vector<std::string> names;  // listed, in order (usable logs)
  std::vector<Download> downloads;
};

std::vector<LogCase> Cases() {
  const std::string two = Entry("a.txt") + Entry("b.txt");
  return {
      {"cut short mid-element",
       [two](const std::string&) {
         const std::string full = Listing(two);
         return full.substr(0, full.find("b.txt") - 8);
       },
       false,
       {},
       {}},
      {"100,000 nested elements inside an entry",
       [](const std::string&) {
         std::string deep;
         for (int i = 0; i < 100000; ++i) deep += "<x>";
         for (int i = 0; i < 100000; ++i) deep += "</x>";
         std::string entry = Entry("deep.txt");
         entry.insert(entry.find("</file>"), deep + "\r\n");
         return Listing(entry);
       },
       true,
       {"deep.txt"},
       {{"deep.txt", true}}},
      {"100,000 nested elements never closed",
       [](const std::string&) {
         std::string deep = kHeader;
         for (int i = 0; i < 100000; ++i) deep += "<ls>";
         return deep;
       },
       false,
       {},
       {}},
      {"character references in names",
       [](const std::string&) {
         return Listing(Entry("ctl&#x01;.txt") + Entry("&#x0D;&#x0A;open evil") +
                        Entry("&#x2F;etc&#x2F;passwd") + Entry("&#46;&#46;") + Entry("&#46;"));
       },
       true,
       {"ctl\x01.txt", "\r\nopen evil", "/etc/passwd", "..", "."},
       {{"ctl\x01.txt", true},
        {"\r\nopen evil", false},
        {"/etc/passwd", false},
        {"..", false},
        {".", false}}},
      {"DOCTYPE with internal and external entities",
       [](const std::string& secretFile) {
         const std::string doctype =
             "<!DOCTYPE session [\r\n"
             "<!ENTITY lol \"lollollollollollollollollollol\">\r\n"
             "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\r\n"
             "<!ENTITY ext SYSTEM \"file://" +
             secretFile +
             "\">\r\n"
             "<!ENTITY pw SYSTEM \"file:///etc/passwd\">\r\n]>\r\n";
         std::string header = kHeader;
         header.insert(header.find("<session"), doctype);
         return Listing(Entry("&ext;") + Entry("&pw;") + Entry("&lol2;") + Entry("plain.txt"),
                        "/site", header);
       },
       true,
       {"&ext;", "&pw;", "&lol2;", "plain.txt"},
       {{"plain.txt", true}}},
      {"UTF-16 with byte-order mark",
       [](const std::string&) {
         return Utf16LeWithBom(Listing(Entry("na\xC3\xAFve.txt") + Entry("plain.txt")));
       },
       true,
       {"na\xC3\xAFve.txt", "plain.txt"},
       {{"na\xC3\xAFve.txt", true}}},
      {"64 KiB name",
       [](const std::string&) { return Listing(Entry(std::string(65536, 'L'))); },
       true,
       {std::string(65536, 'L')},
       {{std::string(65536, 'L'), true}}},
      {"destination above the root",
       [](const std::string&) { return Listing(Entry("passwd"), "/../../etc"); },
       true,
       {"passwd"},
       {{"passwd", false}}},
      {"destination with a line break",
       [](const std::string&) { return Listing(Entry("a.txt"), "/site&#x0A;open evil"); },
       true,
       {"a.txt"},
       {{"a.txt", false}}},
      {"empty file", [](const std::string&) { return std::string(); }, false, {}, {}},
      {"binary garbage",
       [](const std::string&) {
         std::mt19937 random(13);
         std::string bytes(4096, '\0');
         for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
         return bytes;
       },
       false,
       {},
       {}},
  };
}

class HostileLogs : public HostileFixture {
 protected:
  // Everything the window shows as text: every cell, the messages, the pane and the panels.
  std::string Shown() const {
    std::string all = Memo() + Panel(0) + Panel(1);
    for (int row = 0; row < form_->lv1Model->rowCount(); ++row) {
      for (int column = 0; column < form_->lv1Model->columnCount(); ++column) {
        all += form_->lv1Model->data(form_->lv1Model->index(row, column)).toString().toStdString();
      }
    }
    for (const std::string& m : modal_.messages) all += m;
    return all;
  }
};

TEST_F(HostileLogs, ListWhatTheyCanAndDownloadCleanly) {
  const fs::path secretFile = logs_ / "secret.txt";
  WriteFile(secretFile, kSecret);
  OpenThrough(false, false);
  for (const LogCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    ResetCase();
    ServeLog(c.log(secretFile.string()));
    form_->ShowRemoteFolder1->trigger();
    SCOPED_TRACE(::testing::PrintToString(modal_.messages));
    if (c.usable) {
      EXPECT_TRUE(modal_.messages.empty());
      EXPECT_EQ(ListedEntryNames(), c.names);
    } else {
      EXPECT_EQ(form_->lv1Model->rowCount(), 0);
      // Told, naming the log that could not be read.
      ASSERT_FALSE(modal_.messages.empty());
      EXPECT_NE(modal_.messages[0].find("logremfldr.xml"), std::string::npos);
    }
    const std::string shown = Shown();
    EXPECT_EQ(shown.find(kSecret), std::string::npos);
    EXPECT_EQ(shown.find("root:"), std::string::npos);
    EXPECT_EQ(shown.find("lollollol"), std::string::npos);

    for (const Download& d : c.downloads) {
      SCOPED_TRACE("download of " + d.name.substr(0, 40));
      ResetCase();
      const auto beside = TreeBesideDl();
      ServeLog(d.scripted ? kDownloaded : kIdle);
      ASSERT_TRUE(SelectEntry(d.name));
      modal_.paths.push_back({Dl()});
      form_->Download1->trigger();
      const auto& messages = modal_.messages;
      SCOPED_TRACE(::testing::PrintToString(messages));
      std::vector<std::string> gets;
      for (const CapturedScript& script : Scripts()) {
        for (const ScriptCommand& line : ExpectOnlyTransfers(script, Dl())) {
          if (line.params.size() == 3 && line.params[0] == "get") {
            gets.push_back(MaskLiteral(line.params[1]).value_or("(a mask) " + line.params[1]));
            EXPECT_EQ(line.params[2], Dl() + "/site/");
          }
        }
      }
      if (d.scripted) {
        EXPECT_EQ(gets, std::vector<std::string>{"/site/" + d.name});
        EXPECT_EQ(messages, (std::vector<std::string>{kDownloadChooseFolder, kDownloadSuccess}));
      } else {
        EXPECT_TRUE(gets.empty());
        EXPECT_EQ(std::find(messages.begin(), messages.end(), kDownloadSuccess), messages.end());
        EXPECT_GE(messages.size(), 2u) << "refused without a reason";
      }
      EXPECT_EQ(TreeBesideDl(), beside);
      for (const auto& [path, content] : Tree(Local("dl"))) {
        EXPECT_TRUE(path == "site/") << "created " << path;
      }
    }
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kManyEntries = 20000;  // a sanitizer makes each entry some thirty times dearer
#else
constexpr int kManyEntries = 200000;
#endif

// A folder of many entries lists in full. A million took 12 s to list here, so 200,000 stand
// for them.
TEST_F(HostileLogs, ManyEntriesListInFull) {
  constexpr int kEntries = kManyEntries;
  std::string entries;
  entries.reserve(static_cast<std::size_t>(kEntries) * 260);
  for (int i = 0; i < kEntries; ++i) entries += Entry("f" + std::to_string(i));
  OpenThrough(false, false);
  ServeLog(Listing(entries));
  entries.clear();
  const auto start = std::chrono::steady_clock::now();
  form_->ShowRemoteFolder1->trigger();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  RecordProperty("listing_ms", static_cast<int>(elapsed.count()));
  std::cout << "listing " << kEntries << " entries took " << elapsed.count() << " ms\n";
  EXPECT_TRUE(modal_.messages.empty());
  ASSERT_EQ(form_->lv1Model->rowCount(), kEntries);
  EXPECT_EQ(form_->lv1Model->rowName(kEntries - 1).toStdString(),
            "f" + std::to_string(kEntries - 1));
}

// "&#0;" decodes to a NUL that ends the name early: the row reads "nul", the name of another
// file, and a download would fetch that one.
TEST_F(HostileLogs, NulReferenceIsNotListedAsAnotherName) {
  OpenThrough(false, false);
  ServeLog(Listing(Entry("nul&#0;x")));
  form_->ShowRemoteFolder1->trigger();
  for (const std::string& name : ListedEntryNames()) EXPECT_NE(name, "nul");
  EXPECT_EQ(ListedEntryNames().back(), "nul\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace ferrovane::test
