#pragma once
// A run of files uploaded with several in flight (SftpPipeline.h): each file's target is checked
// and its part file opened while the ones before it are still being written; each is renamed
// over its real name in the run's order.

#include <libssh/sftp.h>

#include <functional>
#include <string>
#include <vector>

#include "runner/Backend.h"
#include "runner/TransferPace.h"

namespace ferrovane::runner {

// Whether a run can go this way: the server must rename over a file in one request, and every
// file must have a part name of its own (TransferFiles.h), which may be removed when taken.
bool CanUploadInFlight(sftp_session sftp, const std::vector<FileUpload>& files);

// `buffer` is the backend's transfer buffer; `sessionReason` words why the session failed.
void UploadInFlight(sftp_session sftp, const std::vector<FileUpload>& files,
                    const FileOutcomes& outcomes, std::vector<char>& buffer,
                    const TransferPace& pace, std::function<std::string()> sessionReason);

}  // namespace ferrovane::runner
