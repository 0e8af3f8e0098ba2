#include "runner/ScriptLine.h"

#include <gtest/gtest.h>

#include <map>

#include "runner/RunnerError.h"

namespace ferrovane::runner {
namespace {

TEST(ScriptLine, SplitsAtBlanksAndGroupsQuotes) {
  struct Case {
    std::string line;
    std::vector<std::string> params;
  };
  const Case cases[] = {
      {"cd /a", {"cd", "/a"}},
      {"  ls\t  /x  ", {"ls", "/x"}},
      {R"(cd "/a b")", {"cd", "/a b"}},
      {R"(get "/q""uote" "/l/")", {"get", "/q\"uote", "/l/"}},
      {R"(put "" x)", {"put", "", "x"}},
      {R"(open sftp://u@h -hostkey="ssh-ed25519 255 AB=")",
       {"open", "sftp://u@h", "-hostkey=ssh-ed25519 255 AB="}},
      {R"(a"b c"d)", {"ab cd"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitScriptLine(c.line), c.params) << c.line;
}

TEST(ScriptLine, RefusesAnUnclosedQuote) {
  EXPECT_THROW(SplitScriptLine(R"(cd "/a b)"), RunnerError);
}

TEST(ScriptLine, ExpandsDefinedEnvironmentReferencesOnly) {
  const std::map<std::string, std::string> env = {{"HOME", "/home/u"}, {"X", "1%2"}};
  const EnvironmentLookup lookup = [&](const std::string& name) -> std::optional<std::string> {
    const auto it = env.find(name);
    return it == env.end() ? std::nullopt : std::optional(it->second);
  };
  const std::pair<std::string, std::string> cases[] = {
      {"cd %HOME%/x", "cd /home/u/x"},
      {"cd %NOPE%/x", "cd %NOPE%/x"},
      {"a%NOPE%HOME%b", "a%NOPE/home/ub"},  // the undefined name's closing % opens the next
      {"%X%%HOME%", "1%2/home/u"},          // values are not expanded again
      {"50% off", "50% off"},
      {"%%", "%%"},
      {"p%25w%25", "p%25w%25"},  // %-encoded URL parts survive
  };
  for (const auto& [line, expanded] : cases) {
    EXPECT_EQ(ExpandEnvironmentReferences(line, lookup), expanded) << line;
  }
}

}  // namespace
}  // namespace ferrovane::runner
