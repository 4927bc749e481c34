// A readable dump of drawing records for table tests and golden dumps: one record a line, its
// code and name, then every field that is not zero, Singles with four decimals.
//
//   1: 120 'Line Profile' tags=3,4 pt1=0.0000,0.0000 pt3=10.0000,0.0000 par1=10.0000 c8=1
//      side=1 inside=-1 tool=A/0.000/0.000 in=1,5.0000,90.0000 out=.. end=2:1.5000
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/entity.h"

namespace tarnivex::test {

// "n: code 'name' field=value ...", without a line end.
std::string ListRecord(std::int32_t number, const DrawingEntity& e);
// Every record, numbered from 1, one a line.
std::vector<std::string> ListRecords(const std::vector<DrawingEntity>& records);
// The records of a drawing file without header, from record 1 to its last.
std::vector<std::string> ListFile(const std::string& path);

}  // namespace tarnivex::test
