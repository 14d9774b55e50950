// CModelNames: the node, material and texture names of one model as its
// artists named them. Every node of a model file is qualified with the
// variant it belongs to ("Chassis@Bike03"); a table lists, per part, the
// node name, the material name per level of detail and the texture names
// per level, and all its entries share one qualifier. The three tables
// (bike, rider, umbrella girl) start from fixed contents and are completed
// per rider from the rider database; look-ups hash the qualified names with
// ORV::Hash64, which ignores letter case.
//
// The accessors take indices inside the table's shape (parts x levels x
// slots); the umbrella table's parts 0 and 2 have a single material level.
#pragma once

#include <cstdint>
#include <vector>

#include "orv/TString.h"

class CDB_Pilot;

struct ModelNamePair {
  const char* name = "";
  const char* qualifier = "";
};

struct ModelNameEntry {
  ORV::TString<char> name;
  ORV::TString<char> qualifier;
  int32_t value1 = 0;
  int32_t value2 = 0;

  // name "@" qualifier when both are set, else the bare name.
  ORV::TString<char> GetQualifiedName() const;
  void Set(const ModelNamePair& pair);
};

class CModelNames {
 public:
  CModelNames(int32_t levelCount, int32_t texturesPerLevel, int32_t partCount);
  virtual ~CModelNames() = default;
  CModelNames(const CModelNames&) = delete;
  CModelNames& operator=(const CModelNames&) = delete;

  int32_t GetPartCount() const { return m_partCount; }
  int32_t GetLevelCount() const { return m_levelCount; }
  int32_t GetTexturesPerLevel() const { return m_texturesPerLevel; }
  // Material levels of a part (usually the level count).
  int32_t GetMaterialLevels(int32_t part) const { return m_materialLevels[part]; }

  ModelNameEntry& GetEntry(int32_t part) { return m_entries[part]; }
  const ModelNameEntry& GetEntry(int32_t part) const { return m_entries[part]; }
  ModelNameEntry& GetVariantName(int32_t part, int32_t level, int32_t slot) {
    return m_levelTextures[(part * m_levelCount + level) * m_texturesPerLevel + slot];
  }
  const ModelNameEntry& GetVariantName(int32_t part, int32_t level, int32_t slot) const {
    return m_levelTextures[(part * m_levelCount + level) * m_texturesPerLevel + slot];
  }
  ModelNameEntry& GetPartEntry(int32_t part, int32_t level) { return m_levelMaterials[part * m_levelCount + level]; }
  const ModelNameEntry& GetPartEntry(int32_t part, int32_t level) const {
    return m_levelMaterials[part * m_levelCount + level];
  }

  void SetEntry(int32_t part, const ModelNamePair& pair) { GetEntry(part).Set(pair); }
  void SetVariant(int32_t part, int32_t level, int32_t slot, const ModelNamePair& pair) {
    GetVariantName(part, level, slot).Set(pair);
  }
  void SetMaterial(int32_t part, int32_t level, const char* name) { GetPartEntry(part, level).Set({name, ""}); }
  // Every entry of the three lists takes the qualifier.
  void SetQualifier(const char* qualifier);
  // The qualifier of entry 0.
  ORV::TString<char> GetModelQualifier() const { return m_entries[0].qualifier; }

 protected:
  void SetMaterialLevels(int32_t part, int32_t levels) { m_materialLevels[part] = levels; }

 private:
  int32_t m_levelCount;
  int32_t m_texturesPerLevel;
  int32_t m_partCount;
  std::vector<ModelNameEntry> m_entries;
  std::vector<ModelNameEntry> m_levelTextures;   // part x level x slot
  std::vector<ModelNameEntry> m_levelMaterials;  // part x level
  std::vector<int32_t> m_materialLevels;
};

namespace ModelDefinition {

class CVehicleNames : public CModelNames {
 public:
  enum {
    kChassis = 0, kNumberA = 1, kGlass = 2, kHandle = 3, kFrontSusp = 4, kRearRake = 5, kFRim = 6, kRRim = 7,
    kFWheel = 12, kRWheel = 13, kChain = 18, kRiderPos = 20, kCollision = 21, kNumber1 = 22, kNumber2 = 23,
    kParts = 26
  };
  CVehicleNames();
  // Paintwork from the rider's team, number plates and glass from the
  // rider, qualified with the model name of the team's bike. A rider
  // without a team or bike leaves those names as they were.
  void Fill(const CDB_Pilot& rider);
};

class CRiderNames : public CModelNames {
 public:
  enum { kSuit = 0, kHelmet = 1, kVisor = 2, kParts = 3 };
  CRiderNames();
  // Helmet model, suit and helmet paintwork of the rider.
  void Fill(const CDB_Pilot& rider);
  int32_t GetSuitPaintwork() const { return m_suitPaintwork; }

 private:
  int32_t m_suitPaintwork = 0;
};

class CUmbrellaNames : public CModelNames {
 public:
  enum { kBody = 0, kEyelashes = 1, kUmbrella = 2, kParts = 3 };
  CUmbrellaNames();
};

}  // namespace ModelDefinition
