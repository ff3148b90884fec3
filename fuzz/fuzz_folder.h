// A fuzzer's own temporary folder, made once per process and removed at its
// normal end (a crash leaves it, with the files that showed the crash).
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

inline const std::filesystem::path& FUZZ_FOLDER(const char* name) {
  static const std::filesystem::path dir = [name] {
    std::string d = (std::filesystem::temp_directory_path() / name).string() + ".XXXXXX";
    if (mkdtemp(d.data()) == nullptr) std::abort();
    return std::filesystem::path(d);
  }();
  static const bool removed_at_exit = [] {
    return std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }) == 0;
  }();
  (void)removed_at_exit;
  return dir;
}
