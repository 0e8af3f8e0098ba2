#pragma once
// The one way commands talk to the user modally. Qt-free, so that command logic below the window
// layer can tell outcomes and ask questions; the window layer shows real dialogs, tests pass a
// scripted implementation that records every message and answers from a list.

#include <optional>
#include <string>
#include <vector>

namespace ferrovane {

// Results of a two-answer question, as the standard dialog returns them.
inline constexpr int kChoiceFirst = 6;   // the first caption (the dialog's Yes button)
inline constexpr int kChoiceSecond = 7;  // the second caption (the No button)
inline constexpr int kChoiceClosed = 2;  // closed by the window's close box

// One entry of a file dialog's type list: "any files" with the mask "*.*".
struct FileDialogType {
  std::string name;
  std::string mask;
  bool operator==(const FileDialogType&) const = default;
};

struct FileDialogRequest {
  std::string title;                  // empty: the dialog's own title
  bool pickFolders = false;           // folder mode instead of file mode
  bool multiSelect = false;           // several items may be chosen
  bool pathMustExist = false;         // only existing paths
  bool noReadOnlyReturn = false;      // no read-only item
  std::vector<FileDialogType> types;  // empty: all files
  std::string startFolder;            // empty: the dialog's own choice
  std::string fileName;               // the name box's text
};

class Modal {
 public:
  virtual ~Modal() = default;

  // Plain message box with one OK button; returns when the user has confirmed it.
  virtual void ShowMessage(const std::string& text) = 0;

  // Question with two buttons carrying the caller's captions (see kChoice*).
  virtual int AskChoice(const std::string& message, const std::vector<std::string>& captions) = 0;

  // Folder browser; no value when the user cancelled.
  virtual std::optional<std::string> PickFolder(const std::string& title,
                                                const std::string& startFolder) = 0;

  // File dialog in file or folder mode: the chosen full paths in the dialog's order; empty when
  // the user cancelled.
  virtual std::vector<std::string> PickPaths(const FileDialogRequest& request) = 0;

  // Application-wide busy cursor; calls nest.
  virtual void BeginBusy() = 0;
  virtual void EndBusy() = 0;
};

// Shows the busy cursor for a scope, so that every way out restores the normal one.
class BusyCursor {
 public:
  explicit BusyCursor(Modal& modal) : modal_(modal) { modal_.BeginBusy(); }
  ~BusyCursor() { modal_.EndBusy(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  Modal& modal_;
};

}  // namespace ferrovane
