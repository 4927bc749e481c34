// A readable dump of a drawing file for golden files: one record a line, its code and name, then
// every field that is not zero. Floats are printed with 9 significant digits, which tells every
// Single apart; a hash of the file's bytes closes the rest.
#pragma once

#include <cstdint>
#include <string>

#include "drawing/entity.h"

namespace tarnivex::test {

// "n: code 'name' field=value ...", with a line end.
std::string DumpRecord(std::int32_t number, const DrawingEntity& entity);
// Every record on the file, the ones past RecordCount included, then its size and hash.
std::string DumpFile(const std::string& path);
// The first line where two dumps part, or "none".
std::string FirstDifference(const std::string& expected, const std::string& actual);

}  // namespace tarnivex::test
