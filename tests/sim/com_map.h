// A working directory of its own whose COM port mapping file points COM
// numbers at devices (a simulator's pseudo-terminal); the previous working
// directory comes back when it goes.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/rs232.h"

namespace sim {

class ComMapDir {
 public:
  ComMapDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("ostrell-com-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ComMapDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ComMapDir(const ComMapDir&) = delete;
  ComMapDir& operator=(const ComMapDir&) = delete;

  // Adds "COM<n>=<device>" to the mapping file.
  void Map(int port, const std::string& device) const {
    std::ofstream(path_ / kComPortMapFile, std::ios::app)
        << "COM" << port << "=" << device << "\n";
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_, old_;
};

}  // namespace sim
