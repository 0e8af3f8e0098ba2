#pragma once
// Copies files and whole folder trees between the served side and this machine, one log element
// per file. Shared by get, put and synchronize, which differ only in which files they copy.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "runner/Backend.h"
#include "runner/LocalFiles.h"
#include "runner/XmlLog.h"

namespace ferrovane::runner {

enum class CopyRule {
  All,        // every file, replacing what is there
  NewerOnly,  // files missing on the target side, or newer on the source side
};

class TreeCopy {
 public:
  TreeCopy(Backend& backend, XmlLog& log) : backend_(backend), log_(log) {}

  // A remote file onto a local file name, or a remote folder onto a local folder, which is
  // created when missing and merged into when it exists.
  void Download(const std::string& remote, const std::filesystem::path& local, CopyRule rule);
  // The same the other way; each folder created on the server is logged.
  void Upload(const std::filesystem::path& local, const std::string& remote, CopyRule rule);

 private:
  void DownloadFolder(const std::string& remote, const RemoteEntry& folder,
                      const std::filesystem::path& local, CopyRule rule);
  // Adds a file to the run of files that go together, unless the rule leaves it where it is.
  // A file that fails its check is logged, after the files before it have gone.
  void AddDownload(std::vector<FileDownload>& run, const std::string& remote,
                   const RemoteEntry& file, const std::filesystem::path& local, CopyRule rule);
  // Moves a run of files, each logged as it ends, and empties it.
  void DownloadRun(std::vector<FileDownload>& run);
  void UploadFolder(const std::filesystem::path& local, const LocalEntry& folder,
                    const std::string& remote, CopyRule rule);
  void AddUpload(std::vector<FileUpload>& run, const std::filesystem::path& local,
                 const LocalEntry& file, const std::string& remote, CopyRule rule);
  void UploadRun(std::vector<FileUpload>& run);
  void MakeRemoteFolder(const std::string& remote);
  // A folder already on the walk's way down means a link leads back up: stop rather than loop.
  // False for a folder that the walk has copied already by another way (links): each real
  // folder is copied once, or a tree of links copies exponentially many files.
  bool Enter(const std::string& identity, const std::string& shownPath);

  Backend& backend_;
  XmlLog& log_;
  std::vector<std::string> ancestors_;
  std::set<std::string> visited_;  // of one Download or Upload
};

}  // namespace ferrovane::runner
