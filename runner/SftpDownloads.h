#pragma once
// A run of files downloaded with several in flight (SftpPipeline.h): each file is looked up,
// opened and read while the ones before it are still on their way, and written here under the
// part-file rule, put in place in the run's order.

#include <libssh/sftp.h>

#include <functional>
#include <string>
#include <vector>

#include "runner/Backend.h"
#include "runner/TransferPace.h"

namespace ferrovane::runner {

// `buffer` is the backend's transfer buffer; `sessionReason` words why the session failed.
void DownloadInFlight(sftp_session sftp, const std::vector<FileDownload>& files,
                      const FileOutcomes& outcomes, std::vector<char>& buffer,
                      const TransferPace& pace, std::function<std::string()> sessionReason);

}  // namespace ferrovane::runner
