// Action-map files for the input tests: small XML texts written into a
// scratch folder the fixture owns, read back through the engine's file
// functions (the fixture installs a plain file system as the current one).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "orv/FileSystemPC.h"

namespace rt_test {

class ScratchMapFiles {
 public:
  ScratchMapFiles() {
    char pattern[] = "/tmp/orv_input_XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    m_dir = dir ? dir : "";
    m_previous = ORV::GetCurrentFileSystem();
    m_fs.Initialize();
  }
  ~ScratchMapFiles() {
    for (const std::string& path : m_files) ::unlink(path.c_str());
    if (!m_dir.empty()) ::rmdir(m_dir.c_str());
    m_fs.Destroy();
    ORV::SetCurrentFileSystem(m_previous);
  }

  // Writes text as the file name; answers its path.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = m_dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    m_files.push_back(path);
    return path;
  }

 private:
  std::string m_dir;
  std::vector<std::string> m_files;
  ORV::CFileSystem m_fs;
  ORV::IFileSystem* m_previous;
};

}  // namespace rt_test
