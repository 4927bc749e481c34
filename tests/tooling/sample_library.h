// Builds a tool library's files from a readable description (sample_full_library.txt shows
// the form): the shape files and the default-tool file, as bytes by file extension.
#pragma once

#include <map>
#include <string>

namespace tarnivex::test {

// Extension ("A", "dft") -> the file's bytes. Throws std::runtime_error on a line it cannot
// read, naming the line.
std::map<std::string, std::string> BuildToolLibrary(const std::string& description);

// The description of the sample's "Full Library" of a machine of the sample (PUNCH1, COMBI1).
std::string SampleFullLibraryDescription(const std::string& machine = "PUNCH1");

}  // namespace tarnivex::test
