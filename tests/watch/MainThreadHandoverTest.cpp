/*
 * Exercises the hand-over of a job from a worker thread to the thread that pumps. Each test first
 * waits until the worker's job is queued, then pumps it or requests a stop, and joins the worker
 * before reading what it wrote. The wake-up handle is probed along the way, since an event loop
 * would rely on it.
 */
#include "watch/MainThreadHandover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#endif

namespace ferrovane {
namespace {

using namespace std::chrono_literals;

// Whether an event loop watching the wake-up handle would be woken now.
bool WakeHandleRaised(const PumpHandover& handover) {
#ifdef _WIN32
  // A zero timeout makes this a probe that does not block; 0 is the result for a signalled handle.
  return WaitForSingleObject(reinterpret_cast<HANDLE>(handover.WakeHandle()), 0) == 0;
#else
  pollfd pfd{static_cast<int>(handover.WakeHandle()), POLLIN, 0};
  return poll(&pfd, 1, 0) == 1;
#endif
}

TEST(MainThreadHandoverTest, JobRunsOnThePumpingThreadWhileTheWorkerWaits) {
  PumpHandover handover;
  EXPECT_FALSE(WakeHandleRaised(handover));
  std::thread::id ranOn;
  std::atomic<bool> returned{false};
  bool accepted = false;
  std::thread worker([&] {
    accepted =
        handover.RunOnMainThread([&] { ranOn = std::this_thread::get_id(); }, std::stop_token{});
    returned = true;
  });
  ASSERT_TRUE(handover.WaitForJob(5s));
  EXPECT_TRUE(WakeHandleRaised(handover));
  // Gives a worker that wrongly returns early the time to set its flag; without the pause the next
  // check could pass by luck.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(returned) << "the worker must wait until its job has run";
  EXPECT_EQ(handover.Pump(), 1u);
  worker.join();
  EXPECT_TRUE(accepted);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_FALSE(WakeHandleRaised(handover));
}

TEST(MainThreadHandoverTest, StopBeforeTheJobWasTakenUpReleasesTheWorkerWithoutRunningIt) {
  PumpHandover handover;
  std::stop_source stop;
  bool ran = false;
  bool accepted = true;
  std::thread worker(
      [&] { accepted = handover.RunOnMainThread([&] { ran = true; }, stop.get_token()); });
  // The job must be queued before the stop is requested, or the worker would take the path tested
  // at the end, where nothing is queued.
  ASSERT_TRUE(handover.WaitForJob(5s));
  stop.request_stop();
  worker.join();
  EXPECT_FALSE(accepted);
  EXPECT_EQ(handover.Pump(), 0u);
  EXPECT_FALSE(ran);
  // A stop requested before the hand-over does not queue the job at all.
  EXPECT_FALSE(handover.RunOnMainThread([&] { ran = true; }, stop.get_token()));
  EXPECT_FALSE(handover.WaitForJob(0ms));
}

TEST(MainThreadHandoverTest, FailingJobStillReleasesItsWorker) {
  PumpHandover handover;
  bool accepted = false;
  std::thread worker([&] {
    accepted =
        handover.RunOnMainThread([] { throw std::runtime_error("job failed"); }, std::stop_token{});
  });
  ASSERT_TRUE(handover.WaitForJob(5s));
  // The job's exception comes out of Pump on the pumping thread. The worker must be released all
  // the same, or the join below would hang.
  EXPECT_THROW(handover.Pump(), std::runtime_error);
  worker.join();
  // Accepted means that the job was taken up, not that it succeeded.
  EXPECT_TRUE(accepted);
}

}  // namespace
}  // namespace ferrovane
