// Opening a session, moving around in the served folder, listing it, and failing the way
// WinSCP does.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "RunnerFixture.h"
#include "runner/LocalBackend.h"

namespace ferrovane::test {
namespace {

// The search is a plain byte-for-byte one, so an expected text must repeat the log's own spacing,
// indentation and XML escapes.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Names come in document order, so comparing the result checks the order of the listing as well as
// its content. pugixml answers a missing child or attribute with an empty string, so an entry
// without a filename shows up as an empty name and does not crash.
std::vector<std::string> Names(const pugi::xml_node& files) {
  std::vector<std::string> names;
  for (const pugi::xml_node file : files.children("file")) {
    names.push_back(file.child("filename").attribute("value").value());
  }
  return names;
}

class Session : public RunnerFixture {
 protected:
  // The destination of the last listing in the log.
  static std::string ListedFolder(const std::string& log) {
    // A function that returns a value cannot use ASSERT, so a log that does not parse records a
    // failure and goes on with an empty document, which gives "". Each listing overwrites the one
    // before: after "ls", "cd inside", "ls" the result is "/inside".
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(log.c_str())) << log;
    std::string folder;
    for (const pugi::xml_node ls : doc.child("session").children("ls")) {
      folder = ls.child("destination").attribute("value").value();
    }
    return folder;
  }
};

// One log is checked twice, first as raw text because line breaks and indentation count, then as
// parsed XML for the values and their order.
TEST_F(Session, ListingLogHasWinScpLayout) {
  MakeFile(Site("a.txt"), "hello");
  SetModificationTime(Site("a.txt"), 1620284889);  // 2021-05-06T07:08:09Z
  // Set explicitly so that the umask has no say; 0640 must come out as "rw-r-----" below.
  std::filesystem::permissions(Site("a.txt"), std::filesystem::perms(0640));
  std::filesystem::create_directory(Site("sub"));
  // A non-ASCII letter, a blank and three characters that XML reserves: after escaping and
  // parsing, the same bytes must come back. The file is empty, yet it still needs a size element.
  MakeFile(Site("\xC3\xBC x&<y>.txt"), "");
  MakeFile(Site("#1.txt"), "");  // sorts before "." by bytes

  const ScriptResult run = RunSession({"ls"});
  ASSERT_EQ(run.exitCode, 0) << run.err << run.log;

  // As text: what the front end searches for line by line.
  EXPECT_TRUE(
      run.log.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<session "
                          "xmlns=\"http://winscp.net/schema/session/1.0\" "
                          "name=\"demo@localhost\" start=\""))
      << run.log;
  EXPECT_TRUE(Has(run.log,
                  "\n  <ls>\n    <destination value=\"/\" />\n    <files>\n      <file>\n"
                  "        <filename value=\".\" />\n        <type value=\"D\" />\n"))
      << run.log;
  EXPECT_TRUE(Has(run.log, "\n    <result success=\"true\" />\n  </ls>\n")) << run.log;
  EXPECT_TRUE(run.log.ends_with("</session>\n"));
  EXPECT_FALSE(Has(run.log, account_.password));

  // As XML.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(run.log.c_str()));
  const pugi::xml_node session = doc.child("session");
  const std::string start = session.attribute("start").value();
  // A time with milliseconds such as "2021-05-06T07:08:09.000Z" has 24 characters.
  EXPECT_EQ(start.size(), 24u) << start;
  EXPECT_EQ(start.back(), 'Z');
  const pugi::xml_node files = session.child("ls").child("files");
  // "." and ".." lead whatever else is there; the rest follows in byte order. '#' is 0x23 and '.'
  // is 0x2E, so a plain sort of all the names would put "#1.txt" first. The first byte of the last
  // name is 0xC3, which sorts after the ASCII letters.
  EXPECT_EQ(Names(files),
            (std::vector<std::string>{".", "..", "#1.txt", "a.txt", "sub", "\xC3\xBC x&<y>.txt"}));
  for (const pugi::xml_node entry : files.children("file")) {
    const std::string name = entry.child("filename").attribute("value").value();
    const bool folder = name == "." || name == ".." || name == "sub";
    // Attribute values are C strings; wrapping one side in std::string makes the comparison look
    // at characters and not at pointers.
    EXPECT_EQ(entry.child("type").attribute("value").value(), std::string(folder ? "D" : "-"));
    // A node converts to true when it exists: files have a size element, even with no content, and
    // folders have none.
    EXPECT_EQ(bool(entry.child("size")), !folder) << name;
    EXPECT_EQ(std::string(entry.child("permissions").attribute("value").value()).size(), 9u);
    EXPECT_TRUE(entry.child("owner") && entry.child("group")) << name;
    if (name == "a.txt") {
      EXPECT_EQ(entry.child("size").attribute("value").value(), std::string("5"));
      EXPECT_EQ(entry.child("modification").attribute("value").value(),
                std::string("2021-05-06T07:08:09.000Z"));
      EXPECT_EQ(entry.child("permissions").attribute("value").value(), std::string("rw-r-----"));
    }
  }
}

// Each case departs from a correct open line in one place, so the message can be put down to that
// one change.
TEST_F(Session, OpenChecksHostPortKeyUserAndPassword) {
  // The credentials stand inside a URL, where a raw ':' or '@' would be taken for a separator.
  const std::string user = UrlEncode(account_.userName);
  const std::string pw = UrlEncode(account_.password);
  const std::string key = " -hostkey=\"" + key_.fingerprint + "\"";
  // Writing a second ini yields another host key, so this fingerprint is well formed and merely
  // belongs to a different key.
  const std::string otherKey =
      Ed25519Fingerprint(WriteRunnerIni(dir_ / "other.ini", site_, {}).hostKeyLine);
  struct Case {
    std::string open;
    std::string message;
  };
  const Case cases[] = {
      {"open sftp://" + user + ":" + pw + "X@localhost:22" + key, "Authentication failed."},
      {"open sftp://" + user + "X:" + pw + "@localhost:22" + key, "Authentication failed."},
      {"open sftp://" + user + "@localhost:22" + key, "Authentication failed."},
      {"open sftp://" + user + ":" + pw + "@localhost:2222" + key, "refused"},
      {"open sftp://" + user + ":" + pw + "@localhost:22 -hostkey=\"" + otherKey + "\"",
       "Host key does not match"},
      {"open sftp://" + user + ":" + pw + "@localhost:22", "Host key wasn't verified!"},
      {"open sftp://" + user + ":" + pw + "@localhost:22 -hostkey=*", "Host key does not match"},
  };
  for (const Case& c : cases) {
    // RunScript sends the lines as they are, which leaves the open command to the case. With
    // "batch abort" the failed open has to end the script, so the "ls" after it must leave no
    // trace in the log.
    const ScriptResult run = RunScript({"option batch abort", c.open, "ls", "exit"});
    EXPECT_EQ(run.exitCode, 1) << c.open;
    EXPECT_TRUE(Has(run.log, "<failure>")) << run.log;
    EXPECT_TRUE(Has(run.log, c.message)) << run.log;
    EXPECT_FALSE(Has(run.log, "<ls>")) << "the script went on after a failed open";
    EXPECT_FALSE(Has(run.log + run.err, account_.password));
  }
}

TEST_F(Session, PercentEncodedCredentialsOpen) {
  // The password holds URL separators and a literal "%20". That text is sent as "%2520", and
  // decoding it once gives "%20" again; decoding it twice would turn it into a blank and the
  // log-in would fail.
  UseAccount(
      {.userName = "d\xC3\xA9 mo@x", .password = "p@ss:w/rd %20+;\"\xC3\xBC", .startFolder = "/"});
  const ScriptResult run = RunSession({"ls"});
  EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
  // The session's name shows the decoded user name, in which the '@' is part of the name and not
  // the separator before the host.
  EXPECT_TRUE(Has(run.log, "name=\"d\xC3\xA9 mo@x@localhost\"")) << run.log;
}

TEST_F(Session, EachFingerprintFormOpens) {
  const std::string fp = key_.fingerprint;  // "ssh-ed25519 255 BASE64="
  // "ssh-ed25519 255 " is 16 characters long, so what is left is the Base64 text with its trailing
  // "=".
  const std::string checksum = fp.substr(16);
  // In turn: the full form, the same without its padding, with the SHA256: prefix, the checksum
  // alone, and a list parted by ";" whose first entry does not fit, so that the second one has to
  // be tried.
  for (const std::string& form :
       {fp, fp.substr(0, fp.size() - 1), "ssh-ed25519 255 SHA256:" + checksum, checksum,
        "ssh-rsa 2048 AAAA=;" + fp}) {
    std::vector<std::string> lines = Opening();
    // This counts on the open command being the third opening line. Everything before its -hostkey
    // switch is kept and only the fingerprint is exchanged.
    lines[2] = lines[2].substr(0, lines[2].find(" -hostkey=")) + " -hostkey=" + Quote(form);
    lines.push_back("exit");
    EXPECT_EQ(RunScript(lines).exitCode, 0) << form;
  }
}

TEST_F(Session, StartFolderThatIsNotTheRoot) {
  std::filesystem::create_directories(Site("home/demo/docs"));
  // The start folder is where relative paths begin, not a limit: "cd .." may climb from
  // "/home/demo" to "/home". Every RunSession opens a new session, so a "cd" in one has no effect
  // on the next.
  UseAccount({.userName = "demo", .password = "pw", .startFolder = "/home/demo"});
  EXPECT_EQ(ListedFolder(RunSession({"ls"}).log), "/home/demo");
  EXPECT_EQ(ListedFolder(RunSession({"cd docs", "ls"}).log), "/home/demo/docs");
  EXPECT_EQ(ListedFolder(RunSession({"cd ..", "ls"}).log), "/home");
  EXPECT_EQ(ListedFolder(RunSession({"ls /"}).log), "/");
}

TEST_F(Session, CdAndLsTakeQuotedRelativeAndEnvironmentPaths) {
  std::filesystem::create_directories(Site("a b/c\"d"));
  ::setenv("FERROVANE_RUNNER_TEST_FOLDER", "a b", 1);
  // Inside quotes a doubled quote stands for one, so "c""d" names the folder c"d. The second "cd"
  // is relative to where the first one ended.
  EXPECT_EQ(ListedFolder(RunSession({"cd \"a b\"", "cd \"c\"\"d\"", "ls"}).log), "/a b/c\"d");
  // The variable's value is put in place of %...%, and the quotes keep the blank it brings within
  // a single parameter.
  EXPECT_EQ(ListedFolder(RunSession({"cd \"/%FERROVANE_RUNNER_TEST_FOLDER%\"", "ls"}).log), "/a b");
  // Comment lines and empty lines do nothing, and blanks around a command or between its
  // parameters do not count. Had "# cd nowhere" been run, the script would have failed before the
  // listing.
  EXPECT_EQ(ListedFolder(RunSession({"# cd nowhere", "", "  ls  \"a b\"  "}).log), "/a b");
  // Unquoted, a blank splits the folder into two parameters.
  EXPECT_EQ(RunSession({"cd a b", "ls"}).exitCode, 1);
}

TEST_F(Session, AFailingCommandStopsTheScript) {
  MakeFile(Site("file.txt"), "x");
  struct Case {
    std::vector<std::string> body;
    std::string message;
  };
  const Case cases[] = {
      {{"cd /missing"}, "No such file or directory."},
      {{"cd file.txt"}, "is not a folder"},
      {{"ls /missing"}, "No such file or directory."},
      {{"option batch continue"}, "not supported"},
      {{"option transfer ascii"}, "not supported"},
      {{"rm file.txt"}, "Unknown command 'rm'."},
      {{"close", "ls"}, "No session."},
      {{"get /missing.txt " + LocalFolder("")}, "No such file or directory."},
  };
  for (const Case& c : cases) {
    // The two added commands are a probe: a script that carried on would list "/". The check below
    // looks for that destination and not for just any ls element, since some cases fail in a
    // listing of their own.
    std::vector<std::string> body = c.body;
    body.push_back("cd /");
    body.push_back("ls");
    const ScriptResult run = RunSession(body);
    EXPECT_EQ(run.exitCode, 1) << c.body.front();
    EXPECT_TRUE(Has(run.log, "  <failure>\n    <message>")) << run.log;
    EXPECT_TRUE(Has(run.log, c.message)) << run.log;
    EXPECT_FALSE(Has(run.log, "<destination value=\"/\" />")) << "went on after " << c.body.front();
    EXPECT_TRUE(run.log.ends_with("</session>\n"));
    // The reason goes to the error output as well as to the log.
    EXPECT_TRUE(Has(run.err, c.message)) << run.err;
  }
}

// Tells whether anything opened the watched files or folders (an O_PATH look-up opens nothing).
class OpenWatch {
 public:
  // Non-blocking, because a read with no event waiting must fail at once; otherwise SawOpen would
  // hang in the very case the test hopes for. Close-on-exec keeps the descriptor out of the
  // runner's process.
  OpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) { EXPECT_GE(fd_, 0); }
  ~OpenWatch() { ::close(fd_); }
  // The object owns its descriptor; a copy would close it a second time.
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  // A watch on a folder covers the folder and its direct entries, but not what lies deeper.
  void Add(const std::filesystem::path& path) {
    EXPECT_GE(::inotify_add_watch(fd_, path.c_str(), IN_OPEN), 0) << path;
  }
  bool SawOpen() const {
    // inotify writes whole event records, so the buffer has the alignment of one. Reading takes
    // the events off the queue: a second call reports only what happened after the first.
    alignas(inotify_event) char buffer[4096];
    return ::read(fd_, buffer, sizeof buffer) > 0;
  }

 private:
  int fd_;
};

// The served folder's containment, by openat2 and by the way for kernels without it.
class Containment : public Session, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    Session::SetUp();
    // True takes the way without openat2, which is the run named "Fallback" below.
    if (GetParam()) SetRunnerIniValue(ini_, "TestWithoutOpenat2", "1");
  }
};

INSTANTIATE_TEST_SUITE_P(Openat2AndWithout, Containment, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Fallback" : "Openat2"; });

TEST_P(Containment, EscapesFromTheRootAreRefusedBeforeAnythingOutsideIsOpened) {
  const std::filesystem::path outside = dir_ / "outside";
  MakeFile(outside / "secret.txt", "secret");
  // Opening a FIFO for reading blocks until a writer comes, so a runner that opened it before
  // checking would hang here.
  ASSERT_EQ(::mkfifo((outside / "pipe").c_str(), 0666), 0);
  std::filesystem::create_directory_symlink(outside, Site("out"));
  std::filesystem::create_directory_symlink("../outside", Site("rel"));
  std::filesystem::create_symlink("../outside/pipe", Site("pipe"));
  std::filesystem::create_directories(Site("in/deep"));
  std::filesystem::create_directory_symlink("in/deep", Site("inside"));
  MakeFile(Local("up.txt"), "upload");

  const std::string into = LocalFolder("");
  // The routes out are "..", an absolute link, a relative link and a link to a FIFO, spread over
  // the commands that read and write. "/in/../.." goes down one level and up two, which ends above
  // the root.
  const std::vector<std::string> refused[] = {
      {"cd .."},
      {"ls ../"},
      {"cd /in/../.."},
      {"cd out"},
      {"ls rel"},
      {"get out/secret.txt " + into},
      {"get /out " + into + "copy"},
      {"get pipe " + into},
      {"put " + Local("up.txt").string() + " out/"},
      {"put " + Local("up.txt").string() + " /out/up.txt"},
  };
  // The watches start only now, since creating the files above opened that folder too and would
  // have been counted.
  OpenWatch watch;
  watch.Add(outside);
  watch.Add(outside / "pipe");
  for (const auto& body : refused) {
    const ScriptResult run = RunSession(body);
    EXPECT_EQ(run.exitCode, 1) << body.front();
    EXPECT_TRUE(Has(run.log, "<failure>")) << run.log;
  }
  // Checked once for all the cases. The look-ups that follow ask only whether a name exists, which
  // opens nothing.
  EXPECT_FALSE(watch.SawOpen()) << "something outside the root was opened";
  EXPECT_FALSE(std::filesystem::exists(Local("secret.txt")));
  EXPECT_FALSE(std::filesystem::exists(Local("copy")));
  EXPECT_FALSE(std::filesystem::exists(outside / "up.txt"));

  // A link that stays inside is followed; the listing shows it as a link.
  const ScriptResult inside = RunSession({"ls", "cd inside", "ls"});
  EXPECT_EQ(inside.exitCode, 0) << inside.log;
  // The current folder keeps the link's name; it is not rewritten to "/in/deep".
  EXPECT_EQ(ListedFolder(inside.log), "/inside");
  EXPECT_TRUE(Has(inside.log, "<filename value=\"out\" />\n        <type value=\"L\" />"))
      << inside.log;
}

// Where the kernel cannot keep paths beneath the root, each path the kernel resolved is
// compared with the root's own: a root that is not known must let nothing pass.
TEST(PathIsBeneath, OnlyTheRootAndWhatLiesBelowIt) {
  using runner::PathIsBeneath;
  EXPECT_TRUE(PathIsBeneath("/srv/site", "/srv/site"));
  EXPECT_TRUE(PathIsBeneath("/srv/site/a/b", "/srv/site"));
  // The root "/" ends in its own separator, so the rule that a "/" must follow the root cannot be
  // applied to it literally.
  EXPECT_TRUE(PathIsBeneath("/etc/passwd", "/"));
  // The text "/srv/site" is a prefix of "/srv/site2/a", but the character after it is no
  // separator, so the path is a sibling's.
  EXPECT_FALSE(PathIsBeneath("/srv/site2/a", "/srv/site"));
  EXPECT_FALSE(PathIsBeneath("/srv", "/srv/site"));
  EXPECT_FALSE(PathIsBeneath("/etc/passwd", ""));
  EXPECT_FALSE(PathIsBeneath("/", ""));
  EXPECT_FALSE(PathIsBeneath("", "/srv/site"));
  // Linux names a pipe this way in /proc, where a file would have its path. It does not begin with
  // "/", so even the widest root does not hold it.
  EXPECT_FALSE(PathIsBeneath("pipe:[1234]", "/"));
}

// A TCP port on 127.0.0.1 that takes connections but never says a word, or (closed) none at all.
class SilentListener {
 public:
  // The address is zeroed, so the port is 0 and the kernel picks a free one, which getsockname
  // then reads back.
  explicit SilentListener(bool listen) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size), 0);
    port_ = ntohs(address.sin_port);
    // With listen the kernel completes connections by itself, though nobody accepts them or sends
    // a byte. Without it they are refused, while the bound socket still keeps other programs off
    // the port.
    if (listen) {
      EXPECT_EQ(::listen(fd_, 4), 0);
    }
  }
  ~SilentListener() { ::close(fd_); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// Without a local backend the runner goes to the real server the script names, as WinSCP does
// when it starts without its ini file.
TEST_F(Session, WithoutALocalBackendTheRunnerConnectsToTheServer) {
  // Has to live until the test ends, as it is what keeps the port reserved and refusing.
  const SilentListener closed(false);
  const std::string open = "open sftp://u:p@127.0.0.1:" + std::to_string(closed.port()) +
                           " -hostkey=\"" + key_.fingerprint + "\"";
  // A missing key, section or file has to lead to the same place as Backend=sftp, and a Backend
  // under another section does not count.
  const struct {
    const char* name;
    const char* ini;  // nullptr: no file
  } cases[] = {
      {"Backend=sftp", "[Runner]\nBackend=sftp\n"},
      {"no Backend key", "[Runner]\nTimeout=5\n"},
      {"no [Runner] section", "[Other]\nBackend=local\n"},
      {"no ini file", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The earlier ini must go first, so that the last case really runs without one.
    std::filesystem::remove(ini_);
    if (c.ini != nullptr) WriteFile(ini_, c.ini);
    const ScriptResult run = RunScript({open, "ls", "exit"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Has(run.log, "Network error: Cannot connect to &quot;127.0.0.1&quot; on port " +
                                 std::to_string(closed.port()) + "."))
        << run.log;
    EXPECT_FALSE(Has(run.log, "success=\"true\"")) << run.log;
  }
}

TEST_F(Session, AServerThatNeverAnswersEndsInATimeOutNotAHang) {
  const SilentListener silent(true);
  WriteFile(ini_, "[Runner]\nBackend=sftp\nTimeout=1\n");
  // The steady clock does not jump when the system time is set. Ten seconds leave a slow machine
  // ample room over the time-out of one second and still catch a hang.
  const auto start = std::chrono::steady_clock::now();
  const ScriptResult run = RunScript({"open sftp://u:p@127.0.0.1:" + std::to_string(silent.port()) +
                                          " -hostkey=\"" + key_.fingerprint + "\"",
                                      "exit"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Has(run.log, "Network error: Cannot connect to &quot;127.0.0.1&quot;")) << run.log;
  // The first letters are left out so that "Timeout", "timeout", "Timed out" and "timed out" all
  // fit.
  EXPECT_TRUE(Has(run.log, "imeout") || Has(run.log, "imed out")) << run.log;
}

}  // namespace
}  // namespace ferrovane::test
