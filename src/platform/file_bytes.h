// Reading a whole small file into a buffer that the caller keeps: a pass that reads many small
// files (a multipart drawing's parts, once per call) allocates nothing after the first.
#pragma once

#include <string>

#include "platform/status.h"

namespace tarnivex {

// Replaces `bytes` with the content of the regular file at `path`, a path as the system spells
// it (not looked up by letter case); a read that comes back short is taken as the file's end.
// On failure `bytes` is emptied.
Status ReadFileInto(const std::string& path, std::string& bytes);

}  // namespace tarnivex
