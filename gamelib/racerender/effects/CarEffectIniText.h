// CarEffectIniText: the ini text the car-effect description writers make,
// one "key = value" line per field under the record's section.
#pragma once

#include <cstdio>
#include <string>

namespace RaceRenderIni {

class CarEffectIniText {
 public:
  explicit CarEffectIniText(const char* section) { m_s = std::string("[") + section + "]\n"; }
  void Text(const char* key, const char* value) { Line(key, value); }
  void Bool(const char* key, bool v) { Line(key, v ? "true" : "false"); }
  void UInt(const char* key, unsigned v) {
    char b[32];
    std::snprintf(b, sizeof b, "%u", v);
    Line(key, b);
  }
  void Floats(const char* key, const float* v, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
      char b[48];
      std::snprintf(b, sizeof b, "%s%.9g", i ? " " : "", static_cast<double>(v[i]));
      text += b;
    }
    Line(key, text.c_str());
  }
  const std::string& Get() const { return m_s; }

 private:
  void Line(const char* key, const char* value) { m_s += std::string(key) + " = " + value + "\n"; }
  std::string m_s;
};

}  // namespace RaceRenderIni
