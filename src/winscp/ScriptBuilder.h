#pragma once
// Writes the runner's script files: one connection, one job, then close. Each builder writes one
// complete script to ScriptFolder + scname and tells whether the file is there afterwards; on a
// failure it shows the kind's error message (followed by the script's path) and returns false.
//
// Values from outside never change what a line does: a path value holding a double quote, a line
// break or a %NAME% pattern that the runner would expand is refused with the builder's message;
// a "cd" folder with a blank is quoted; user name and password are percent-encoded in the URL.
// The runner reads the last part of every get/put source as a file mask, so that part is written
// with "[", "*" and "?" escaped; targets and synchronize lines are written as given.
// Remote names become local paths in downloads: each part of them must be a plain local name
// (see winscp/LocalName.h), else the download is refused as each builder tells.
// Scripts are UTF-8 without byte-order mark (what the runner reads), every line ended by CR LF,
// and readable by their owner only, since they carry the password.

#include <string>
#include <string_view>
#include <vector>

#include "modal/Modal.h"
#include "platform/Wipe.h"

namespace ferrovane {

// What every script needs: the connection data and the folder the script goes to. The password
// is wiped when the settings go.
struct ScriptSettings {
  ~ScriptSettings() { platform::WipeString(pw); }

  std::string usrname;
  std::string pw;
  std::string host;
  std::string port;
  std::string hostkey;
  std::string ScriptFolder;  // ends with the native separator; the script name follows directly
};

// `proc` "read": lists `target`. "get": downloads `target` + `FileName` to `LocalFolder` +
// `FileName`; a `FileName` that is no plain local name fails the call. "synchronize": `FileName`
// "local" brings the remote folder `target` up to date from `LocalFolder`, "remote" the other way.
bool CreateAndSaveScript(const ScriptSettings& settings, Modal& modal,
                         const std::string& LocalFolder, const std::string& FileName,
                         const std::string& target, const std::string& proc,
                         const std::string& scname);

// `proc` "put": uploads the local files of `FileList` into the remote folder `target`. "get":
// downloads the remote files of `FileList` (all in one remote folder) into that folder's path
// rebuilt below `LocalFolder`, creating it first. An entry with a part that is no plain local name
// is reported and left out; the first one left decides the folder.
bool CreateScriptMultipleFiles(const ScriptSettings& settings, Modal& modal,
                               const std::string& LocalFolder, const std::string& target,
                               const std::string& proc, const std::string& scname,
                               const std::vector<std::string>& FileList);

// `proc` "put": uploads the local folders of `FolderList` into `RemFldr` + "/". "get": downloads
// each remote folder of `FolderList` to its path rebuilt below `LocalFolder`; a folder that exists
// there already, has a part that is no plain local name, or cannot be created, is reported and
// left out.
bool CreateScriptMultipleFolders(const ScriptSettings& settings, Modal& modal,
                                 const std::string& LocalFolder, const std::string& RemFldr,
                                 const std::string& proc, const std::string& scname,
                                 const std::vector<std::string>& FolderList);

// Why a path value cannot go into a script line (a double quote, a line break, a NUL, invalid
// UTF-8, or a %NAME% pattern the runner would replace), or nullptr when it can.
const char* ScriptValueRefusal(std::string_view value);

// Every "/" replaced by "\"; nothing else changes.
std::string SlashToBackslash(std::string_view path);

}  // namespace ferrovane
