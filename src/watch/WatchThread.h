#pragma once
// The program-wide watch: at most one reachable at a time, started by a transfer and stopped when
// its run has ended. Everything here belongs to the main thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "watch/MainThreadHandover.h"
#include "watch/TWFS.h"

namespace ferrovane {

// The latest watch, or none. A watch whose thread ended by itself (its folder could not be watched)
// stays a live object until StartWatch or StopWatch releases it, so this never dangles.
extern TWFS* WatchThread;

// The hand-over every watch of StartWatch uses; the window layer serves it from its event loop.
PumpHandover& WatchHandover();

// Starts a watch and makes it WatchThread. A watch still running stays running, unreachable,
// until StopAllWatches.
void StartWatch(const std::string& folder, std::uint32_t filter, bool subtree,
                TWatchFileSystemCallBack callback);

// Wakes and terminates WatchThread and clears it; does not wait for the thread. A walk already
// handed over still reports the first record of its buffer. Without a watch it does nothing.
void StopWatch();

// Stops and joins every watch still alive, also unreachable ones, giving up their waiting
// hand-overs: for the main window's close, so that no watch thread outlives it. Call it from the
// event loop, not from inside a callback: a watch whose walk is running cannot be joined there.
void StopAllWatches();

// Watches whose thread has not ended yet.
std::size_t RunningWatchCount();

}  // namespace ferrovane
