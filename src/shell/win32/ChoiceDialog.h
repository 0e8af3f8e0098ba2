#pragma once
// The two-answer question in Win32: a small dialog built in memory whose buttons are the
// standard ones in the standard order with the caller's captions. Return presses the default
// button, Escape the cancel button, and the close box gives 2.

#include <windows.h>

#include <string>
#include <vector>

#include "shell/ChoiceButtons.h"

namespace ferrovane::win32 {

int ShowChoiceDialog(const std::string& Msg, MsgDlgType DlgType,
                     const std::vector<MsgDlgBtn>& Buttons,
                     const std::vector<std::string>& Captions, HWND owner);

}  // namespace ferrovane::win32
