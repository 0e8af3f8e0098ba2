#pragma once
// The small programs of tests/support/helpers/, which tests start as child processes.

#include <string>

namespace ferrovane::test {

// Full path of fv-NAME: from FERROVANE_TEST_HELPERS (set by ctest), else the build's own folder,
// so that a test program also runs when started by hand.
std::string HelperProgram(const std::string& name);

}  // namespace ferrovane::test
