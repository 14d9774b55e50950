// TwoBikeEffectsRace: what the race-effects frame tests share: the scripted
// physics of two bikes riding side by side along +z, the colour channels of
// a read-back pixel, the count of ground points whose pixels pass a test,
// and a race world fixture with two human riders' bikes, whose frame and
// mark rings it reads back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"
#include "gamelib/racerender/bikes/CKD_GraphicsManager.h"
#include "gamelib/racerender/marks/CKD_MarkDrawable.h"
#include "gamelib/racerender/bikes/CKD_RaceBikeHooks.h"
#include "gamelib/racerender/tests/RaceWorldTest.h"
#include "gamelib/renderlib/ParticleRenderSection.h"
#include "gamelib/scene/CModelNames.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "libs/physics/TerrainMaterial.h"
#include "orv/Hash.h"
#include "pl/gfx/image.h"

namespace EffectsRace {

inline int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFFu); }
inline int Red(uint32_t p) { return Channel(p, 16); }
inline int Green(uint32_t p) { return Channel(p, 8); }
inline int Blue(uint32_t p) { return Channel(p, 0); }
inline int Brightness(uint32_t p) { return Red(p) + Green(p) + Blue(p); }
inline int Distance(uint32_t a, uint32_t b) {
  return std::abs(Red(a) - Red(b)) + std::abs(Green(a) - Green(b)) + std::abs(Blue(a) - Blue(b));
}

// The two bikes' physics with their bodies at z: both upright on the ground
// at `speed`, bike b on its line trackX[b] with both wheels on terrain type
// terrain[b]; the first with its rear wheel spinning in a burn-out (the
// riding state's skid bits).
inline void ScriptBikes(CKD_Vehicle* vehicles, const float* trackX, const int32_t* terrain, float z, float speed,
                        float wheelBase) {
  for (int b = 0; b < 2; ++b) {
    CKD_PhysicsComponent* physics = vehicles[b].Physics();
    physics->m_Body.m_mMatrix.SetIdentity();
    physics->m_Body.m_vPosition = ORV::GVector3(trackX[b], 0.3f, z);
    physics->m_Body.m_vVelocity = ORV::GVector3(0.0f, 0.0f, speed);
    physics->m_State.m_fSpeed = speed;
    physics->m_State.m_uState = b == 0 ? 0x600u : 0u;
    for (int w = 0; w < 2; ++w) {
      Physics::Wheel& wheel = physics->m_aWheels[w];
      const ORV::GVector3 at(trackX[b], 0.0f, z + (w == 0 ? wheelBase : -wheelBase));
      wheel.m_uFlags = Physics::Wheel::kFlagNearGround;
      wheel.m_oPatch.m_vContactPoint = at;
      wheel.m_oPatch.m_vGroundPoint = at;
      wheel.m_oPatch.m_vContactNormal = ORV::GVector3(0.0f, 1.0f, 0.0f);
      wheel.m_oPatch.m_iSurfaceType = terrain[b];
      wheel.m_vLateral = ORV::GVector3(1.0f, 0.0f, 0.0f);
      wheel.m_vLongitudinal = ORV::GVector3(0.0f, 0.0f, 1.0f);
      wheel.m_fLateralSlipSpeed = 0.0f;
      wheel.m_State.m_fTractionSlip = b == 0 && w == 1 ? 1.0f : 0.0f;
    }
  }
}

// Counts, over the ground points of a box (x0..x1, z0..z1, every 0.25 m),
// those whose pixel (pixelOf(point, x, y)) the test passes.
template <class PixelOf, class Test>
int CountOver(PixelOf pixelOf, float x0, float x1, float z0, float z1, Test test) {
  int count = 0;
  for (float z = z0; z <= z1; z += 0.25f)
    for (float x = x0; x <= x1; x += 0.25f) {
      int px = 0, py = 0;
      pixelOf(ORV::GVector3(x, 0.0f, z), px, py);
      count += test(px, py) ? 1 : 0;
    }
  return count;
}

// A race world with two human riders' bikes on it. MakeBikes binds the
// bikes' terrain types 0..2 to the materials of the given positions;
// StartBikes starts their race on the world already made.
class TwoBikeRaceTest : public RaceRender::RaceWorldTest {
 protected:
  void MakeBikes(const int32_t (&material)[3]) {
    for (int i = 0; i < 3; ++i) {
      materials_[i].m_iMaterialIndex = material[i];
      table_[i] = &materials_[i];
    }
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(vehicles_[i].CreateComponents());
      vehicles_[i].LinkComponents(i);
      vehicles_[i].Physics()->m_ppTerrainTable = table_;
      vehicles_[i].Physics()->m_iTerrainTableSize = 3;
      ModelDefinition::CVehicleNames names;
      graphics_[i].Init(static_cast<uint64_t>(i + 1), nullptr, names, 1);
      vehicles_[i].SetGraphics(graphics_[i].BindVehicle(&vehicles_[i]));
      list_[i] = &vehicles_[i];
    }
    manager_.SetVehicles(2, 2, list_);
  }

  // The race of both bikes with the particle switch as given, the world's
  // camera aimed; the camera, or null (a failure) where the world has none.
  ORV::CCamera* StartBikes(bool particles, void (*aim)(ORV::CCamera*)) {
    ORV::CCamera* camera = game_->GetCurrentCamera();
    EXPECT_NE(camera, nullptr);
    if (!camera) return nullptr;
    aim(camera);
    manager_.SetWorld(game_);
    manager_.GetRaceHooks().SetParticlesOn(particles);
    const uint8_t human[2] = {CKD_GraphicsManager::kRecordPresent, CKD_GraphicsManager::kRecordPresent};
    manager_.StartRace(human, 0);
    game_->OnRaceLoaded();
    return camera;
  }

  void EndRace() {
    if (!game_) return;
    // The race's order: the bikes let go of the world before it goes.
    manager_.EndRace();
    manager_.SetWorld(nullptr);
    ReleaseRaceWorld();
  }

  // The back buffer (width x height, rows from the top) as 0xAARRGGBB;
  // with RACE_EFFECTS_PNG set, also written as a PNG to that path with
  // `suffix` after it.
  std::vector<uint32_t> ReadFrame(unsigned width, unsigned height, const char* suffix) {
    pl::gfx::Image image;
    EXPECT_TRUE(pl::gfx::ReadBackBufferImage(framework_.Device(), width, height, &image));
    const std::vector<uint8_t>& bytes = image.At(0, 0).data;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size() && 4 * i + 3 < bytes.size(); ++i)
      pixels[i] = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                  static_cast<uint32_t>(bytes[4 * i + 2]) << 16 | static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
    if (const char* dump = std::getenv("RACE_EFFECTS_PNG")) {
      std::vector<uint8_t> png;
      if (!pl::gfx::Failed(pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Png, &png))) {
        std::ofstream(std::string(dump) + suffix, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
      }
    }
    return pixels;
  }

  // What the world's mark rings hold (the first bike's skid mark, the
  // second's rear furrow), and whether the first bike's smoke went through
  // the blurred low-resolution pass.
  void ReadMarks(unsigned& skidQuads, unsigned& furrowQuads, bool& smokeBlurred) {
    const auto placed = [](ORV::CKD_MarkDrawable* marks) {
      if (!marks) return 0u;
      const ORV_MarkRing& ring = marks->GetRing();
      const unsigned b = ring.GetCurrentBuffer();
      return ring.HasWrapped(b) ? ring.GetRingLength() : ring.GetCounter(b);
    };
    skidQuads = placed(game_->GetMarkDrawable(ORV::CGameWorld::kMarkSkid, 0));
    furrowQuads = placed(game_->GetMarkDrawable(ORV::CGameWorld::kMarkRearFurrow, 1));
    const ORV::CParticleSystem* smoke = manager_.GetRaceHooks().GetTable().GetSystem(0);
    if (auto* section = dynamic_cast<RenderLib::ParticleRenderSection*>(game_->FindRenderSection(ORV::Hash64("Particles"))))
      for (const RenderLib::ParticleRenderSection::Entry& e : section->GetRenderTable())
        if (e.system == smoke) smokeBlurred = e.fullResolution == 0;
  }

  SKD_TerrainMaterial materials_[3] = {};
  const SKD_TerrainMaterial* table_[3] = {};
  CKD_Vehicle vehicles_[2];
  CKD_GraphicsComponent graphics_[2];
  IKD_RaceVehicle* list_[2] = {};  // the manager keeps the list
  CKD_GraphicsManager manager_;
};

}  // namespace EffectsRace
