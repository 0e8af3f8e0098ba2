#pragma once
// Memory copies at full speed on AMD Zen. The C library of Debian 12 (glibc 2.36) copies blocks
// from 2 KiB up to the L2 cache's size with `rep movsb`, which these cores run about twenty times
// slower when the destination lies up to 63 bytes past the source modulo 4 KiB. libssh copies
// every 32 KiB packet twice between buffers of its own, and those copies land there often: on a
// 1 GiB download they took more of the runner's time than the decryption. Later versions of the
// C library no longer use `rep movsb` for these sizes on Zen; here its setting for that can only
// be given before the process starts, so the runner starts itself once more with it.

#include <optional>
#include <string>

namespace ferrovane::runner {

// The GLIBC_TUNABLES value that adds the copy setting to `current` (the variable's value, null
// when unset); nothing when the setting is there already, whoever put it there.
std::optional<std::string> TunablesWithCopySetting(const char* current);

// On an AMD processor, when the setting is not yet in place: runs this program again from the
// start with the same arguments and the setting added. Returns only where nothing was done or
// the new start failed, in which case the runner goes on as it is. Must come before anything
// else the runner does.
void RestartWithCopySetting(char** argv);

}  // namespace ferrovane::runner
