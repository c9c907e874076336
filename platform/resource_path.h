// Where a resource file named without a directory is found: the working
// directory first, then the directories added here in order (next to the
// executable, the installed data directory). Safe on any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform::ui {

void AddResourceSearchDirectory(const std::string& dir);
// The path to open: the name as given when it has a directory part or is a
// file, else the first search directory that holds it as a file, else the
// name.
std::string FindResourceFile(std::string_view file);

}  // namespace platform::ui
