#pragma once
// Facts about the running program file.

#include <string>

namespace ferrovane::platform {

// Full path of the running program file.
std::string ProgramFilePath();

// The title of the program's message boxes: the program file's name up to its first dot, every
// letter after the first in lower case ("Ferrovane" for FERROVANE.EXE).
std::string MessageBoxTitle(const std::string& programFilePath);

// The default settings file: the program file's path with its extension replaced by ".xml".
std::string DefaultSettingsFile(const std::string& programFilePath);

}  // namespace ferrovane::platform
