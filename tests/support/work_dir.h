// A fresh working directory for one test: the program keeps its panel state,
// COM port mapping and files there. It is entered on construction and
// removed, with everything in it, when the test is done.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

class WorkDir {
 public:
  WorkDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("ostrell-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~WorkDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Adds "COM<n>=<device>" to the COM port mapping file.
  void Map(int port, const std::string& device) const {
    std::ofstream(path_ / "ostrell_comports.txt", std::ios::app)
        << "COM" << port << "=" << device << "\n";
  }

 private:
  std::filesystem::path path_, old_;
};

}  // namespace testsupport
