#pragma once
// Reading the outcome of a run from the runner's XML log, line by line. The log's encoding is
// taken from its byte-order mark, else UTF-8 when the bytes are valid UTF-8. Only a regular file
// of the user's own is read, never through a link (platform/OwnFiles.h).

#include <string>

#include "modal/Modal.h"

namespace ferrovane {

// What the user is told when no listing came back.
inline constexpr const char* kNoConnection = "Error: Connection not established.";

// The remote folder of the log's last destination line, without its leading "/" (/site/img gives
// site/img), with the log's character references undone. The root gives empty text; when the
// log holds no destination line the result is empty and "Error: Connection not established." is
// shown. Throws std::runtime_error naming the file when it cannot be read.
std::string ReadCurrentRemoteFolder(const std::string& path, Modal& modal);

// True when the log holds a successful result and neither a failed result nor a failure element,
// so that a run in which any command failed is never told as a success. Case-sensitive. Throws
// std::runtime_error naming the file when it cannot be read.
bool LogReportsSuccess(const std::string& path);

}  // namespace ferrovane
