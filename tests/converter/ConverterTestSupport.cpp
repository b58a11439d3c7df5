#include "ConverterTestSupport.h"

#include <fstream>

void MakeFile(const std::filesystem::path& path, std::uintmax_t size) {
  std::filesystem::create_directories(path.parent_path());
  { std::ofstream file(path, std::ios::binary); }
  std::filesystem::resize_file(path, size);
}
