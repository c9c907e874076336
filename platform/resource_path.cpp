#include "platform/resource_path.h"

#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace platform::ui {
namespace {

std::mutex g_searchMutex;
std::vector<std::string> g_searchDirs;

// Something else of that name (a FIFO, a folder) is passed over for a file
// further on.
bool IsFile(const std::filesystem::path& p) {
  std::error_code error;
  return std::filesystem::is_regular_file(p, error);
}

}  // namespace

void AddResourceSearchDirectory(const std::string& dir) {
  std::lock_guard lock(g_searchMutex);
  g_searchDirs.push_back(dir);
}

std::string FindResourceFile(std::string_view file) {
  namespace fs = std::filesystem;
  fs::path p{std::string(file)};
  if (p.has_parent_path() || IsFile(p)) return p.string();
  std::lock_guard lock(g_searchMutex);
  for (const auto& dir : g_searchDirs) {
    fs::path candidate = fs::path(dir) / p;
    if (IsFile(candidate)) return candidate.string();
  }
  return p.string();
}

}  // namespace platform::ui
