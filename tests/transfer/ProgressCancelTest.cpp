// The progress area while a transfer waits, and Cancel: the runner is held back by its test pause
// so the run can be watched and ended part-way.
#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <csignal>

#include "RunnerProcess.h"
#include "TransferFixture.h"
#include "shell/qt/RunProgressArea.h"
#include "transfer/TransferTexts.h"

namespace ferrovane::test {
namespace {

using namespace transfer;
using Clock = std::chrono::steady_clock;

struct Sample {
  bool visible;
  QString figures;
  QString elapsed;
};

// The number a figures text starts with ("3 files, ..."); -1 for any other text.
int FilesOf(const QString& figures) {
  bool ok = false;
  const int files = figures.section(' ', 0, 0).toInt(&ok);
  return ok ? files : -1;
}

class ProgressCancel : public TransferFixture {
 protected:
  void SetUp() override {
    TransferFixture::SetUp();
    if (IsSkipped()) return;
    fs::create_directories(Remote("site/batch"));
    for (int i = 1; i <= 6; ++i) {
      WriteFile(Remote("site/batch/f" + std::to_string(i)), std::string(1500, 'x'));
    }
    WriteFile(Remote("site/big.bin"), std::string(2 << 20, 'n'));
    fs::create_directories(Local("dl/site"));
    WriteFile(Local("dl/site/big.bin"), "the earlier file");
  }

  // Runs `command` while sampling the progress area every 50 ms; `during` is called with each
  // sample's time since the start.
  std::vector<Sample> RunSampled(const std::function<void()>& command,
                                 const std::function<void(Clock::duration)>& during = {}) {
    std::vector<Sample> samples;
    const auto start = Clock::now();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      const RunProgressArea* area = form_->RunProgress1;
      samples.push_back({area->isVisibleTo(form_.get()), area->FiguresText(), area->ElapsedText()});
      if (during) during(Clock::now() - start);
    });
    timer.start(50);
    command();
    return samples;
  }

  // The next download of big.bin, with the runner no longer held back, starts afresh and
  // completes.
  void ExpectTheNextDownloadCompletes() {
    site_->SetTestTransferPause(0);
    modal_.messages.clear();
    modal_.paths.push_back({Local("dl").string()});
    form_->Download1->trigger();
    EXPECT_EQ(modal_.messages, (std::vector<std::string>{kDownloadChooseFolder, kDownloadSuccess}));
    EXPECT_EQ(fs::file_size(Local("dl/site/big.bin")), 2u << 20);
  }

  std::vector<std::string> PartFiles() const {
    std::vector<std::string> parts;
    for (const auto& entry : fs::recursive_directory_iterator(Local())) {
      if (entry.path().extension() == ".filepart") parts.push_back(entry.path().string());
    }
    return parts;
  }
};

TEST_F(ProgressCancel, FiguresGrowWhileTheRunWaitsAndTheAreaHidesAfterwards) {
  Open();
  EXPECT_FALSE(form_->RunProgress1->isVisibleTo(form_.get())) << "no run waits";
  site_->SetTestTransferPause(250);
  Select({"batch"});
  modal_.paths.push_back({Local("dl").string()});
  const auto samples = RunSampled([&] { form_->Download1->trigger(); });

  EXPECT_EQ(modal_.messages, (std::vector<std::string>{kDownloadChooseFolder, kDownloadSuccess}));
  ASSERT_FALSE(samples.empty());
  std::vector<int> counts;
  for (const Sample& s : samples) {
    if (!s.visible) continue;
    const int files = FilesOf(s.figures);
    ASSERT_GE(files, 0) << s.figures.toStdString();
    if (counts.empty() || counts.back() != files) counts.push_back(files);
  }
  // Seen while waiting: at least three different counts, never going down, never past the six.
  ASSERT_GE(counts.size(), 3u);
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  EXPECT_LE(counts.back(), 6);
  EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](const Sample& s) {
    return s.visible && s.figures.contains("kB");
  })) << "bytes are shown with the files";
  EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](const Sample& s) {
    return s.visible && s.elapsed == "0:01";
  })) << "the elapsed time moves on while the run waits";
  EXPECT_FALSE(form_->RunProgress1->isVisibleTo(form_.get()));
  EXPECT_EQ(Tree(Local("dl/site/batch")).size(), 6u);
}

TEST_F(ProgressCancel, CancelEndsTheRunWithTheFailureMessageAndKeepsTheEarlierFile) {
  Open();
  site_->SetTestTransferPause(100);  // 32 chunks of big.bin: over 3 s
  Select({"big.bin"});
  modal_.paths.push_back({Local("dl").string()});
  Clock::time_point cancelledAt{};
  Clock::time_point toldAt{};
  QString afterClick;
  modal_.onMessage = [&](const std::string& text) {
    if (text == kDownloadFailure) toldAt = Clock::now();
  };
  const auto samples = RunSampled(
      [&] { form_->Download1->trigger(); },
      [&](Clock::duration since) {
        if (cancelledAt == Clock::time_point{} && since > std::chrono::milliseconds(700)) {
          cancelledAt = Clock::now();
          form_->RunProgress1->CancelButton()->click();
          afterClick = form_->RunProgress1->FiguresText();
        }
      });

  ASSERT_NE(cancelledAt, Clock::time_point{}) << "the run ended before it could be cancelled";
  EXPECT_EQ(modal_.messages, (std::vector<std::string>{kDownloadChooseFolder, kDownloadFailure}));
  ASSERT_NE(toldAt, Clock::time_point{});
  EXPECT_LT(toldAt - cancelledAt, std::chrono::seconds(3));
  EXPECT_EQ(ReadFile(Local("dl/site/big.bin")), "the earlier file");
  EXPECT_TRUE(PartFiles().empty()) << PartFiles().front();
  EXPECT_EQ(afterClick, "Cancelling...");
  EXPECT_TRUE(
      std::all_of(samples.begin(), samples.end(), [](const Sample& s) { return s.visible; }));
  EXPECT_FALSE(form_->RunProgress1->isVisibleTo(form_.get()));
  EXPECT_EQ(Panel(1), kConnectionTerminated);

  ExpectTheNextDownloadCompletes();
}

// A runner killed outright cannot tidy up: its part file stays, but the earlier file of that name
// is untouched, the download is told as failed, and the next download replaces the part file.
TEST_F(ProgressCancel, ARunnerKilledMidTransferKeepsTheEarlierFileAndTheNextRunCompletes) {
  Open();
  site_->SetTestTransferPause(100);
  Select({"big.bin"});
  modal_.paths.push_back({Local("dl").string()});
  bool killed = false;
  RunSampled([&] { form_->Download1->trigger(); },
             [&](Clock::duration since) {
               if (!killed && since > std::chrono::milliseconds(700)) {
                 killed = SignalChildRunners(SIGKILL);
               }
             });

  ASSERT_TRUE(killed) << "the run ended before the runner could be killed";
  EXPECT_EQ(modal_.messages, (std::vector<std::string>{kDownloadChooseFolder, kDownloadFailure}));
  EXPECT_EQ(ReadFile(Local("dl/site/big.bin")), "the earlier file");
  EXPECT_EQ(Panel(1), kConnectionTerminated);

  ExpectTheNextDownloadCompletes();
  EXPECT_TRUE(PartFiles().empty()) << PartFiles().front();
}

}  // namespace
}  // namespace ferrovane::test
