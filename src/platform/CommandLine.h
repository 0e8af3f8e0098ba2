#pragma once
// Windows command-line rules, used on every platform: the runner's command line is written as
// one parameter string (the form WinSCP takes) and split back into arguments the way Windows'
// CommandLineToArgvW / the C runtime do.

#include <string>
#include <string_view>
#include <vector>

namespace ferrovane::platform {

// Splits a parameter string into arguments: blanks and tabs separate, double quotes group,
// 2n backslashes before a quote give n backslashes and a grouping quote, 2n+1 give n and a
// literal quote; a doubled quote inside quotes is a literal quote.
std::vector<std::string> SplitWindowsCommandLine(std::string_view line);

// Quotes an argument so that SplitWindowsCommandLine gives it back unchanged. An argument without
// blanks, tabs or quotes is returned as it stands.
std::string QuoteWindowsArgument(std::string_view argument);

}  // namespace ferrovane::platform
