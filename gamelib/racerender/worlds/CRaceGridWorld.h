// ORV::CRaceGridWorld: the light engine world of the starting-grid scene
// (grid girls, umbrellas) while a race starts. It lives beside a race
// world, its owner: while it is up the owner draws its shadows with the
// shadow controller's grid record and the race's sound categories are
// off. Its grid scene's materials take colour and scale parameters from a
// list of named parameter sets.
//
// Made through the engine's world registry by class id 0x4E3B1CE5; the
// race scene gives it its owner and its grid scene world.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/GenericWorld.h"
#include "orv/GColor.h"

namespace ORV {

class CRaceGridWorld : public CGenericWorld {
 public:
  // Parameter kinds of a material parameter set: the colour (parameter 0)
  // and a scalar (parameter 30).
  enum { PARAM_COLOUR = 0, PARAM_SCALAR = 30 };
  struct SParam {
    int32_t m_iKind = PARAM_COLOUR;
    int32_t m_iWord = 0;
    float m_afValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  };
  struct SMaterialParams {
    std::string m_sMaterial;
    std::vector<SParam> m_aParams;
  };

  CRaceGridWorld() = default;
  ~CRaceGridWorld() override;
  static CWorld* Create();
  unsigned GetClassId() const override;

  // The world the grid is drawn beside (one reference).
  void SetOwner(CWorld* owner);
  CWorld* GetOwner() const { return m_pOwner; }
  // The track's grid scene (one reference).
  void SetGridScene(CWorld* scene);
  CWorld* GetGridScene() const { return m_pGridScene; }
  void AddMaterialParams(const SMaterialParams& params) { m_aMaterialParams.push_back(params); }

  // 1 once initialised; -1 without an owner.
  eWorldResult Initialize() override;
  eWorldResult Update(float&, float&) override { return eWorldResult_Success; }
  eWorldResult Render(CRenderDevice*, float&, float&) override { return eWorldResult_Success; }
  bool IsInitialised() const { return m_bInitialised; }

  // The owner back to its own shadows, the race sounds on, the owner let
  // go. Nothing without an owner (so twice is once).
  void Release();
  // With a colour, colour parameter 0 of the listed materials takes it;
  // without, the stored colours. The scalar parameter takes the stored
  // value, times |scale| / 100 with a scale.
  void ApplyMaterialParams(const GColor* colour, const float* scale);

  // The race's sound categories (effects, engines, ambience, crowd) on or
  // off in the audio manager's mixer, where there is one.
  static void SetRaceSoundCategoriesEnabled(bool enabled);

 private:
  CWorld* m_pGridScene = nullptr;
  bool m_bInitialised = false;
  CWorld* m_pOwner = nullptr;
  std::vector<SMaterialParams> m_aMaterialParams;
};

}  // namespace ORV
