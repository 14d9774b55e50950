// SKD_MobObjDummy: where a track's scene puts one mobile object (a cone, a
// box or a barrier): the dummy's name, which gives the kind ("MO_Cone" a
// cone; "MO_Box" and "MO_Barrier" a box), its position, its heading about
// the vertical and the model box the object takes its shape from. Until
// the track's world carries its dummies, a track lists them in a text file
// its scene description names ("MobObjFile"):
//   MobileObjects <count>
//   <name> <x> <y> <z> <yaw radians> <min x> <min y> <min z> <max x> <max y> <max z>
// one line per dummy. Numbers are read the same in every locale. The
// writer is WriteMobObjDummies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orv/GVector.h"

class CEnFile;

struct SKD_MobObjDummy {
  enum { kNameSize = 32 };
  // The most dummies one track lists.
  static constexpr int kMaxDummies = 256;

  char m_szName[kNameSize] = {};
  int32_t m_iKind = 0;  // CKD_MobObj::Kind
  ORV::GVector3 m_vPosition;
  float m_fYaw = 0.0f;
  ORV::GVector3 m_vBoxMin;
  ORV::GVector3 m_vBoxMax;
};

// The kind a dummy's name gives, -1 for a name of no mobile object.
int MobObjKindOfName(const char* name);

// Reads a dummy list. Dummies whose names give no kind are left out. False,
// with out emptied, for a list that is not one: another header, a count
// over kMaxDummies, a missing or malformed field, a name too long, a number
// that is not finite or a model box turned inside out.
bool ReadMobObjDummies(CEnFile& file, std::vector<SKD_MobObjDummy>* out);
bool LoadMobObjDummies(const char* path, std::vector<SKD_MobObjDummy>* out);

// The text of a dummy list (names cut to fit).
std::string WriteMobObjDummies(const std::vector<SKD_MobObjDummy>& dummies);
