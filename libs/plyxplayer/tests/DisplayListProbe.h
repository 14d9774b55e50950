// Looking into a movie's display list from a test: a placed object by
// name, and the colours the start lamps are drawn in.
#pragma once

#include <cstdio>
#include <string>

#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZShape.h"

namespace plyxtest {

// The first object of the name in a tree of the display list, depth first.
inline CKD_ZPlacedObj* FindNamed(CKD_ZPlacedObj* o, const char* name) {
  for (; o; o = o->GetNextSibling()) {
    if (std::string(o->GetName()) == name) return o;
    if (CKD_ZPlacedObj* found = FindNamed(o->GetFirstChild(), name)) return found;
  }
  return nullptr;
}

// The colours the lamps of the start lights ("MOV_semaforo") are drawn in,
// in a tree of the display list ("" when the lights show no lamp).
inline std::string LampColours(CKD_ZPlacedObj* root) {
  CKD_ZPlacedObj* lights = FindNamed(root, "MOV_semaforo");
  std::string colours;
  for (CKD_ZPlacedObj* o = lights ? lights->GetFirstChild() : nullptr; o; o = o->GetNextSibling()) {
    CKD_ZCharacter* c = o->GetCharacter();
    if (!c || c->GetType() != kCharShape || !o->IsVisible()) continue;
    const auto* shape = static_cast<CKD_ZShape*>(c);
    if (shape->GetFillMeshCount() == 0 || !shape->GetFillMesh(0).colors) continue;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x ", static_cast<unsigned>(shape->GetFillMesh(0).colors[0]));
    colours += hex;
  }
  return colours;
}

}  // namespace plyxtest
