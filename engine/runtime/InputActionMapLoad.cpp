// Reading an action-map file: an XML document (the platform's reader) read
// through the engine's file functions, so the game's file system (and its
// archives) serve it.
//
//   <MAP name="game">
//     <ACTION name="accelerate" vAxis="0 0 1" fTh="0.5">
//       <BUTTON><VALUE>JOY_BUTT_RT</VALUE></BUTTON>
//       <BUTTON><VALUE>KEYB_LSHIFT</VALUE><VALUE>KEYB_UP</VALUE></BUTTON>
//     </ACTION>
//   </MAP>
//
// Tags ACTION and BUTTON compare ignoring case, VALUE exactly; button names
// ignore case. A name the button table does not know (a typing error, an
// empty VALUE) binds the NULL entry, which never reads active: the
// combination never completes instead of firing on its other buttons.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/runtime/InputActionMap.h"
#include "orv/FileSystem.h"
#include "orv/Hash.h"
#include "orv/Memory.h"
#include "pl/xml.h"

namespace ORV {

namespace {

// Far beyond any real map; a larger file is not read at all.
constexpr int64_t kMaxMapFileBytes = 1 << 20;

bool SameIgnoringCase(const char* a, const char* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

bool ReadWholeFile(const char* name, TString<char>& text) {
  if (!name) return false;
  GFile* file = fopen(name, GFILEOPENMODE_READ);
  if (!file) return false;
  const int64_t size = fsize(file);
  bool ok = size >= 0 && size <= kMaxMapFileBytes;
  if (ok) {
    text.resize(static_cast<unsigned>(size));
    ok = text.Length() == static_cast<unsigned>(size) &&
         (size == 0 || fread(&text[0], 1, static_cast<unsigned>(size), file) == static_cast<unsigned>(size));
  }
  fclose(file);
  return ok;
}

// The parser descends once per nested element: a file nested deeper than
// any map needs is refused before it is parsed, so that no file can run
// the stack out. Comments, declarations and quoted attribute values are
// skipped as the parser skips them.
constexpr int kMaxNesting = 32;

const char* SkipPast(const char* p, const char* end, const char* marker) {
  const size_t n = std::strlen(marker);
  for (; p + n <= end; ++p)
    if (std::memcmp(p, marker, n) == 0) return p + n;
  return end;
}

bool NestingWithinLimit(const char* p, const char* end) {
  int depth = 0;
  while (p < end) {
    if (*p != '<') {
      ++p;
      continue;
    }
    if (end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
      p = SkipPast(p + 4, end, "-->");
    } else if (end - p >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0) {
      p = SkipPast(p + 9, end, "]]>");
    } else if (end - p >= 2 && (p[1] == '!' || p[1] == '?')) {
      p = SkipPast(p + 2, end, ">");
    } else if (end - p >= 2 && p[1] == '/') {
      --depth;
      p = SkipPast(p + 2, end, ">");
    } else {
      // An element: to its '>', past quoted values; "/>" closes it at once.
      char quote = 0;
      char last = 0;
      for (++p; p < end; ++p) {
        if (quote) {
          if (*p == quote) quote = 0;
        } else if (*p == '"' || *p == '\'') {
          quote = *p;
        } else if (*p == '>') {
          break;
        }
        if (!quote && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') last = *p;
      }
      if (p < end) ++p;
      if (last != '/' && ++depth > kMaxNesting) return false;
    }
  }
  return true;
}

bool AddParameter(SInternalInputAction& action, const char* name, const SInputButtonParameter& value) {
  SInputButtonParameter parameter = value;
  parameter.name = name;
  return action.parameters.push_back(parameter);
}

bool ReadParameters(const pl::XmlElement& element, SInternalInputAction& action) {
  SInputButtonParameter p;
  std::memset(&p.value, 0, sizeof p.value);
  if (const char* text = element.Attribute("vAxis")) {
    GVector3 v = CInputActionMap::ReadVector(text);
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero or unreadable vector stays as it is rather than turning to NaN.
    if (length > 0.0f && std::isfinite(length)) v = GVector3(v.x / length, v.y / length, v.z / length);
    p.value.f[0] = v.x;
    p.value.f[1] = v.y;
    p.value.f[2] = v.z;
    if (!AddParameter(action, "vAxis", p)) return false;
  }
  std::memset(&p.value, 0, sizeof p.value);
  if (const char* text = element.Attribute("fTh")) {
    p.value.f[0] = std::strtof(text, nullptr);
    if (!AddParameter(action, "fTh", p)) return false;
  }
  std::memset(&p.value, 0, sizeof p.value);
  if (const char* text = element.Attribute("fThRelease")) {
    p.value.f[0] = std::strtof(text, nullptr);
    if (!AddParameter(action, "fThRelease", p)) return false;
  }
  std::memset(&p.value, 0, sizeof p.value);
  if (const char* text = element.Attribute("iNoSense")) {
    p.value.i = static_cast<int32_t>(std::strtol(text, nullptr, 10));
    if (!AddParameter(action, "iNoSense", p)) return false;
  }
  return true;
}

// False only when memory ran out.
bool ReadCombination(const pl::XmlElement& buttonElement, SInternalInputAction& action) {
  SInputButton combination;
  const SInputDataFormat* unbound = FindInputData(255, eInputData_Keyboard);
  for (const pl::XmlElement& value : buttonElement.children) {
    if (value.name != "VALUE") continue;
    const SInputDataFormat* entry = FindInputDataByName(value.Text());
    if (!combination.push_back(entry ? entry : unbound)) return false;
  }
  return combination.empty() || action.combinations.push_back(combination);
}

}  // namespace

SInternalInputActionMap* CInputActionMap::LoadActionMap(const char* file, const char* mapName, int id,
                                                        int physicalDevice, int slot) {
  TString<char> text;
  if (!ReadWholeFile(file, text)) return nullptr;
  return ParseActionMap(text, mapName, id, physicalDevice, slot);
}

// The text is parsed up to its first zero byte.
SInternalInputActionMap* CInputActionMap::ParseActionMap(const TString<char>& text, const char* mapName, int id,
                                                         int physicalDevice, int slot) {
  const size_t length = std::strlen(text.c_str());
  if (!NestingWithinLimit(text.c_str(), text.c_str() + length)) return nullptr;
  pl::XmlElement document;
  if (!pl::ParseXml(text.c_str(), length, &document)) return nullptr;
  const pl::XmlElement* root = &document;

  SInternalInputActionMap* map = GMemNew<SInternalInputActionMap>(gmem, __FILE__, __LINE__, __func__);
  if (!map) return nullptr;
  const char* name = mapName ? mapName : root->Attribute("name");
  map->name = name ? name : "";
  map->id = id;
  map->physicalDevice = static_cast<int8_t>(physicalDevice);
  map->slot = map->initialSlot = static_cast<int8_t>(slot);

  bool ok = true;
  for (const pl::XmlElement& element : root->children) {
    if (!ok) break;
    if (!SameIgnoringCase(element.name.c_str(), "ACTION")) continue;
    SInternalInputAction action;
    const char* actionName = element.Attribute("name");
    action.name = actionName ? actionName : "";
    action.hash = Hash64(action.name.c_str());
    ok = ReadParameters(element, action);
    for (const pl::XmlElement& button : element.children) {
      if (!ok) break;
      if (SameIgnoringCase(button.name.c_str(), "BUTTON")) ok = ReadCombination(button, action);
    }
    if (ok && !action.combinations.empty()) ok = map->actions.push_back(action);
  }
  if (!ok || map->actions.empty()) {
    map->Release();
    return nullptr;
  }
  return map;
}

}  // namespace ORV
