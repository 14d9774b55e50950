/*
 * Builds the tables of node, material and texture names under which a bike, a rider and an
 * umbrella girl are looked up in their models. The constructors fill a table with fixed names, and
 * Fill then replaces some of them with names made from a rider's database record. Name and
 * qualifier are kept apart until GetQualifiedName joins them. Writing an entry resets its
 * qualifier, so SetQualifier has to come after the names, as it does in CVehicleNames::Fill.
 */
#include "gamelib/scene/CModelNames.h"

#include <cstring>

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_Vehicle.h"

ORV::TString<char> ModelNameEntry::GetQualifiedName() const {
  ORV::TString<char> out(name);
  // An unused part has an empty name, and it must stay empty after SetQualifier has given it a
  // qualifier; without the first test it would turn into "@Bike03".
  if (!name.IsEmpty() && !qualifier.IsEmpty()) {
    out += '@';
    out += qualifier;
  }
  return out;
}

// Null strings become empty ones. The qualifier is overwritten too, so a pair with "" drops one
// set earlier by SetQualifier.
void ModelNameEntry::Set(const ModelNamePair& pair) {
  name = pair.name ? pair.name : "";
  qualifier = pair.qualifier ? pair.qualifier : "";
  value1 = 0;
  value2 = 0;
}

// The flat lists run by part, then level, then slot. With 4 levels and 6 slots, part 6, level 1,
// slot 2 is texture entry (6 * 4 + 1) * 6 + 2 = 152.
CModelNames::CModelNames(int32_t levelCount, int32_t texturesPerLevel, int32_t partCount)
    : m_levelCount(levelCount),
      m_texturesPerLevel(texturesPerLevel),
      m_partCount(partCount),
      m_entries(static_cast<size_t>(partCount)),
      m_levelTextures(static_cast<size_t>(partCount * levelCount * texturesPerLevel)),
      m_levelMaterials(static_cast<size_t>(partCount * levelCount)),
      m_materialLevels(static_cast<size_t>(partCount), levelCount) {}

void CModelNames::SetQualifier(const char* qualifier) {
  const char* q = qualifier ? qualifier : "";
  for (ModelNameEntry& e : m_entries) e.qualifier = q;
  for (ModelNameEntry& e : m_levelTextures) e.qualifier = q;
  for (ModelNameEntry& e : m_levelMaterials) e.qualifier = q;
}

namespace ModelDefinition {
namespace {

// The file-name part of a model path: no folder, no extension.
ORV::TString<char> ModelStem(const char* path) {
  ORV::TString<char> out;
  if (!path) return out;
  const char* start = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') start = p + 1;
  // Searching from the start of the file name keeps a dot in a folder from being taken for the
  // extension: "Bikes\Bike03\Bike03.bin" gives "Bike03", and "a.b/c" gives "c".
  const char* dot = std::strrchr(start, '.');
  const size_t n = dot ? static_cast<size_t>(dot - start) : std::strlen(start);
  out.append(start, static_cast<unsigned>(n));
  return out;
}

void FormatName(ModelNameEntry& entry, const char* format, const char* base, int32_t number, const char* suffix) {
  ORV::TString<char> text;
  text.Format(format, base, number, suffix);
  entry.Set({text.c_str(), ""});
}

}  // namespace

CVehicleNames::CVehicleNames() : CModelNames(4, 6, kParts) {
  static const char* const kNodes[kParts] = {
      "Chassis", "NumberA", "Glass", "Handle", "Front_Susp", "Rear_Rake", "FRim", "RRim", "FRim_Blurred_left",
      "FRim_Blurred_right", "RRim_Blurred_left", "RRim_Blurred_right", "FWheel", "RWheel", "FBrake_blurred_left",
      "FBrake_blurred_right", "RBrake_blurred_left", "RBrake_blurred_right", "Chain", "Chain_blurred", "RiderPos",
      "collisionshape", "", "", "", ""};
  for (int32_t p = 0; p < kParts; ++p) SetEntry(p, {kNodes[p], ""});
  struct SMaterials {
    int32_t first, last;
    const char* levels[4];
  };
  // Both ends of a part range count, so {8, 11} covers four parts. Parts in no row, 5 and 14 to
  // 21, keep empty material names.
  static const SMaterials kMaterials[] = {
      {0, 0, {"Chassis", "Chassis", "Chassis1", "Lod_D"}}, {1, 1, {"number", "number", "number", "Lod_D"}},
      {2, 2, {"glass", "glass1", "", "Lod_D"}},           {3, 4, {"chassis", "chassis1", "", "Lod_D"}},
      {6, 7, {"rim", "rim1", "", "Lod_D"}},               {12, 13, {"rim", "rim1", "", "Lod_D"}},
      {8, 11, {"blurred", "", "", "Lod_D"}},              {22, 25, {"Number", "Number", "", "Lod_D"}},
  };
  for (const SMaterials& m : kMaterials)
    for (int32_t p = m.first; p <= m.last; ++p)
      for (int32_t l = 0; l < 4; ++l) SetMaterial(p, l, m.levels[l]);
  for (int32_t p : {kFRim, kRRim}) {
    SetVariant(p, 0, 0, {"rim", ""});
    SetVariant(p, 0, 1, {"rim_n", ""});
    SetVariant(p, 0, 2, {"rim_s", ""});
  }
}

void CVehicleNames::Fill(const CDB_Pilot& rider) {
  const CDB_Team* team = rider.m_poTeam;
  if (team && team->m_pcVehiclePaintwork) {
    for (int32_t l = 0; l < 3; ++l) SetVariant(kChassis, l, 0, {team->m_pcVehiclePaintwork, ""});
    SetVariant(kFrontSusp, 0, 0, {team->m_pcVehiclePaintwork, ""});
  }
  if (team && team->m_pcLodDiffuse) SetVariant(kChassis, 3, 0, {team->m_pcLodDiffuse, ""});
  // Unlike a missing paintwork, a missing name is written here as an empty one, so nothing from an
  // earlier rider stays in these entries.
  SetEntry(kNumber1, {rider.m_pcModelNumberName1 ? rider.m_pcModelNumberName1 : "", ""});
  SetEntry(kNumber2, {rider.m_pcModelNumberName2 ? rider.m_pcModelNumberName2 : "", ""});
  for (int32_t l = 0; l < 2; ++l) {
    SetVariant(kNumber1, l, 0, {rider.m_pcNumberTexture ? rider.m_pcNumberTexture : "", ""});
    SetVariant(kGlass, l, 0, {rider.m_pcGlassDiffuse ? rider.m_pcGlassDiffuse : "", ""});
  }
  const CDB_Vehicle* bike = team ? team->m_poVehicle : nullptr;
  // This comes last because the Set calls above have cleared the qualifiers of the entries they
  // wrote. Without a bike the stem is empty and the qualified names are the bare ones.
  SetQualifier(ModelStem(bike ? bike->m_pcModel3d : nullptr).c_str());
}

CRiderNames::CRiderNames() : CModelNames(4, 6, kParts) {
  SetEntry(kSuit, {"Rider_a", ""});
  SetEntry(kHelmet, {"Helmet", ""});
  SetEntry(kVisor, {"Visiera", ""});
  static const char* const kSuitMaterials[4] = {"suit", "suit", "suit_C", "suit_no_skin"};
  static const char* const kHelmetMaterials[4] = {"Helmet", "Helmet", "Helmet_C", ""};
  static const char* const kVisorMaterials[4] = {"Visiera", "Visiera", "", ""};
  for (int32_t l = 0; l < 4; ++l) {
    SetMaterial(kSuit, l, kSuitMaterials[l]);
    SetMaterial(kHelmet, l, kHelmetMaterials[l]);
    SetMaterial(kVisor, l, kVisorMaterials[l]);
  }
  for (int32_t l = 0; l < 2; ++l)
    for (int32_t s = 0; s < 3; ++s) {
      SetVariant(kSuit, l, s, {"suit", ""});
      SetVariant(kHelmet, l, s, {"suit", ""});
      SetVariant(kVisor, l, s, {"visiera", ""});
    }
  SetVariant(kSuit, 2, 0, {"suit", ""});
  SetVariant(kSuit, 3, 0, {"suit", ""});
  SetVariant(kHelmet, 2, 0, {"suit", ""});
}

void CRiderNames::Fill(const CDB_Pilot& rider) {
  // The base names are copied out first, since the loops below overwrite the very entries they
  // come from. The results are built on what the table holds, so Fill belongs on a fresh table: a
  // second run would number names that already carry a number.
  const ORV::TString<char> t0 = GetVariantName(kSuit, 0, 0).name;
  const ORV::TString<char> t1 = GetVariantName(kHelmet, 0, 0).name;
  const ORV::TString<char> t2 = GetVariantName(kVisor, 0, 0).name;
  const ORV::TString<char> n1 = GetEntry(kHelmet).name;
  const ORV::TString<char> n2 = GetEntry(kVisor).name;
  const int32_t sp = rider.m_iSuitPaintwork, hp = rider.m_iHelmetPaintwork, hm = rider.m_iHelmetModel;
  ORV::TString<char> text;
  // Helmet model 3 turns "Helmet" into "Helmet03_A"; the visor takes the same number, so the two
  // stay a pair.
  text.Format("%s%02i_%c", n1.c_str(), hm, 'A');
  SetEntry(kHelmet, {text.c_str(), ""});
  text.Format("%s%02i_%c", n2.c_str(), hm, 'A');
  SetEntry(kVisor, {text.c_str(), ""});
  m_suitPaintwork = sp;
  // Slot 0 on every level the part draws, normal map and mask on the two
  // nearest levels.
  const struct {
    int32_t part;
    const ORV::TString<char>* base;
    int32_t number;
    int32_t diffuseLevels;
  } kParts3[] = {{kSuit, &t0, sp, 4}, {kHelmet, &t1, hp, 4}, {kVisor, &t2, hp, 2}};
  for (const auto& p : kParts3) {
    // Paintwork 7 turns the suit base "suit" into "suit07" in slot 0, and the next loop writes
    // "suit07_N" and "suit07_mask" to slots 1 and 2.
    for (int32_t l = 0; l < p.diffuseLevels; ++l)
      FormatName(GetVariantName(p.part, l, 0), "%s%02i%s", p.base->c_str(), p.number, "");
    for (int32_t l = 0; l < 2; ++l) {
      FormatName(GetVariantName(p.part, l, 1), "%s%02i%s", p.base->c_str(), p.number, "_N");
      FormatName(GetVariantName(p.part, l, 2), "%s%02i%s", p.base->c_str(), p.number, "_mask");
    }
  }
}

CUmbrellaNames::CUmbrellaNames() : CModelNames(4, 6, kParts) {
  SetEntry(kBody, {"corpo", ""});
  SetEntry(kEyelashes, {"ciglia", ""});
  SetEntry(kUmbrella, {"ombrello", ""});
  SetMaterial(kBody, 0, "corpo");
  SetMaterialLevels(kBody, 1);
  SetMaterialLevels(kUmbrella, 1);
  SetMaterial(kUmbrella, 0, "ombrello");
  // The umbrella models' body textures: diffuse and mask.
  SetVariant(kBody, 0, 0, {"corpo", ""});
  SetVariant(kBody, 0, 2, {"corpo_mask", ""});
}

}  // namespace ModelDefinition
