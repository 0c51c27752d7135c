// A temporary folder holding copies of the examples that the whole-run benchmarks run on.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace bench_support {

struct ExampleFolder {
  std::filesystem::path path;
  ExampleFolder() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "zolta-bench-XXXXXX").string();
    path = mkdtemp(pattern.data());
    for (const char* name : {"sys30.txt", "matrices25.txt"}) {
      fs::copy_file(fs::path(SOURCE_DIR) / "examples" / name, path / name);
    }
  }
  ~ExampleFolder() { std::filesystem::remove_all(path); }
  ExampleFolder(const ExampleFolder&) = delete;
  ExampleFolder& operator=(const ExampleFolder&) = delete;
};

}  // namespace bench_support
