// Reading an action-map file: a TinyXML document read through the engine's
// file functions, so the game's file system (and its archives) serve it.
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
#include <tinyxml.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/runtime/InputActionMap.h"
#include "orv/FileSystem.h"
#include "orv/Hash.h"
#include "orv/Memory.h"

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

bool AddParameter(SInternalInputAction& action, const char* name, const SInputButtonParameter& value) {
  SInputButtonParameter parameter = value;
  parameter.name = name;
  return action.parameters.push_back(parameter);
}

bool ReadParameters(const TiXmlElement& element, SInternalInputAction& action) {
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
bool ReadCombination(const TiXmlElement& buttonElement, SInternalInputAction& action) {
  SInputButton combination;
  const SInputDataFormat* unbound = FindInputData(255, eInputData_Keyboard);
  for (const TiXmlElement* value = buttonElement.FirstChildElement("VALUE"); value;
       value = value->NextSiblingElement("VALUE")) {
    const SInputDataFormat* entry = FindInputDataByName(value->GetText());
    if (!combination.push_back(entry ? entry : unbound)) return false;
  }
  return combination.empty() || action.combinations.push_back(combination);
}

}  // namespace

SInternalInputActionMap* CInputActionMap::LoadActionMap(const char* file, const char* mapName, int id,
                                                        int physicalDevice, int slot) {
  TString<char> text;
  if (!ReadWholeFile(file, text)) return nullptr;
  TiXmlDocument document;
  document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  if (document.Error()) return nullptr;
  const TiXmlElement* root = document.RootElement();
  if (!root) return nullptr;

  SInternalInputActionMap* map = GMemNew<SInternalInputActionMap>(gmem, __FILE__, __LINE__, __func__);
  if (!map) return nullptr;
  const char* name = mapName ? mapName : root->Attribute("name");
  map->name = name ? name : "";
  map->id = id;
  map->physicalDevice = static_cast<int8_t>(physicalDevice);
  map->slot = map->initialSlot = static_cast<int8_t>(slot);

  bool ok = true;
  for (const TiXmlElement* element = root->FirstChildElement(); element && ok; element = element->NextSiblingElement()) {
    if (!SameIgnoringCase(element->Value(), "ACTION")) continue;
    SInternalInputAction action;
    const char* actionName = element->Attribute("name");
    action.name = actionName ? actionName : "";
    action.hash = Hash64(action.name.c_str());
    ok = ReadParameters(*element, action);
    for (const TiXmlElement* button = element->FirstChildElement(); button && ok; button = button->NextSiblingElement())
      if (SameIgnoringCase(button->Value(), "BUTTON")) ok = ReadCombination(*button, action);
    if (ok && !action.combinations.empty()) ok = map->actions.push_back(action);
  }
  if (!ok || map->actions.empty()) {
    map->Release();
    return nullptr;
  }
  return map;
}

}  // namespace ORV
