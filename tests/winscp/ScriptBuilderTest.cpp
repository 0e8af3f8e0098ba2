#include "winscp/ScriptBuilder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "OwnerOnlyAccess.h"
#include "ScriptedModal.h"
#include "TempDir.h"
#include "Wine.h"
#include "platform/LocalPath.h"

namespace ferrovane {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const Lines kOpening = {
    "option batch abort",
    "option confirm off",
    "open sftp://user:pass@example.org:22 -hostkey=\"ssh-ed25519 255 AbCd=\"",
};

std::string Bytes(const Lines& middle) {
  std::string text;
  for (const auto& line : kOpening) text += line + "\r\n";
  for (const auto& line : middle) text += line + "\r\n";
  return text + "close\r\nexit\r\n";
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// An expected text with {L} for the local folder and {/} for the native separator: local paths
// the builders make up use it, while a local folder keeps the separators it was given.
std::string Local(const std::string& text, const std::string& L) {
  return Replace(Replace(text, "{L}", L), "{/}", std::string(1, platform::kNativeSeparator));
}

// Public members: the case tables build their calls from them.
class ScriptBuilderTest : public ::testing::Test {
 public:
  ScriptBuilderTest() {
    settings.usrname = "user";
    settings.pw = "pass";
    settings.host = "example.org";
    settings.port = "22";
    settings.hostkey = "ssh-ed25519 255 AbCd=";
    settings.ScriptFolder = scripts.withSeparator();
  }

  fs::path Script(const std::string& name) const { return scripts / name; }

  test::TempDir scripts;
  test::TempDir local;  // the local side of downloads
  ScriptSettings settings;
  test::ScriptedModal modal;
};

// Every kind of script, byte for byte. {L} stands for the local folder of the download kinds.
TEST_F(ScriptBuilderTest, WritesTheExactBytesOfEveryKind) {
  using Build = std::function<bool(ScriptBuilderTest&, const std::string& L)>;
  const struct {
    const char* name;
    Build build;
    Lines middle;
  } cases[] = {
      {"read",
       [](auto& t, auto&) {
         return CreateAndSaveScript(t.settings, t.modal, "", "", "site", "read", "s.txt");
       },
       {"cd site", "ls"}},
      {"read, absolute folder",
       [](auto& t, auto&) {
         return CreateAndSaveScript(t.settings, t.modal, "", "", "/home/u", "read", "s.txt");
       },
       {"cd /home/u", "ls"}},
      {"read, folder with blanks is quoted",
       [](auto& t, auto&) {
         return CreateAndSaveScript(t.settings, t.modal, "", "", "my site/a b", "read", "s.txt");
       },
       {"cd \"my site/a b\"", "ls"}},
      {"read, a % that the runner leaves alone",
       [](auto& t, auto&) {
         return CreateAndSaveScript(t.settings, t.modal, "", "", "50%off/%FV_UNSET_NAME%", "read",
                                    "s.txt");
       },
       {"cd 50%off/%FV_UNSET_NAME%", "ls"}},
      {"get one file",
       [](auto& t, auto&) {
         return CreateAndSaveScript(t.settings, t.modal, "/dl/", "a b.png", "site/", "get",
                                    "s.txt");
       },
       {"get \"site/a b.png\" \"/dl/a b.png\""}},
      {"synchronize from local",
       [](auto& t, auto&) {
         return CreateAndSaveScript(t.settings, t.modal, "/dl", "local", "site/", "synchronize",
                                    "s.txt");
       },
       {"synchronize remote \"/dl\" \"site/\""}},
      {"synchronize from remote",
       [](auto& t, auto&) {
         return CreateAndSaveScript(t.settings, t.modal, "/dl", "remote", "site/", "synchronize",
                                    "s.txt");
       },
       {"synchronize local \"/dl\" \"site/\""}},
      {"put files, slash appended",
       [](auto& t, auto&) {
         return CreateScriptMultipleFiles(t.settings, t.modal, "", "site", "put", "s.txt",
                                          {"/h/a.txt", "/h/b c.txt"});
       },
       {"option transfer binary", "put \"/h/a.txt\" \"site/\"", "put \"/h/b c.txt\" \"site/\""}},
      {"put files, slash kept once",
       [](auto& t, auto&) {
         return CreateScriptMultipleFiles(t.settings, t.modal, "", "site/", "put", "s.txt",
                                          {"/h/a.txt"});
       },
       {"option transfer binary", "put \"/h/a.txt\" \"site/\""}},
      {"put no files",
       [](auto& t, auto&) {
         return CreateScriptMultipleFiles(t.settings, t.modal, "", "site", "put", "s.txt", {});
       },
       {"option transfer binary"}},
      {"put folders, slash always appended",
       [](auto& t, auto&) {
         return CreateScriptMultipleFolders(t.settings, t.modal, "", "site/", "put", "s.txt",
                                            {"/h/f", "/h/g h"});
       },
       {"option transfer binary", "put \"/h/f\" \"site//\"", "put \"/h/g h\" \"site//\""}},
      {"get files into the rebuilt remote folder",
       [](auto& t, auto& L) {
         return CreateScriptMultipleFiles(t.settings, t.modal, L, "", "get", "s.txt",
                                          {"site/img/a.png", "site/img/b c.png"});
       },
       {"get \"site/img/a.png\" \"{L}{/}site{/}img{/}\"",
        "get \"site/img/b c.png\" \"{L}{/}site{/}img{/}\""}},
      {"get files given with absolute remote paths",
       [](auto& t, auto& L) {
         return CreateScriptMultipleFiles(t.settings, t.modal, L, "", "get", "s.txt",
                                          {"/site/img/a.png"});
       },
       {"get \"/site/img/a.png\" \"{L}{/}site{/}img{/}\""}},
      // A local folder given with "/" (as Qt gives paths on Windows too) is cut there.
      {"get files of the remote root",
       [](auto& t, auto& L) {
         return CreateScriptMultipleFiles(t.settings, t.modal, L + "/", "", "get", "s.txt",
                                          {"/a.png"});
       },
       {"get \"/a.png\" \"{L}/\""}},
      {"get files into a local folder given with a slash",
       [](auto& t, auto& L) {
         return CreateScriptMultipleFiles(t.settings, t.modal, L + "/", "", "get", "s.txt",
                                          {"site/img/a.png"});
       },
       {"get \"site/img/a.png\" \"{L}/site{/}img{/}\""}},
      {"get folders below the local folder",
       [](auto& t, auto& L) {
         return CreateScriptMultipleFolders(t.settings, t.modal, L, "", "get", "s.txt",
                                            {"site/img", "site/a b"});
       },
       {"get \"site/img\" \"{L}{/}site{/}img\"", "get \"site/a b\" \"{L}{/}site{/}a b\""}},
      {"get folders given with absolute remote paths",
       [](auto& t, auto& L) {
         return CreateScriptMultipleFolders(t.settings, t.modal, L, "", "get", "s.txt",
                                            {"/site/img"});
       },
       {"get \"/site/img\" \"{L}{/}site{/}img\""}},
      // The source's last part is a file mask to the runner: escaped there and nowhere else.
      {"get one file, mask characters",
       [](auto& t, auto&) {
         return CreateAndSaveScript(t.settings, t.modal, "/dl/", "x*", "site[1]/", "get", "s.txt");
       },
       {"get \"site[1]/x[*]\" \"/dl/x*\""}},
      {"synchronize, mask characters",
       [](auto& t, auto&) {
         return CreateAndSaveScript(t.settings, t.modal, "/dl/x*", "local", "site/[a]",
                                    "synchronize", "s.txt");
       },
       {"synchronize remote \"/dl/x*\" \"site/[a]\""}},
      // put's source is a Windows wildcard: "[" is a letter there.
      {"put files, brackets",
       [](auto& t, auto& L) {
         return CreateScriptMultipleFiles(t.settings, t.modal, "", "site[2]", "put", "s.txt",
                                          {L + platform::kNativeSeparator + "a[1].txt"});
       },
       {"option transfer binary", "put \"{L}{/}a[1].txt\" \"site[2]/\""}},
#ifndef _WIN32
      // Only a POSIX name holds "*" or "?"; the runner reads "[*]" and "[?]" as those characters.
      {"put files, wildcard characters",
       [](auto& t, auto&) {
         return CreateScriptMultipleFiles(t.settings, t.modal, "", "site", "put", "s.txt",
                                          {"/h[1]/x*", "/h/[a]?"});
       },
       {"option transfer binary", "put \"/h[1]/x[*]\" \"site/\"", "put \"/h/[a][?]\" \"site/\""}},
      {"put folders, wildcard characters",
       [](auto& t, auto&) {
         return CreateScriptMultipleFolders(t.settings, t.modal, "", "site", "put", "s.txt",
                                            {"/h[1]/f?"});
       },
       {"option transfer binary", "put \"/h[1]/f[?]\" \"site/\""}},
#endif
      {"get files, mask characters",
       [](auto& t, auto& L) {
         return CreateScriptMultipleFiles(t.settings, t.modal, L, "", "get", "s.txt",
                                          {"/site/x*", "/site/a[1].txt"});
       },
       {"get \"/site/x[*]\" \"{L}{/}site{/}\"", "get \"/site/a[[]1].txt\" \"{L}{/}site{/}\""}},
      {"get folders, mask characters",
       [](auto& t, auto& L) {
         return CreateScriptMultipleFolders(t.settings, t.modal, L, "", "get", "s.txt",
                                            {"/site[1]/a[1]"});
       },
       {"get \"/site[1]/a[[]1]\" \"{L}{/}site[1]{/}a[1]\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dl;
    modal.messages.clear();
    ASSERT_TRUE(c.build(*this, dl.path().string()));
    Lines middle;
    for (const auto& line : c.middle) middle.push_back(Local(line, dl.path().string()));
    EXPECT_EQ(test::ReadFile(Script("s.txt")), Bytes(middle));
    EXPECT_TRUE(modal.messages.empty());
  }
}

TEST_F(ScriptBuilderTest, CreatesTheFoldersOfTheGetKinds) {
  const std::string L = local.path().string();
  ASSERT_TRUE(CreateScriptMultipleFiles(settings, modal, L, "", "get", "a.txt", {"s/i/a.png"}));
  ASSERT_TRUE(CreateScriptMultipleFolders(settings, modal, L, "", "get", "b.txt", {"t/u", "v"}));
  EXPECT_TRUE(fs::is_directory(local / "s/i"));
  EXPECT_TRUE(fs::is_directory(local / "t/u"));
  EXPECT_TRUE(fs::is_directory(local / "v"));
}

TEST_F(ScriptBuilderTest, EncodesUserNameAndPasswordInTheUrl) {
  const struct {
    std::string user, pw, url;
  } cases[] = {
      {"first.last_1~x-y", "Pass123", "first.last_1~x-y:Pass123"},
      {"a b:c@d/e%f\"g\nh+;", "p@ss:w/rd\r",
       "a%20b%3Ac%40d%2Fe%25f%22g%0Ah%2B%3B:p%40ss%3Aw%2Frd%0D"},
      // Encoded, a %NAME% pattern is no longer one, so such a password is fine.
      {"j\xC3\xBCrgen", "%PATH%", "j%C3%BCrgen:%25PATH%25"},
  };
  for (const auto& c : cases) {
    settings.usrname = c.user;
    settings.pw = c.pw;
    ASSERT_TRUE(CreateAndSaveScript(settings, modal, "", "", "site", "read", "s.txt")) << c.url;
    const std::string text = test::ReadFile(Script("s.txt"));
    EXPECT_NE(text.find("\r\nopen sftp://" + c.url +
                        "@example.org:22 -hostkey=\"ssh-ed25519 255 AbCd=\"\r\n"),
              std::string::npos)
        << text;
  }
  EXPECT_TRUE(modal.messages.empty());
}

// One call of every kind, with one of its values replaced by a poisoned one.
struct Slot {
  std::string name;
  std::string scname;
  std::string message;
  std::function<bool(ScriptBuilderTest&, const std::string& L, const std::string& v)> build;
};

std::vector<Slot> PathSlots() {
  return {
      {"read target", "readdir.txt", "Error 1 when creating script ",
       [](auto& t, auto&, auto& v) {
         return CreateAndSaveScript(t.settings, t.modal, "", "", v, "read", "readdir.txt");
       }},
      {"get target", "g.txt", "Error 3 when creating script ",
       [](auto& t, auto& L, auto& v) {
         return CreateAndSaveScript(t.settings, t.modal, L + "/", "f", v, "get", "g.txt");
       }},
      {"get file name", "g.txt", "Error 3 when creating script ",
       [](auto& t, auto& L, auto& v) {
         return CreateAndSaveScript(t.settings, t.modal, L + "/", v, "site/", "get", "g.txt");
       }},
      {"get local folder", "g.txt", "Error 3 when creating script ",
       [](auto& t, auto&, auto& v) {
         return CreateAndSaveScript(t.settings, t.modal, v, "f", "site/", "get", "g.txt");
       }},
      {"synchronize local folder", "syncfolders.txt", "Error 4 when creating script ",
       [](auto& t, auto&, auto& v) {
         return CreateAndSaveScript(t.settings, t.modal, v, "local", "site/", "synchronize",
                                    "syncfolders.txt");
       }},
      {"synchronize remote folder", "syncfolders.txt", "Error 4 when creating script ",
       [](auto& t, auto& L, auto& v) {
         return CreateAndSaveScript(t.settings, t.modal, L, "remote", v, "synchronize",
                                    "syncfolders.txt");
       }},
      {"put files target", "putfiles.txt", "Error 2a when creating script ",
       [](auto& t, auto&, auto& v) {
         return CreateScriptMultipleFiles(t.settings, t.modal, "", v, "put", "putfiles.txt",
                                          {"/h/a"});
       }},
      {"put files entry", "putfiles.txt", "Error 2a when creating script ",
       [](auto& t, auto&, auto& v) {
         return CreateScriptMultipleFiles(t.settings, t.modal, "", "site", "put", "putfiles.txt",
                                          {"/h/a", v});
       }},
      {"get files local folder", "getfiles.txt", "Error 3a when creating script ",
       [](auto& t, auto&, auto& v) {
         return CreateScriptMultipleFiles(t.settings, t.modal, v, "", "get", "getfiles.txt",
                                          {"s/a"});
       }},
      {"get files later entry", "getfiles.txt", "Error 3a when creating script ",
       [](auto& t, auto& L, auto& v) {
         return CreateScriptMultipleFiles(t.settings, t.modal, L, "", "get", "getfiles.txt",
                                          {"s/a", "s/" + v});
       }},
      {"put folders remote folder", "putfiles.txt", "Error 3 when creating the script ",
       [](auto& t, auto&, auto& v) {
         return CreateScriptMultipleFolders(t.settings, t.modal, "", v, "put", "putfiles.txt",
                                            {"/h/f"});
       }},
      {"put folders entry", "putfiles.txt", "Error 3 when creating the script ",
       [](auto& t, auto&, auto& v) {
         return CreateScriptMultipleFolders(t.settings, t.modal, "", "site", "put", "putfiles.txt",
                                            {v});
       }},
      {"get folders local folder", "getfolders.txt", "Error 4 when creating the script ",
       [](auto& t, auto&, auto& v) {
         return CreateScriptMultipleFolders(t.settings, t.modal, v, "", "get", "getfolders.txt",
                                            {"s"});
       }},
      {"get folders later entry", "getfolders.txt", "Error 4 when creating the script ",
       [](auto& t, auto& L, auto& v) {
         return CreateScriptMultipleFolders(t.settings, t.modal, L, "", "get", "getfolders.txt",
                                            {"s", "t/" + v});
       }},
  };
}

// Returns what the one message adds after the kind's text and the script's path.
std::string ExpectRefused(ScriptBuilderTest& t, test::ScriptedModal& modal, const Slot& slot,
                          const std::string& local, const std::string& value,
                          const std::function<void()>& poison = {}) {
  SCOPED_TRACE(slot.name + " <- " + value);
  modal.messages.clear();
  const std::string path = t.settings.ScriptFolder + slot.scname;
  test::WriteFile(path, "stale script with a password\r\n");  // left from an earlier call
  if (poison) poison();
  EXPECT_FALSE(slot.build(t, local, value));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(local)) << "nothing may be created for a refused call";
  const std::string head = slot.message + path;
  if (modal.messages.size() != 1 || !modal.messages[0].starts_with(head)) {
    ADD_FAILURE() << "expected one message starting " << head << ", got "
                  << ::testing::PrintToString(modal.messages);
    return {};
  }
  return modal.messages[0].substr(head.size());
}

// The refused value is named, with the reason, so the user knows what to rename.
TEST_F(ScriptBuilderTest, ValueRuleRefusesQuotesLineBreaksAndExpandedNamesInEveryPathValue) {
  ASSERT_NE(std::getenv("PATH"), nullptr);
  const std::pair<std::string, std::string> poisons[] = {
      {"a\"b", "it holds a double quote"},
      {"a\rb", "it holds a line break"},
      {"a\nb", "it holds a line break"},
      {std::string("a\0b", 3), "it holds a NUL character"},
      {"a\xFF", "it is not valid UTF-8"},
      {"a%PATH%b", "the runner would replace its %NAME% part"},
      {"x%TIMESTAMP#yyyy%", "the runner would replace its %NAME% part"},
  };
  for (const auto& slot : PathSlots()) {
    for (const auto& [value, why] : poisons) {
      const std::string rest = ExpectRefused(*this, modal, slot, local.path().string(), value);
      const std::string tail = "\" cannot be written into a script, since " + why;
      EXPECT_TRUE(rest.starts_with(": \"") && rest.ends_with(tail) &&
                  rest.find(value) != std::string::npos)
          << slot.name << ": " << rest;
    }
  }
}

TEST_F(ScriptBuilderTest, GetRefusesAFileNameThatIsNoPlainLocalName) {
  for (const auto& slot : PathSlots()) {
    if (slot.name != "get file name") continue;
    for (const std::string value : {"", ".", "..", "../x", "a/b"}) {
      EXPECT_EQ(ExpectRefused(*this, modal, slot, local.path().string(), value), "");
    }
  }
}

// A refused connection setting is named after the kind's message.
TEST_F(ScriptBuilderTest, ValueRuleRefusesBadConnectionSettingsAndNamesThem) {
  const ScriptSettings clean = settings;
  const std::string host = ": the host name setting is not a valid host name";
  const std::string port = ": the port setting is not a valid port number";
  const std::string key = ": the host key setting cannot go into a script";
  const std::vector<std::pair<std::function<void(ScriptSettings&)>, std::string>> poisons = {
      {[](auto& s) { s.host = "exa\"mple.org"; }, host},
      {[](auto& s) { s.host = "example.org\n"; }, host},
      {[](auto& s) { s.hostkey = "ssh-rsa \"x"; }, key},
      {[](auto& s) { s.hostkey = "ssh-rsa\r\nx"; }, key},
      {[](auto& s) { s.host = "evil.org -rawsettings"; }, host},
      {[](auto& s) { s.host = "a/b"; }, host},
      {[](auto& s) { s.host = "a@b"; }, host},
      {[](auto& s) { s.port = "22 -passive"; }, port},
      {[](auto& s) { s.port = "-22"; }, port},
      {[](auto& s) { s.port = "65536"; }, port},
      {[](auto& s) { s.port = "22a"; }, port},
      {[](auto& s) { s.port = ""; }, port},
  };
  for (const auto& slot : PathSlots()) {
    for (const auto& [poison, reason] : poisons) {
      settings = clean;
      EXPECT_EQ(ExpectRefused(*this, modal, slot, local.path().string(), "site/x",
                              [&] { poison(settings); }),
                reason);
    }
  }
}

// The settings window accepts a port as typed; the script gets the plain number.
TEST_F(ScriptBuilderTest, PortThatTheSettingsWindowAcceptsIsWrittenAsItsNumber) {
  const struct {
    const char* port;
    const char* written;
  } cases[] = {{"+22", "22"}, {" 22", "22"}, {"22 ", "22"}, {"0022", "22"}, {"65535", "65535"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    settings.port = c.port;
    ASSERT_TRUE(CreateAndSaveScript(settings, modal, "", "", "site", "read", "s.txt"));
    EXPECT_EQ(test::ReadFile(Script("s.txt")),
              Replace(Bytes({"cd site", "ls"}), "example.org:22 ",
                      std::string("example.org:") + c.written + " "));
  }
  EXPECT_TRUE(modal.messages.empty());
}

TEST_F(ScriptBuilderTest, RefusesAnExpandedNameThatTwoValuesFormTogether) {
  EXPECT_FALSE(CreateAndSaveScript(settings, modal, "/dl/", "TH%b", "a%PA", "get", "g.txt"));
  EXPECT_EQ(modal.messages,
            Lines{"Error 3 when creating script " + settings.ScriptFolder + "g.txt"});
  EXPECT_FALSE(fs::exists(Script("g.txt")));
}

TEST_F(ScriptBuilderTest, UnknownKindWritesNothingAndSaysNothing) {
  EXPECT_FALSE(CreateAndSaveScript(settings, modal, "", "", "site", "Read", "s.txt"));
  EXPECT_FALSE(CreateScriptMultipleFiles(settings, modal, "", "site", "upload", "s.txt", {"a"}));
  EXPECT_FALSE(CreateScriptMultipleFolders(settings, modal, "", "site", "", "s.txt", {"a"}));
  EXPECT_FALSE(fs::exists(Script("s.txt")));
  EXPECT_TRUE(modal.messages.empty());
}

// The system's reason follows the script's path.
TEST_F(ScriptBuilderTest, FailsWithTheScriptPathWhenTheFolderCannotBeWritten) {
  settings.ScriptFolder = (scripts / "missing").string() + "/";
  EXPECT_FALSE(CreateAndSaveScript(settings, modal, "", "", "site", "read", "readdir.txt"));
  const std::string head =
      "Error 1 when creating script " + settings.ScriptFolder + "readdir.txt: ";
  ASSERT_EQ(modal.messages.size(), 1u);
  EXPECT_TRUE(modal.messages[0].starts_with(head) && modal.messages[0].size() > head.size())
      << modal.messages[0];
#ifndef _WIN32
  EXPECT_EQ(modal.messages[0], head + std::strerror(ENOENT));
#endif
}

TEST_F(ScriptBuilderTest, ScriptIsReadableByItsOwnerOnlyAndReplacesWhateverWasThere) {
  const fs::path path = Script("readdir.txt");
  test::WriteFile(path, "old\r\n");
  fs::permissions(path, fs::perms::all);
  const fs::path elsewhere = scripts / "elsewhere.txt";
  test::WriteFile(elsewhere, "keep");
  const fs::path linked = Script("readfldr.txt");
  std::error_code noLink;
  // Windows lets only privileged accounts make links; a planted one is tested where it can be.
  fs::create_symlink(elsewhere, linked, noLink);
#ifndef _WIN32
  ASSERT_FALSE(noLink) << noLink.message();
#endif

  ASSERT_TRUE(CreateAndSaveScript(settings, modal, "", "", "site", "read", "readdir.txt"));
  ASSERT_TRUE(CreateAndSaveScript(settings, modal, "", "", "site", "read", "readfldr.txt"));

  for (const auto& p : {path, linked}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p))) << p;
    EXPECT_EQ(test::ReadFile(p), Bytes({"cd site", "ls"}));
  }
  EXPECT_EQ(test::ReadFile(elsewhere), "keep");

#ifdef _WIN32
  if (test::RunningUnderWine()) GTEST_SKIP() << test::kWineKeepsNoFileAcl;
  for (const auto& p : {path, linked}) EXPECT_TRUE(test::IsOwnerOnly(p));
#else
  for (const auto& p : {path, linked}) {
    struct stat st {};
    ASSERT_EQ(lstat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << p;
  }
#endif
}

TEST_F(ScriptBuilderTest, GetFilesSkipsTheDownloadsWhenItsFolderCannotBeMade) {
  test::WriteFile(local / "blocked", "a file where a folder should go");
  EXPECT_TRUE(CreateScriptMultipleFiles(settings, modal, local.path().string(), "", "get",
                                        "getfiles.txt", {"blocked/img/a.png"}));
  EXPECT_EQ(test::ReadFile(Script("getfiles.txt")), Bytes({}));
  EXPECT_TRUE(modal.messages.empty());
}

// Each entry is checked on its own; the first one left decides the local folder.
TEST_F(ScriptBuilderTest, GetFilesReportsAndLeavesOutEntriesThatAreNoPlainLocalNames) {
  const struct {
    Lines files, refused, middle;
  } cases[] = {
      {{"/site/a.png", "/site/.."}, {"/site/.."}, {"get \"/site/a.png\" \"{L}{/}site{/}\""}},
      {{"/site/a.png", "/site/.", "/site/b.png"},
       {"/site/."},
       {"get \"/site/a.png\" \"{L}{/}site{/}\"", "get \"/site/b.png\" \"{L}{/}site{/}\""}},
      {{"/../x/a.png", "site//b.png", "/img/c.png"},
       {"/../x/a.png", "site//b.png"},
       {"get \"/img/c.png\" \"{L}{/}img{/}\""}},
      {{"site/../x/a.png", "site/../x/b.png"}, {"site/../x/a.png", "site/../x/b.png"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files.front() + ", " + c.files[1]);
    test::TempDir dl;
    const std::string L = dl.path().string();
    modal.messages.clear();
    EXPECT_TRUE(CreateScriptMultipleFiles(settings, modal, L, "", "get", "getfiles.txt", c.files));
    Lines messages, middle;
    for (const auto& entry : c.refused) {
      messages.push_back("Could not download " + entry +
                         ": its name is not a valid local file name.");
    }
    for (const auto& line : c.middle) middle.push_back(Local(line, L));
    EXPECT_EQ(modal.messages, messages);
    EXPECT_EQ(test::ReadFile(Script("getfiles.txt")), Bytes(middle));
    EXPECT_FALSE(fs::exists(dl / "x"));
  }
}

TEST_F(ScriptBuilderTest, GetFilesWithoutEntriesFails) {
  EXPECT_FALSE(CreateScriptMultipleFiles(settings, modal, local.path().string(), "", "get",
                                         "getfiles.txt", {}));
  EXPECT_EQ(modal.messages,
            Lines{"Error 3a when creating script " + settings.ScriptFolder + "getfiles.txt"});
  EXPECT_FALSE(fs::exists(Script("getfiles.txt")));
}

TEST_F(ScriptBuilderTest, GetFoldersReportsAndLeavesOutFoldersItMustNotOrCannotCreate) {
  const std::string L = local.path().string();
  fs::create_directories(local / "site/img");
  test::WriteFile(local / "blocked", "a file");

  ASSERT_TRUE(CreateScriptMultipleFolders(
      settings, modal, L, "", "get", "getfolders.txt",
      {"site/img", "..", "/site/..", "/gone/..", "x/../y", "gone/sub/..", "site/./new", "site//new",
       "blocked/sub", "site/doc"}));

  // ".." is resolved by the text: "gone/.." is the local folder itself, though "gone" is missing.
  Lines expected;
  for (const char* message : {
           "{L}{/}site{/}img already exists! Please use Synchronize!",
           "{L}{/}.. already exists! Please use Synchronize!",
           "{L}{/}site{/}.. already exists! Please use Synchronize!",
           "{L}{/}gone{/}.. already exists! Please use Synchronize!",
           "Could not create {L}{/}x{/}..{/}y",
           "Could not create {L}{/}gone{/}sub{/}..",
           "Could not create {L}{/}site{/}.{/}new",
           "Could not create {L}{/}site{/}{/}new",
           "Could not create {L}{/}blocked{/}sub",
       }) {
    expected.push_back(Local(message, L));
  }
  EXPECT_EQ(modal.messages, expected);
  EXPECT_EQ(test::ReadFile(Script("getfolders.txt")),
            Bytes({Local("get \"site/doc\" \"{L}{/}site{/}doc\"", L)}));
  EXPECT_TRUE(fs::is_directory(local / "site/doc"));
  EXPECT_FALSE(fs::exists(local / "x"));
  EXPECT_FALSE(fs::exists(local / "y"));
  EXPECT_FALSE(fs::exists(local / "gone"));
  EXPECT_FALSE(fs::exists(local / "site/new"));
}

TEST_F(ScriptBuilderTest, GetFoldersWhereAllExistWritesAScriptWithoutDownloads) {
  fs::create_directories(local / "a");
  fs::create_directories(local / "b");
  const std::string L = local.path().string();
  EXPECT_TRUE(
      CreateScriptMultipleFolders(settings, modal, L, "", "get", "getfolders.txt", {"a", "/b"}));
  EXPECT_EQ(modal.messages, (Lines{Local("{L}{/}a already exists! Please use Synchronize!", L),
                                   Local("{L}{/}b already exists! Please use Synchronize!", L)}));
  EXPECT_EQ(test::ReadFile(Script("getfolders.txt")), Bytes({}));
}

TEST(SlashToBackslash, ReplacesEverySlashAndNothingElse) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"a/b/c", "a\\b\\c"},
      {"/x/", "\\x\\"},
      {"C:\\mixed/path", "C:\\mixed\\path"},
      {"\xC3\xA4/\xC3\xB6", "\xC3\xA4\\\xC3\xB6"},
  };
  for (const auto& c : cases) EXPECT_EQ(SlashToBackslash(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace ferrovane
