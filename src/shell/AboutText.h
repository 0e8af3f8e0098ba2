#pragma once
// The about window's description, the same in every window layer: four lines ended by CR LF.

namespace ferrovane {

inline constexpr const char* kAboutText =
    "Ferrovane is a demonstration application for WinSCP.\r\n"
    "It lists a folder of one SFTP server and moves files\r\n"
    "between it and this computer, through WinSCP scripts.\r\n"
    "Connection data and paths: Tools -> Settings.";

}  // namespace ferrovane
