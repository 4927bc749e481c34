// Whether a drawing file is whole, for the steps that copy one in as good (an import, a shape
// copied into a library): the same checks as the drawing reader's, before any byte is copied.
#pragma once

#include <string>

#include "platform/status.h"

namespace tarnivex {

// Fails, naming the file and the record, for a drawing that cannot be read, is no whole number
// of records, whose header counts fewer records than itself or more than the file holds, whose
// records hold junk (a negative entity code, a value that is no number or none a drawing holds),
// or that holds its header again past its last record (the file written over more than once).
Status DrawingFault(const std::string& path);

}  // namespace tarnivex
