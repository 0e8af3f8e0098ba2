#include "TransferFixture.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>

#include "WindowLeaks.h"
#include "watch/WatchThread.h"

namespace ferrovane::test {

void TransferFixture::SetUp() {
  if (!RunnerSite::RunnerProgram()) {
    GTEST_SKIP() << "FERROVANE_RUNNER is not set: ferrovane-runner is not built";
  }
  output_ = std::make_unique<CapturedOutput>();
  site_ = std::make_unique<RunnerSite>("/");
}

void TransferFixture::TearDown() {
  if (!form_) return;
  EXPECT_EQ(modal_.busyDepth, 0) << "the busy cursor was left on";
  EXPECT_EQ(WatchThread, nullptr) << "a watch was left running";
  LeakCheck check(password_);
  WindowTexts(check, *form_).Messages(modal_);
  form_.reset();  // closing saves the settings
  check.Folder(site_->folder()).Folder(local_.path());
  check.Text("the printed output", output_->Stop());
}

void TransferFixture::Open(bool list, const std::string& password, const std::string& runner) {
  password_ = password;
  site_->WriteSettings("site", password, runner);
  TForm1::Environment environment;
  environment.settingsFile = site_->settingsFile();
  environment.osVersion = [] { return platform::OsVersion{2, 10, 0}; };
  form_ = std::make_unique<TForm1>(modal_, environment);
  // Not shown: painting would start Qt's own drawing threads, which ThreadSanitizer cannot see
  // into; the commands need no visible window.
  if (list) {
    form_->commands().ShowRemoteFolder();
    ASSERT_TRUE(modal_.messages.empty()) << modal_.messages.front();
    modal_.busyEntered = 0;
  }
}

void TransferFixture::Select(const QStringList& names) {
  QItemSelectionModel* selection = form_->lv1->selectionModel();
  selection->clearSelection();
  for (const QString& name : names) {
    const int row = static_cast<int>(ListedNames().indexOf(name));
    ASSERT_GE(row, 0) << name.toStdString();
    selection->select(form_->lv1Model->index(row, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

QStringList TransferFixture::ListedNames() const {
  QStringList names;
  for (int row = 0; row < form_->lv1Model->rowCount(); ++row)
    names << form_->lv1Model->rowName(row);
  return names;
}

std::string TransferFixture::Memo() const {
  return form_->MemoText().toStdString();
}

std::string TransferFixture::Panel(int panel) const {
  return form_->StatusPanelText(panel).toStdString();
}

void TransferFixture::ServeUntil(const std::function<bool()>& done) {
  // A wait that runs out is told by the caller's own check of what it waited for.
  (void)QTest::qWaitFor(done, 5000);
}

}  // namespace ferrovane::test
