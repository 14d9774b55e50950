/*
 * Reads a small XML text into the settings' colour and bloom fields. ReadFromFile loads the whole
 * file into memory and passes it to ReadFromText, which parses it and goes through the root's
 * children, whatever the root itself is called. Each recognised element overwrites one field, and
 * the read helpers write only after a complete conversion, so other fields keep what they held
 * before the call.
 */
#include "gamelib/racerender/worlds/SKD_BoxSceneSettings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gamelib/files/EnFile.h"
#include "pl/xml.h"

namespace {

// Only the letters A to Z are folded, by adding 32 ('B', 66, becomes 'b', 98). A null element
// matches no name.
bool BoxNameIs(const pl::XmlElement* e, const char* name) {
  const char* v = e ? e->name.c_str() : nullptr;
  if (!v) return false;
  for (; *v && *name; ++v, ++name) {
    const char a = (*v >= 'A' && *v <= 'Z') ? static_cast<char>(*v + 32) : *v;
    const char b = (*name >= 'A' && *name <= 'Z') ? static_cast<char>(*name + 32) : *name;
    if (a != b) return false;
  }
  // The loop also stops when one name runs out; both must be at their end here, so "Bloom" does
  // not match "BloomExp".
  return *v == *name;
}

// "%d %d %d %d" as 0xAARRGGBB (the low 8 bits of each); an element without
// text, or with fewer than four numbers, leaves the value.
void BoxReadColour(const pl::XmlElement& e, uint32_t& out) {
  const char* text = e.Text();
  int r = 0, g = 0, b = 0, a = 0;
  if (!text || std::sscanf(text, "%d %d %d %d", &r, &g, &b, &a) != 4) return;
  // The text gives red first but alpha is stored highest: "255 128 0 64" becomes 0x40FF8000. A
  // number above 255 wraps, so 256 is stored as 0.
  out = (uint32_t(a & 0xFF) << 24) | (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) | uint32_t(b & 0xFF);
}

void BoxReadFloat(const pl::XmlElement& e, float& out) {
  const char* text = e.Text();
  float v = 0.0f;
  if (text && std::sscanf(text, "%f", &v) == 1) out = v;
}

}  // namespace

bool SKD_BoxSceneSettings::ReadFromText(const char* text, size_t size) {
  if (!text) return false;
  // The text ends at its first zero byte, as the settings files always have.
  const size_t length = strnlen(text, size);
  pl::XmlElement root;
  if (!pl::ParseXml(text, length, &root)) return false;
  for (const pl::XmlElement& e : root.children) {
    if (BoxNameIs(&e, "Obj_Settings")) {
      for (const pl::XmlElement& c : e.children) {
        if (BoxNameIs(&c, "Dynamic_Ambient_Color")) BoxReadColour(c, m_uDynamicAmbient);
        else if (BoxNameIs(&c, "Shadow_Ambient_Color")) BoxReadColour(c, m_uShadowAmbient);
      }
    } else if (BoxNameIs(&e, "AfxEffects")) {
      // Only the first child is looked at; a Bloom element after another effect is skipped.
      const pl::XmlElement* bloom = e.children.empty() ? nullptr : &e.children.front();
      if (!BoxNameIs(bloom, "Bloom")) continue;
      for (const pl::XmlElement& c : bloom->children) {
        if (BoxNameIs(&c, "BloomStart")) BoxReadFloat(c, m_fBloomStart);
        else if (BoxNameIs(&c, "BloomExp")) BoxReadFloat(c, m_fBloomExp);
        else if (BoxNameIs(&c, "BloomDesat")) BoxReadFloat(c, m_fBloomDesat);
        else if (BoxNameIs(&c, "BloomBlurSize")) BoxReadFloat(c, m_fBloomBlurSize);
      }
    }
  }
  return true;
}

bool SKD_BoxSceneSettings::ReadFromFile(const char* path) {
  CEnFile file;
  if (!path || !file.Open(path, "rb")) return false;
  const int64_t size = file.GetSize();
  // Empty files and files above 1 << 20 = 1048576 bytes are refused before the buffer is
  // allocated.
  if (size <= 0 || size > (1 << 20)) return false;
  std::vector<char> text(static_cast<size_t>(size));
  if (file.Read(text.data(), 1, static_cast<uint32_t>(size)) != static_cast<uint32_t>(size)) return false;
  return ReadFromText(text.data(), text.size());
}
