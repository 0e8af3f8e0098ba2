#pragma once
// Runs a check as another account: root ignores file permissions and owns nothing of another
// user's, so tests of who may read, write or remove what run in a child process switched to an
// unprivileged account. Two accounts stand for two local users: the one whose files are at stake
// and another one who plants or changes things in a shared place.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace ferrovane::test {

inline constexpr uid_t kUser = 65534;   // "nobody"
inline constexpr uid_t kOther = 65533;  // a second account; setuid needs no entry in passwd

// Runs `check` in a child process switched to user and group `uid` with no supplementary groups.
// Gives what `check` reports (empty when all held), or no value when the switch is impossible
// (not root). An exception in the check is reported as its text.
std::optional<std::string> AsAccount(uid_t uid, const std::function<std::string()>& check);

}  // namespace ferrovane::test
