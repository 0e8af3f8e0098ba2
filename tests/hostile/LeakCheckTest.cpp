// The leak check every end-to-end test ends with must find the password wherever it is planted,
// in clear or as a session URL writes it, and stay quiet when it is nowhere.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "FileTree.h"
#include "ScriptedModal.h"
#include "SecretLeaks.h"
#include "TempDir.h"

namespace ferrovane::test {
namespace {

constexpr const char* kPassword = "s3cret pw";

TEST(LeakCheck, FindsThePasswordInFilesTextsMessagesAndPrintedOutput) {
  for (const std::string planted : {"s3cret pw", "open sftp://anna:s3cret%20pw@host"}) {
    SCOPED_TRACE(planted);
    TempDir dir;
    MakeFile(dir / "deep/below/log.xml", "<log>" + planted + "</log>");
    EXPECT_NONFATAL_FAILURE(LeakCheck(kPassword).Folder(dir.path()), "log.xml");
    EXPECT_NONFATAL_FAILURE(LeakCheck(kPassword).Text("the pane", "a " + planted), "the pane");
    ScriptedModal modal;
    modal.ShowMessage("Error: " + planted);
    EXPECT_NONFATAL_FAILURE(LeakCheck(kPassword).Messages(modal), "a message");

    CapturedOutput output;
    // A child's output counts as much as the process's own.
    ASSERT_EQ(std::system(("printf '%s' '" + planted + "' >&2").c_str()), 0);
    const std::string printed = output.Stop();
    EXPECT_NONFATAL_FAILURE(LeakCheck(kPassword).Text("the printed output", printed),
                            "the printed output");
  }
}

TEST(LeakCheck, IsQuietWhereThePasswordIsAbsent) {
  TempDir dir;
  MakeFile(dir / "Ferrovane.xml", "<ConnData Password=\"protected:AbCd\"/>");
  ScriptedModal modal;
  modal.ShowMessage("Error 3a when creating script");
  LeakCheck(kPassword).Folder(dir.path()).Messages(modal).Text("a text", "s3cret");
}

}  // namespace
}  // namespace ferrovane::test
