#pragma once
// The buttons of the two-answer question, toolkit-free: which standard buttons the dialog makes,
// in which order, the result each gives, which one Enter and Escape press, and which caption each
// carries. Both window layers build their dialog from this list.

#include <string>
#include <vector>

namespace ferrovane {

enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

// The standard buttons in the order in which the dialog creates them.
enum class MsgDlgBtn { Yes, No, OK, Cancel, Abort, Retry, Ignore, NoToAll, YesToAll, Help, Close };

// What the dialog gives when it is closed by its close box.
inline constexpr int kChoiceCancelResult = 2;

struct ChoiceButton {
  MsgDlgBtn kind;
  int result;           // the modal result: 6 Yes, 7 No, 1 OK, 2 Cancel, ...
  std::string caption;  // the caller's caption, or the standard one ("&Yes") without one
  bool isDefault;       // Enter presses it
  bool isCancel;        // Escape presses it
};

// The buttons of `buttons` in the standard order; caption i goes to the i-th of them, those after
// the last caption keep their standard caption, and extra captions are not used.
std::vector<ChoiceButton> ChoiceButtons(const std::vector<MsgDlgBtn>& buttons,
                                        const std::vector<std::string>& captions);

// The window title of a dialog kind ("Confirm" for a confirmation); empty for a custom one.
const char* ChoiceDialogTitle(MsgDlgType type);

}  // namespace ferrovane
