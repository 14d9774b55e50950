// Helpers of the XML tests: a scratch folder, XML fixtures turned into
// binary caches with the project's converter, and report capture.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/XmlReport.h"
#include "libs/xmllib/XmlToBml.h"

namespace xmltest {

inline std::filesystem::path ScratchDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("xmllib_" + std::to_string(getpid()) + "_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Collects the reports made while it lives.
class ReportCapture {
 public:
  ReportCapture() { m_old = XmlLib::SetReportHook(&Hook); Messages().clear(); }
  ~ReportCapture() { XmlLib::SetReportHook(m_old); }
  static std::vector<std::string>& Messages() {
    static std::vector<std::string> s;
    return s;
  }
  bool Contains(const std::string& text) const {
    for (const auto& m : Messages())
      if (m.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  static void Hook(const char*, const char* message) { Messages().push_back(message); }
  XmlLib::ReportHook m_old;
};

// Writes xml to dir/name, converts it and answers the XML path.
inline std::string MakeCache(const std::filesystem::path& dir, const std::string& name, const std::string& xml) {
  auto p = dir / name;
  WriteFile(p, xml);
  std::string why;
  if (!XmlLib::ConvertXmlFileToBml(p.c_str(), &why)) return "";
  return p.string();
}

// An opened and loaded document; closed on destruction.
class Doc {
 public:
  Doc(const std::string& path, bool wide) {
    m_doc = CKD_AbsXmlMng::Instance().Open(path.c_str(), wide);
    m_loaded = CKD_AbsXmlMng::Instance().Load(m_doc, false);
  }
  ~Doc() { CKD_AbsXmlMng::Instance().Close(m_doc); }
  Doc(const Doc&) = delete;
  Doc& operator=(const Doc&) = delete;
  bool Loaded() const { return m_loaded; }
  CKD_AbsXmlDoc* Get() const { return m_doc; }
  CKD_AbsXmlElement* Root() const { return m_doc->m_poRoot; }

 private:
  CKD_AbsXmlDoc* m_doc;
  bool m_loaded;
};

}  // namespace xmltest
