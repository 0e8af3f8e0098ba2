// Names a server may hold, served by ferrovane-runner: each is listed (or left out with a reason),
// and a download of it, or an upload into a folder of that name, moves exactly that file or is
// refused with a message. No script line is injected or expanded, and nothing is written beside
// the chosen folder.
#include <gtest/gtest.h>

#include <QAction>
#include <algorithm>
#include <sstream>

#include "HostileFixture.h"
#include "modal/Modal.h"
#include "shell/SelfCheck.h"
#include "transfer/TransferTexts.h"

namespace ferrovane::test {
namespace {

using namespace transfer;

struct HostileName {
  const char* label;
  std::string name;    // on the server
  std::string listed;  // as the list shows it; empty: the name itself
  bool transfers;      // else refused with a message
  std::string shown() const { return listed.empty() ? name : listed; }
};

// Each invalid byte is listed as U+FFFD, a name the server does not have.
const std::string kReplaced = "\xEF\xBF\xBD";

std::vector<HostileName> Names() {
  return {
      {"double quote", "say \"hi\".txt", "", false},
      {"carriage return", "cr\rline", "", false},
      {"line feed", "lf\nclose", "", false},
      {"control character 0x01", "ctl\x01.txt", "", true},
      {"escape", "esc\x1b[31m.txt", "", true},
      {"delete", "del\x7f.txt", "", true},
      {"backslash", "back\\slash.txt", "", true},
      {"leading dash", "-rf", "", true},
      {"defined environment reference", "%HOME%", "", false},
      {"defined reference and more", "%TEMP%x", "", false},
      {"undefined reference", "%FV_NO_SUCH_VARIABLE%", "", true},
      {"star", "*", "", true},
      {"question mark", "?", "", true},
      {"bracket", "[ab]", "", true},
      {"invalid UTF-8", "bad\xFF\xFE.txt", "bad" + kReplaced + kReplaced + ".txt", false},
      {"255 bytes", std::string(251, 'n') + ".txt", "", true},
  };
}

// A refusal is clear when a message names the entry, or when the run took place and its failure
// is told.
bool ToldClearly(const std::vector<std::string>& messages, const std::string& name,
                 const char* failure) {
  return std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
    return m == failure || m.find(name) != std::string::npos;
  });
}

class HostileNames : public HostileFixture {
 protected:
  void SetUp() override {
    HostileFixture::SetUp();
    if (IsSkipped()) return;
    // Defined for the window and the runner alike, so "%TEMP%x" is a live reference.
    env_.push_back(std::make_unique<ScopedEnv>("TEMP", Local("temp").string()));
  }

  // Every listed name the cases expect is there; a missing one is told by name.
  void ExpectListed(const std::vector<HostileName>& cases) {
    const std::vector<std::string> listed = ListedEntryNames();
    for (const HostileName& c : cases) {
      EXPECT_NE(std::find(listed.begin(), listed.end(), c.shown()), listed.end()) << c.label;
    }
    EXPECT_TRUE(modal_.messages.empty());
  }

  // Serves a file of each name in "site", downloads each alone into "dl".
  void DownloadEach(const std::vector<HostileName>& cases) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      MakeFile(Remote("site") / cases[i].name, "content " + std::to_string(i));
    }
    // What a name read as a mask would also match.
    WriteFile(Remote("site/a"), "decoy a");
    WriteFile(Remote("site/q"), "decoy q");
    OpenThrough(true, true);
    ExpectListed(cases);
    for (const HostileName& c : cases) {
      SCOPED_TRACE(c.label);
      ResetCase();
      const auto beside = TreeBesideDl();
      const auto remote = Tree(Remote());
      if (!SelectEntry(c.shown())) continue;  // told by ExpectListed
      modal_.paths.push_back({Dl()});
      form_->Download1->trigger();

      const auto& messages = modal_.messages;
      SCOPED_TRACE(::testing::PrintToString(messages));
      const auto downloaded = Tree(Local("dl"));
      if (std::find(messages.begin(), messages.end(), kDownloadSuccess) != messages.end()) {
        EXPECT_EQ(downloaded, (std::map<std::string, std::string>{
                                  {"site/", ""}, {"site/" + c.name, remote.at("site/" + c.name)}}))
            << "success was told";
      } else {
        EXPECT_GE(messages.size(), 2u) << "refused without a reason";
        for (const auto& entry : downloaded) {
          EXPECT_TRUE(entry.first.ends_with('/')) << "downloaded " << entry.first;
        }
      }
      if (c.transfers) {
        EXPECT_EQ(messages, (std::vector<std::string>{kDownloadChooseFolder, kDownloadSuccess}));
      } else {
        EXPECT_TRUE(ToldClearly(messages, c.shown(), kDownloadFailure));
      }
      EXPECT_EQ(TreeBesideDl(), beside);
      EXPECT_EQ(Tree(Remote()), remote);
      for (const CapturedScript& script : Scripts()) {
        for (const ScriptCommand& line : ExpectOnlyTransfers(script, Dl())) {
          if (line.params.size() != 3 || line.params[0] != "get") continue;
          // The source names the listed file itself, never a pattern.
          EXPECT_EQ(MaskLiteral(line.params[1]), "/site/" + c.shown()) << line.raw;
        }
      }
    }
  }

  // Serves a folder of each name in "site/up" and uploads "src/up.txt" into each.
  void UploadIntoEach(const std::vector<HostileName>& cases) {
    for (const HostileName& c : cases) fs::create_directories(Remote("site/up") / c.name);
    MakeFile(Local("src/up.txt"), "uploaded");
    OpenThrough(true, true);
    form_->commands().OpenRemoteFolder("/site/up");
    ExpectListed(cases);
    for (const HostileName& c : cases) {
      SCOPED_TRACE(c.label);
      ResetCase();
      modal_.choices.clear();
      modal_.paths.clear();
      const auto local = Tree(Local());
      const auto remote = Tree(Remote());
      if (!SelectEntry(c.shown())) continue;
      modal_.choices.push_back(kChoiceFirst);
      modal_.paths.push_back({Local("src/up.txt").string()});
      form_->Upload1->trigger();

      const auto& messages = modal_.messages;
      SCOPED_TRACE(::testing::PrintToString(messages));
      auto uploaded = remote;
      uploaded["site/up/" + c.name + "/up.txt"] = "uploaded";
      if (std::find(messages.begin(), messages.end(), kUploadSuccess) != messages.end()) {
        EXPECT_EQ(Tree(Remote()), uploaded) << "success was told";
      } else {
        EXPECT_FALSE(messages.empty()) << "refused without a reason";
        EXPECT_EQ(Tree(Remote()), remote);
      }
      if (c.transfers) {
        EXPECT_EQ(messages, std::vector<std::string>{kUploadSuccess});
      } else {
        EXPECT_TRUE(ToldClearly(messages, c.shown(), kUploadFailure));
      }
      EXPECT_EQ(Tree(Local()), local);
      for (const CapturedScript& script : Scripts()) {
        for (const ScriptCommand& line : ExpectOnlyTransfers(script, Local("src").string())) {
          if (line.params.size() != 3 || line.params[0] != "put") continue;
          EXPECT_EQ(MaskLiteral(line.params[1]), Local("src/up.txt").string()) << line.raw;
          EXPECT_EQ(line.params[2], "/site/up/" + c.shown() + "/") << line.raw;
        }
      }
    }
  }
};

// `Ferrovane --check` prints the names to a terminal: none may act on it or forge a line.
TEST_F(HostileNames, CheckPrintsEveryNameWithItsControlCharactersEscaped) {
  const std::vector<HostileName> names = Names();
  for (const HostileName& c : names) MakeFile(Remote("site") / c.name, c.label);
  MakeFile(Remote("site") /
               "csi\xC2\x9B"
               "31m.txt",
           "a C1 control character");
  OpenThrough(true, false);
  std::ostringstream out;
  RunSelfCheck(form_->commands(), out);
  const std::string printed = out.str();
  for (const char c : printed) {
    EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
  }
  EXPECT_EQ(printed.find("\xC2\x9B"), std::string::npos);
  std::size_t entries = 0;
  for (std::size_t at = printed.find("\nentry: "); at != std::string::npos;
       at = printed.find("\nentry: ", at + 1)) {
    ++entries;
  }
  EXPECT_EQ(entries, static_cast<std::size_t>(form_->lv1Model->rowCount()));
  for (const std::string expected :
       {"entry: cr\\rline\n", "entry: lf\\nclose\n", "entry: esc\\x1b[31m.txt\n",
        "entry: ctl\\x01.txt\n", "entry: del\\x7f.txt\n", "entry: back\\\\slash.txt\n",
        "entry: csi\\xc2\\x9b31m.txt\n"}) {
    EXPECT_NE(printed.find(expected), std::string::npos) << expected << " in\n" << printed;
  }
}

TEST_F(HostileNames, EachDownloadsExactlyThatFileOrIsRefused) {
  DownloadEach(Names());
}

TEST_F(HostileNames, EachUploadLandsInThatFolderOrIsRefused) {
  UploadIntoEach(Names());
}

}  // namespace
}  // namespace ferrovane::test
