#include "HostileFixture.h"

#include <QItemSelectionModel>
#include <QTreeView>
#include <algorithm>

#include "FileTree.h"
#include "HelperProgram.h"

namespace ferrovane::test {

void HostileFixture::SetUp() {
  TransferFixture::SetUp();
  if (IsSkipped()) return;
  fs::create_directory(Local("dl"));
  env_.push_back(std::make_unique<ScopedEnv>("FV_FAKE_SCRIPTS", captured_.path().string()));
}

void HostileFixture::OpenThrough(bool realRunner, bool list) {
  if (realRunner) {
    env_.push_back(std::make_unique<ScopedEnv>("FV_FAKE_EXEC", *RunnerSite::RunnerProgram()));
  }
  Open(list, RunnerSite::kPassword, HelperProgram("fake-runner"));
}

void HostileFixture::ServeLog(const std::string& bytes) {
  static int served = 0;
  const fs::path log = logs_ / ("log" + std::to_string(++served) + ".xml");
  WriteFile(log, bytes);
  env_.push_back(std::make_unique<ScopedEnv>("FV_FAKE_LOG", log.string()));
}

std::map<std::string, std::string> HostileFixture::TreeBesideDl() const {
  std::map<std::string, std::string> tree = Tree(Local());
  std::erase_if(tree, [](const auto& entry) { return entry.first.starts_with("dl/"); });
  return tree;
}

void HostileFixture::ResetCase() {
  fs::remove_all(Local("dl"));
  fs::create_directory(Local("dl"));
  for (const auto& entry : fs::directory_iterator(captured_.path())) fs::remove_all(entry.path());
  modal_.messages.clear();
  form_->lv1->clearSelection();
}

std::vector<std::string> HostileFixture::ListedEntryNames() const {
  std::vector<std::string> names;
  for (int row = 0; row < form_->lv1Model->rowCount(); ++row) {
    names.emplace_back(form_->commands().lv1.Entry(row).name);
  }
  return names;
}

bool HostileFixture::SelectEntry(const std::string& name) {
  const std::vector<std::string> names = ListedEntryNames();
  const auto at = std::find(names.begin(), names.end(), name);
  if (at == names.end()) return false;
  form_->lv1->selectionModel()->select(
      form_->lv1Model->index(static_cast<int>(at - names.begin()), 0),
      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  return true;
}

}  // namespace ferrovane::test
