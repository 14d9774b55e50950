// The car effects: the two description records (defaults, cut texts,
// writer round trip), the fixed rules (capacity, look, blends, the
// weather's files), and the effect table on a headless engine building
// every kind from the sample files the build stages into a race world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/ParticleSystem.h"
#include "engine/anim/PointEmitter.h"
#include "engine/render/IParticleMaterial.h"
#include "engine/render/NGParticleEffectMaterial.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/StageShaders.h"
#include "engine/render/tests/test_resource_cache_support.h"
#include "gamelib/files/IniFile.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/effects/CKD_BikeEffects.h"
#include "gamelib/racerender/effects/CKD_CarEffectTable.h"
#include "gamelib/racerender/effects/ORV_ExhaustParticleAffector.h"
#include "gamelib/racerender/effects/ORV_SparksParticleAffector.h"
#include "gamelib/racerender/effects/ORV_WaterParticleAffector.h"
#include "gamelib/racerender/worlds/RaceRenderClassIds.h"
#include "gamelib/racerender/worlds/RaceRenderRegistration.h"
#include "gamelib/racerender/effects/SKD_ParticleSystemFile.h"
#include "gamelib/racerender/effects/SKD_ParticleTypeFile.h"
#include "gamelib/racerender/tests/CarEffectTestData.h"
#include "gamelib/racerender/tests/RaceWorldTest.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"
#include "orv/ClassIds.h"

namespace {

bool LoadIniText(CKD_IniFile& ini, const std::string& text) { return ini.LoadFromMemory(text.data(), text.size()); }

// Four inputs must leave the same defaults: no ini at all (the null text), an empty one, one whose
// two sections hold no keys, and one whose rate sits in a foreign section. The last shows that a
// key counts only under the record's own section.
TEST(CarEffectFiles, MissingKeysAndFilesTakeTheDefaults) {
  for (const char* text : {static_cast<const char*>(nullptr), "", "[pSystem000]\n[pType000]\n", "[Other]\nrate = 5\n"}) {
    CKD_IniFile ini;
    // The load's result is ignored here, since an empty text is a legitimate input whatever the
    // loader says of it; what counts is the records read afterwards.
    if (text) LoadIniText(ini, text);
    SKD_ParticleSystemFile sys;
    sys.m_fRate = 77.0f;  // Read starts from the defaults
    sys.Read(text ? &ini : nullptr);
    EXPECT_STREQ(sys.m_szTypeName, "");
    EXPECT_EQ(sys.m_uMaxEmitterParticle, 1u);
    EXPECT_TRUE(sys.m_bWorldSpaceSystem);
    EXPECT_EQ(sys.m_fRate, 0.0f);
    EXPECT_TRUE(sys.m_bDirectionBiasCentered && sys.m_bVelocityBiasCentered && sys.m_bPositionBiasCentered);
    EXPECT_FLOAT_EQ(sys.m_fGravity, -9.81f);
    EXPECT_EQ(sys.m_fParticleSoftness, 10.0f);
    SKD_ParticleTypeFile type;
    type.Read(text ? &ini : nullptr);
    EXPECT_STREQ(type.m_szTexture, "");
    EXPECT_EQ(type.m_fAgeLimit, 0.0f);
    EXPECT_FALSE(type.m_bBlur);
    EXPECT_EQ(type.m_fBlurDensity, 1.0f);
    // These two defaults are the file's blend numbers, not the engine's. BlendFromFile turns 5
    // into source alpha and 6 into inverse source alpha, so a type without blend keys draws as
    // ordinary transparency.
    EXPECT_EQ(type.m_uSrcBlend, 5u);
    EXPECT_EQ(type.m_uDstBlend, 6u);
  }
}

TEST(CarEffectFiles, ValuesAsWrittenBooleansAndCutTexts) {
  CKD_IniFile ini;
  // The type name is 36 characters long, so 31 of them and the terminator fill the field. The
  // three booleans are spelled "0", "no" and "FALSE" because the reader takes the first and last
  // as false and "no" as true.
  ASSERT_TRUE(LoadIniText(ini,
                          "[pSystem000]\npTypeName = ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\nworldSpaceSystem = 0\n"
                          "directionBiasCentered = no\nvelocityBiasCentered = FALSE\ndirection = 1 2\n"
                          "[pType000]\ntexture = smoke3d\ncolorStart = 0.5 0.25 1 1\nBlur = yes\nsrcBlend = 3\n"));
  SKD_ParticleSystemFile sys;
  sys.Read(&ini);
  EXPECT_EQ(std::strlen(sys.m_szTypeName), 31u) << "cut to its 32-byte field";
  EXPECT_FALSE(sys.m_bWorldSpaceSystem) << "\"0\" is false";
  EXPECT_TRUE(sys.m_bDirectionBiasCentered) << "any other word is true";
  EXPECT_FALSE(sys.m_bVelocityBiasCentered);
  EXPECT_EQ(sys.m_afDirection[0], 1.0f);
  EXPECT_EQ(sys.m_afDirection[1], 2.0f);
  EXPECT_EQ(sys.m_afDirection[2], 0.0f) << "a short vector keeps the default of the rest";
  SKD_ParticleTypeFile type;
  type.Read(&ini);
  EXPECT_STREQ(type.m_szTexture, "smoke3d");
  EXPECT_EQ(type.m_afColorStart[1], 0.25f);
  EXPECT_TRUE(type.m_bBlur);
  EXPECT_EQ(type.m_uSrcBlend, 3u);
}

// Numbers such as 0.1, 3.3 and 0.7 have no exact binary form, and they are compared with
// EXPECT_EQ. The writer must therefore print enough digits for the same float to come back, or the
// trip fails.
TEST(CarEffectFiles, WriterRoundTrip) {
  SKD_ParticleSystemFile sys;
  std::strcpy(sys.m_szTypeName, "Dust");
  sys.m_uMaxEmitterParticle = 17;
  sys.m_bWorldSpaceSystem = false;
  sys.m_fRate = 12.5f;
  sys.m_afDirectionBias[2] = -0.125f;
  sys.m_bPositionBiasCentered = false;
  sys.m_fGravity = 0.1f;
  SKD_ParticleTypeFile type;
  std::strcpy(type.m_szName, "Dust");
  std::strcpy(type.m_szTexture, "sand");
  type.m_afSizeEnd[1] = 3.3f;
  type.m_afColorEnd[3] = 0.7f;
  type.m_fAgeLimit = 1.75f;
  type.m_bBlur = true;
  type.m_uDstBlend = 2;
  CKD_IniFile ini;
  // Both records go into one text, so each Read must also pick its own section out of a file
  // holding the other's keys.
  ASSERT_TRUE(LoadIniText(ini, sys.Write() + type.Write()));
  SKD_ParticleSystemFile sys2;
  sys2.Read(&ini);
  SKD_ParticleTypeFile type2;
  type2.Read(&ini);
  // Equal texts cover what Write prints, but a field that Write forgot would be missing from both
  // sides and still compare equal. The single field checks below catch that.
  EXPECT_EQ(sys.Write(), sys2.Write());
  EXPECT_EQ(type.Write(), type2.Write());
  EXPECT_STREQ(sys2.m_szTypeName, "Dust");
  EXPECT_EQ(sys2.m_uMaxEmitterParticle, 17u);
  EXPECT_FALSE(sys2.m_bWorldSpaceSystem);
  EXPECT_EQ(sys2.m_afDirectionBias[2], -0.125f);
  EXPECT_EQ(sys2.m_fGravity, 0.1f);
  EXPECT_FALSE(sys2.m_bPositionBiasCentered);
  EXPECT_EQ(type2.m_afSizeEnd[1], 3.3f);
  EXPECT_EQ(type2.m_afColorEnd[3], 0.7f);
  EXPECT_EQ(type2.m_fAgeLimit, 1.75f);
  EXPECT_TRUE(type2.m_bBlur);
  EXPECT_EQ(type2.m_uDstBlend, 2u);
}

TEST(CarEffectRules, CapacityLookBlendsAndColours) {
  // The rows fit this rule: up to 15 particles per emitter, or with 3 emitters, the plain product
  // is kept (15 x 56 = 840, 16 x 3 = 48). From 16 particles, 4 to 23 emitters get a third (64 / 3
  // = 21, 460 / 3 = 153) and 24 or more a fifth (384 / 5 = 76, 1120 / 5 = 224), rounded down. The
  // last row's product would wrap to 1 in 32 bits, so the limit has to be applied without that
  // wrap.
  const struct {
    unsigned m, n, p;
  } capacities[] = {{15, 56, 840}, {16, 3, 48},  {16, 4, 21},         {16, 24, 76},
                    {20, 56, 224}, {20, 23, 153}, {0, 56, 0},          {1, 0, 0},
                    {0xFFFFFFFFu, 0xFFFFFFFFu, CarEffects::kMaxParticles}};
  for (const auto& c : capacities) EXPECT_EQ(CarEffects::ParticleCapacity(c.m, c.n), c.p) << c.m << " x " << c.n;

  // The texture's name picks the shader: the two names ending in "3d" get the lit one, the others
  // and the empty name the generic one. Kind 8 overrides the render states to "Sparks" with either
  // shader, which is why it appears with both sorts of name.
  const struct {
    int32_t kind;
    const char* texture;
    const char* effect;
    const char* states;
    uint32_t materialClass;
  } looks[] = {{0, "smoke3d", "NGParticle.fx", "Default", ORV::ClassId::CNGParticleEffectMaterial},
               {0, "smoke", "GenericParticle.fx", "DefaultZTest", ORV::ClassId::CParticleEffectMaterial},
               {8, "spark", "GenericParticle.fx", "Sparks", ORV::ClassId::CParticleEffectMaterial},
               {8, "a3d", "NGParticle.fx", "Sparks", ORV::ClassId::CNGParticleEffectMaterial},
               {2, "", "GenericParticle.fx", "DefaultZTest", ORV::ClassId::CParticleEffectMaterial}};
  for (const auto& l : looks) {
    const CarEffects::SKD_EffectLook look = CarEffects::ChooseLook(l.kind, l.texture);
    EXPECT_STREQ(look.m_pEffectFile, l.effect) << l.texture;
    EXPECT_STREQ(look.m_pRenderStates, l.states) << l.texture;
    EXPECT_EQ(look.m_uTextureClass, ORV::ClassId::CDX9Texture2d) << l.texture << ": both shaders sample a flat picture";
    EXPECT_EQ(look.m_uMaterialClass, l.materialClass) << l.texture;
  }

  // The numbers 0 and 99 have no meaning of their own here and fall back to ONE, the same factor
  // that 3 names outright.
  const struct {
    uint32_t file;
    ORV::eBlendFactor blend;
  } blends[] = {{1, ORV::BLEND_ZERO}, {5, ORV::BLEND_SRCALPHA}, {6, ORV::BLEND_INVSRCALPHA},
                {3, ORV::BLEND_ONE},  {0, ORV::BLEND_ONE},      {99, ORV::BLEND_ONE}};
  for (const auto& b : blends) EXPECT_EQ(CarEffects::BlendFromFile(b.file), b.blend) << b.file;

  // Channels are clamped to 0..1 and then truncated, not rounded: 1.0 gives FF, 0.5 gives 127.5
  // and so 7F, -3 gives 00, and the alpha of 7 gives FF. Packed as alpha, red, green, blue that is
  // FFFF7F00.
  const float colour[] = {1.0f, 0.5f, -3.0f, 7.0f};
  EXPECT_EQ(CarEffects::PackFileColour(colour).Get(), 0xFFFF7F00u);
}

TEST(CarEffectRules, TheWeatherPicksTheFiles) {
  // The position in each list is the kind's number. Weathers 0 and 2 share one set of eight files;
  // 1 and 3 create five kinds and differ just in their front and rear spray files.
  const struct {
    int32_t weather;
    std::vector<const char*> files;  // per kind, null when not created
  } cases[] = {
      {0, {"Smoke", nullptr, "Sand", "Dirt", "Grass", nullptr, nullptr, "Exhaust", "Sparks", "Fall", "FallRider"}},
      {2, {"Smoke", nullptr, "Sand", "Dirt", "Grass", nullptr, nullptr, "Exhaust", "Sparks", "Fall", "FallRider"}},
      {1, {nullptr, nullptr, nullptr, "Dirt", nullptr, "WetFront", "WetRear", "Exhaust", "Sparks", nullptr, nullptr}},
      {3, {nullptr, nullptr, nullptr, "Dirt", nullptr, "WaterFront", "WaterRear", "Exhaust", "Sparks", nullptr, nullptr}},
  };
  for (const auto& c : cases) {
    unsigned created = 0;
    for (int32_t kind = 0; kind < CarEffects::kKinds; ++kind) {
      const char* file = CarEffects::EffectFileBase(kind, c.weather);
      // The null case needs a branch of its own, as the expected text and the expected absence are
      // checked by different macros.
      if (c.files[kind])
        EXPECT_STREQ(file, c.files[kind]) << "weather " << c.weather << " kind " << kind;
      else
        EXPECT_EQ(file, nullptr) << "weather " << c.weather << " kind " << kind;
      created += file != nullptr;
    }
    unsigned count = 0;
    // The creation order must agree with the file names: as many entries as there are kinds with a
    // file, and no entry whose file is null. Callers build a std::string from that name without
    // testing it, which a null pointer would break.
    const int32_t* order = CarEffects::CreationOrder(c.weather, &count);
    EXPECT_EQ(count, created) << c.weather;
    for (unsigned i = 0; i < count; ++i) EXPECT_NE(CarEffects::EffectFileBase(order[i], c.weather), nullptr);
  }
  EXPECT_EQ(CarEffects::EmittersPerEntry(CarEffects::kSmoke), 2u);
  EXPECT_EQ(CarEffects::EmittersPerEntry(CarEffects::kUnused), 0u);
  EXPECT_EQ(CarEffects::EmittersPerEntry(CarEffects::kFallRider), 1u);
  EXPECT_EQ(CarEffects::EmittersPerEntry(CarEffects::kSprayRear), 1u);
}

// The sand, dirt and grass sprites and the ground marks fill much of the
// picture when a fall leaves the camera low beside them, so each texel is
// drawn many pixels wide. Painted in flat square cells, they showed as a
// grid of square clumps: the change from one texel to the next fell on the
// cells' edges and nowhere inside them. Every picture of the sample list
// changes as much inside any 2-, 4- or 8-texel grid as across its lines,
// down and across; the grainy sprites still have clear gaps between their
// clumps.
TEST(CarEffectPictures, MagnifiedTheyShowNoGridOfSquareClumps) {
  const std::vector<char> list = effect_test::ReadWhole(effect_test::SourceDir() + "/data/Gfx/CarEffects/Pictures.txt");
  std::vector<CarEffects::SKD_PictureLine> pictures;
  std::string error;
  ASSERT_TRUE(CarEffects::ReadPictureList(std::string(list.begin(), list.end()), &pictures, &error)) << error;
  ASSERT_FALSE(pictures.empty());
  // The difference of two texels is that of their most differing 8-bit channel, alpha included.
  // 0xFF102030 against 0xFF182030 gives 8, so a change in one channel is not averaged away by
  // three equal ones.
  const auto step = [](uint32_t a, uint32_t b) {
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8)
      largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu)));
    return largest;
  };
  for (const CarEffects::SKD_PictureLine& p : pictures) {
    SCOPED_TRACE(p.name);
    for (unsigned grid : {2u, 4u, 8u}) {
      // A picture needs at least two cells a side. With size 8 and grid 8 no step would cross a
      // line, lineSteps would stay 0 and the mean below would divide by zero; size 16 has one such
      // line, between texels 7 and 8.
      if (p.size < 2 * grid) continue;
      double onLines = 0.0, inside = 0.0;
      unsigned lineSteps = 0, insideSteps = 0;
      for (unsigned a = 0; a < p.size; ++a)
        for (unsigned b = 0; b + 1 < p.size; ++b) {
          const int across = step(CarEffects::PictureTexel(p, b, a), CarEffects::PictureTexel(p, b + 1, a));
          const int down = step(CarEffects::PictureTexel(p, a, b), CarEffects::PictureTexel(p, a, b + 1));
          // The step from texel b to b + 1 crosses a grid line when b + 1 is a multiple of the
          // grid: for grid 4, the steps 3 to 4 and 7 to 8. Each pass adds one step across and one
          // down, hence the count of 2.
          const bool line = (b + 1) % grid == 0;
          (line ? onLines : inside) += across + down;
          (line ? lineSteps : insideSteps) += 2;
        }
      const double meanOnLines = onLines / lineSteps, meanInside = inside / insideSteps;
      // Flat square cells have no change inside, so their limit is just 0.25 and any visible edge
      // on the lines exceeds it. The factor 1.3 leaves room for chance in a noisy picture, and the
      // constant does so for a nearly flat one.
      EXPECT_LE(meanOnLines, 1.3 * meanInside + 0.25) << "grid " << grid << ": " << meanOnLines << " on its lines, "
                                                     << meanInside << " inside";
    }
    if (p.shape != "grainy") continue;
    unsigned gaps = 0;
    // Distances are taken from texel centres to the picture's middle. The test below keeps texels
    // within half of the half-size: for 32 texels, a radius of 8. The transparent rim is thus not
    // mistaken for gaps between clumps.
    const float half = 0.5f * static_cast<float>(p.size);
    for (unsigned y = 0; y < p.size; ++y)
      for (unsigned x = 0; x < p.size; ++x) {
        const float dx = static_cast<float>(x) + 0.5f - half, dy = static_cast<float>(y) + 0.5f - half;
        // The top byte is the alpha; a value below 100 of 255 counts as a gap.
        if (dx * dx + dy * dy < 0.25f * half * half) gaps += (CarEffects::PictureTexel(p, x, y) >> 24) < 100u;
      }
    EXPECT_GT(gaps, 0u) << "clumps with gaps between them near the middle";
  }
}

class CarEffectTableTest : public RaceRender::RaceWorldTest {
 protected:
  // The table is released before the base takes down the engine and world that its particle
  // systems were created with.
  void TearDown() override {
    table_.Release();
    RaceWorldTest::TearDown();
  }
  // The effect file as the build stages it beside the program.
  static std::string SampleFile(const std::string& name) {
    // ORV_TEST_BIN names the folder outright. Without it the path comes from the running program:
    // /build/tests/prog leads to /build/bin.
    const char* bin = std::getenv("ORV_TEST_BIN");
    const std::filesystem::path dir =
        bin ? std::filesystem::path(bin)
            : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    // A file that cannot be opened gives an empty text rather than an error here.
    // EveryKindFromTheSampleFiles still notices, because the defaults for the rate and the age
    // limit are 0 and it demands more.
    std::ifstream in(dir / "Gfx" / "CarEffects" / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  CKD_CarEffectTable table_;
};

TEST_F(CarEffectTableTest, EveryKindFromTheSampleFiles) {
  StartRaceWorld();
  const unsigned entries = 3;
  // One dry and one wet weather together create each kind except 1, which has no file in any
  // weather.
  for (int32_t weather : {0, 3}) {
    table_.Init(CarEffects::kKinds, engine_);
    EXPECT_EQ(table_.GetKindCount(), 11u);
    unsigned count = 0;
    const int32_t* order = CarEffects::CreationOrder(weather, &count);
    for (unsigned o = 0; o < count; ++o) {
      const int32_t kind = order[o];
      const std::string base = CarEffects::EffectFileBase(kind, weather);
      CKD_IniFile pst, pt;
      ASSERT_TRUE(LoadIniText(pst, SampleFile(base + ".pst"))) << base;
      ASSERT_TRUE(LoadIniText(pt, SampleFile(base + ".pt"))) << base;
      SKD_ParticleSystemFile sys;
      sys.Read(&pst);
      SKD_ParticleTypeFile type;
      type.Read(&pt);
      EXPECT_GT(type.m_fAgeLimit, 0.0f) << base;
      EXPECT_GT(sys.m_fRate, 0.0f) << base;

      // The emitters of all entries share one system. Smoke, with two per entry, makes 2 x 3 = 6.
      const unsigned n = CarEffects::EmittersPerEntry(kind) * entries;
      std::vector<ORV::CPointEmitter*> made;
      // The dry pass hands over the race world and the wet pass none, so creation is exercised
      // both ways. A result of 0 alone proves little, since kinds out of range also return 0; the
      // checks that follow look at the system itself.
      EXPECT_EQ(table_.CreateEffect(kind, weather == 0 ? game_ : nullptr, n, &pst, &pt, &made), 0);
      ORV::CParticleSystem* system = table_.GetSystem(kind);
      ASSERT_NE(system, nullptr) << base;
      EXPECT_EQ(made.size(), n) << base;
      EXPECT_EQ(system->GetPointEmitters().size(), n) << base;
      EXPECT_GE(system->GetSourceParticleArray().size(), CarEffects::ParticleCapacity(sys.m_uMaxEmitterParticle, n));
      for (ORV::CPointEmitter* e : made) {
        EXPECT_FALSE(e->IsEnabled()) << base;
        // The file gives particles per second while the emitter stores seconds per particle: a
        // rate of 50 becomes 0.02.
        EXPECT_FLOAT_EQ(e->GetEmissionRate(), 1.0f / sys.m_fRate) << base << ": the emission period";
        EXPECT_EQ(e->GetEmissionParams().m_oStartColor.Get(), CarEffects::PackFileColour(type.m_afColorStart).Get());
      }
      ORV::ORV_SmokeAffector* affector = table_.GetAffector(kind);
      ASSERT_NE(affector, nullptr);
      // Comparing each cast with a condition checks both directions: kinds 3 to 6 must have the
      // water affector and no other kind may. The exhaust and sparks lines work the same way.
      const bool water = kind == 3 || kind == 4 || kind == 5 || kind == 6;
      EXPECT_EQ(dynamic_cast<ORV::ORV_WaterParticleAffector*>(affector) != nullptr, water) << base;
      EXPECT_EQ(dynamic_cast<ORV::ORV_ExhaustParticleAffector*>(affector) != nullptr, kind == 7) << base;
      EXPECT_EQ(dynamic_cast<ORV::ORV_SparksParticleAffector*>(affector) != nullptr, kind == 8) << base;
      // For these four kinds the system file decides: a world-space system maps no particles to
      // emitters (0), a local one does (1).
      if (kind == 0 || kind == 2 || kind == 9 || kind == 10) {
        EXPECT_EQ(affector->GetEmitterMapFlag(), sys.m_bWorldSpaceSystem ? 0u : 1u) << base;
      }
      // The flag guards the static_cast, which is valid only for an affector of the local sort.
      // Such an affector must know as many emitters as the system has.
      if (affector->GetEmitterMapFlag() == 1) {
        EXPECT_EQ(static_cast<ORV::ORV_LocalParticleAffector*>(affector)->GetEmitterCount(), n) << base;
      }
      EXPECT_EQ(affector->GetParams().m_uEnd, system->GetSourceParticleArray().size()) << "the whole shared pool";
      // Growth is the change of size per second of life: from 0.5 to 2.0 over 1.5 s is 1.0.
      EXPECT_FLOAT_EQ(affector->GetParams().m_vGrowth.x,
                      (type.m_afSizeEnd[0] - type.m_afSizeStart[0]) / type.m_fAgeLimit);
      EXPECT_STREQ(table_.GetRenderStates(kind), CarEffects::ChooseLook(kind, type.m_szTexture).m_pRenderStates);
      // This test stages no shaders, so a missing material is tolerated here.
      // EachEffectsPictureReachesItsShader stages them and insists on it.
      if (ORV::IParticleMaterial* material = system->GetParticleMaterial()) {
        EXPECT_EQ(material->GetSrcBlend(0), CarEffects::BlendFromFile(type.m_uSrcBlend)) << base;
        EXPECT_EQ(material->GetDstBlend(0), CarEffects::BlendFromFile(type.m_uDstBlend)) << base;
      }

      // Each emitter is handed out once.
      for (unsigned i = 0; i < n; ++i) EXPECT_EQ(table_.AcquireEmitter(kind), made[i]) << base;
      EXPECT_EQ(table_.AcquireEmitter(kind), nullptr) << base;
    }
    EXPECT_EQ(table_.GetSystem(CarEffects::kUnused), nullptr);
    EXPECT_EQ(table_.AcquireEmitter(CarEffects::kUnused), nullptr);
    EXPECT_EQ(table_.AcquireEmitter(42), nullptr);
    table_.ResetAll();
  }
}

// Each effect's picture reaches the shader its look names: once the
// system's material begins a draw, the particle texture its effect samples
// (the generic particles' "DiffuseTexture", the lit particles'
// "g_VolumeDiffuseTexture") holds the picture, and the lit effect is drawn
// by the lit particle material. The exhaust's flame ("fire3d") is the one
// lit effect of the sample data.
TEST_F(CarEffectTableTest, EachEffectsPictureReachesItsShader) {
  ORV::ResourceCacheTestAccess::Fresh();
  {
    // The scratch folder must outlive what is loaded from it, so the table and the world are
    // released inside this block. The cache is emptied before and after it, so that neither
    // earlier resources nor these staged ones leak into another test.
    ORV::ScratchDataFolder folder;
    // An ASSERT inside a helper leaves only that helper; this wrapper makes its failure end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(effect_test::StageShaders(folder, {"GENERICPARTICLE.FXOBJ", "NGPARTICLE.FXOBJ"}));
    ASSERT_NO_FATAL_FAILURE(RaceRender::StageCarEffectPictures(folder));
    StartRaceWorld();
    table_.Init(CarEffects::kKinds, engine_);
    unsigned count = 0;
    const int32_t* order = CarEffects::CreationOrder(0, &count);
    int lit = 0;
    for (unsigned o = 0; o < count; ++o) {
      const int32_t kind = order[o];
      const std::string base = CarEffects::EffectFileBase(kind, 0);
      SCOPED_TRACE(base);
      CKD_IniFile pst, pt;
      ASSERT_TRUE(LoadIniText(pst, SampleFile(base + ".pst")));
      ASSERT_TRUE(LoadIniText(pt, SampleFile(base + ".pt")));
      SKD_ParticleTypeFile type;
      type.Read(&pt);
      // The list of made emitters is optional, and so is the world: both are null here.
      table_.CreateEffect(kind, nullptr, 2, &pst, &pt, nullptr);
      ORV::CParticleSystem* system = table_.GetSystem(kind);
      ASSERT_NE(system, nullptr);
      ORV::IParticleMaterial* material = system->GetParticleMaterial();
      ASSERT_NE(material, nullptr);
      const bool volumetric = std::strcmp(CarEffects::ChooseLook(kind, type.m_szTexture).m_pEffectFile, "NGParticle.fx") == 0;
      lit += volumetric;
      EXPECT_EQ(dynamic_cast<ORV::CNGParticleEffectMaterial*>(material) != nullptr, volumetric);
      const ORV::ITexture* picture = material->GetTexture(0);
      ASSERT_NE(picture, nullptr);
      ASSERT_NE(picture->GetNativeTexture(), nullptr) << "the picture loaded";
      ASSERT_NE(material->GetEffect(), nullptr) << "the effect loaded";

      const ORV::GVector4 one(0, 0, 0, 1);
      // One entry is enough for a draw without particles. The count set below must stay at 1,
      // because each pointer addresses a single vector.
      material->SetPositionPalette(&one);
      material->SetScalePalette(&one);
      material->SetColorPalette(&one);
      material->SetNumberOfPalette(1);
      ORV::CRenderDevice* device = engine_->GetRenderDevice();
      {
        ORV::CRenderDeviceStateContext context(device);
        EXPECT_EQ(material->BeginMaterial(context), 1);
        material->EndMaterial(context);
      }
      pl::gfx::IEffect* fx = material->GetEffect()->GetEffect();
      const pl::gfx::FxHandle sampled = fx->GetParameterByName(0, volumetric ? "g_VolumeDiffuseTexture" : "DiffuseTexture");
      ASSERT_NE(sampled, 0u);
      pl::gfx::IBaseTexture* bound = nullptr;
      // Getting a texture from an effect adds a reference, so the pointer is released again after
      // the comparison.
      EXPECT_TRUE(pl::gfx::Succeeded(fx->GetTexture(sampled, &bound)));
      EXPECT_EQ(bound, picture->GetNativeTexture()) << "the particle texture the shader samples";
      if (bound) bound->Release();
    }
    EXPECT_EQ(lit, 1) << "the exhaust's flame";
    // TearDown releases the table a second time, so Release has to accept a table that is already
    // empty.
    table_.Release();
    ReleaseRaceWorld();
  }
  ORV::ResourceCacheTestAccess::Fresh();
}

TEST_F(CarEffectTableTest, MissingFilesAndAZeroLifetimeStillMakeASafeEffect) {
  table_.Init(CarEffects::kKinds, engine_);
  CKD_IniFile empty;
  // With no system file and an empty type file the defaults rule: one particle for each of the 4
  // emitters and an age limit of 0. The growth formula divides by that limit, so 0 has to be
  // handled apart.
  EXPECT_EQ(table_.CreateEffect(CarEffects::kSmoke, nullptr, 4, nullptr, &empty, nullptr), 0);
  ORV::CParticleSystem* system = table_.GetSystem(CarEffects::kSmoke);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->GetPointEmitters().size(), 4u) << "one particle per emitter by default";
  ORV::ORV_SmokeAffector* affector = table_.GetAffector(CarEffects::kSmoke);
  ASSERT_NE(affector, nullptr);
  EXPECT_EQ(affector->GetParams().m_vGrowth.x, 0.0f) << "no division by a lifetime of 0";
  EXPECT_EQ(affector->GetParams().m_vGrowth.y, 0.0f);

  // Particles of a 0 s lifetime die at the first update.
  ORV::CParticleArray& a = system->GetSourceParticleArray();
  ASSERT_GE(a.size(), 1u);
  *a.GetScaleXYRotZWArrayAt(0) = ORV::GVector4(1, 1, 0, 0);
  *a.GetAgeArrayAt(0) = 0.0f;
  affector->Update(&a, 0.0f, 0.016f);
  EXPECT_TRUE(a.IsDead(0));

  // -1 and 11 lie just outside the valid kinds 0 to 10. They are refused quietly: the result is
  // still 0 and no system appears.
  EXPECT_EQ(table_.CreateEffect(-1, nullptr, 4, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(table_.CreateEffect(11, nullptr, 4, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(table_.GetSystem(11), nullptr);
}

class BikeEffectsTest : public CarEffectTableTest {
 protected:
  // Every kind of the weather from the sample files, two bikes' emitters.
  void MakeEffects(int32_t weather) {
    table_.Init(CarEffects::kKinds, engine_);
    unsigned count = 0;
    const int32_t* order = CarEffects::CreationOrder(weather, &count);
    for (unsigned o = 0; o < count; ++o) {
      const std::string base = CarEffects::EffectFileBase(order[o], weather);
      CKD_IniFile pst, pt;
      LoadIniText(pst, SampleFile(base + ".pst"));
      LoadIniText(pt, SampleFile(base + ".pt"));
      table_.CreateEffect(order[o], nullptr, CarEffects::EmittersPerEntry(order[o]) * 2, &pst, &pt, nullptr);
    }
    // Take comes after the creation loop because a kind has no emitters to hand out before then.
    // Slots whose kind the weather does not create stay null, as the spray does on a dry track.
    bike_.Take(table_);
  }
  // Both wheels touch the given surface and the bike moves along +Z. The step of 0.25 s is coarse
  // on purpose of counting: four updates make a second.
  static SKD_EffectFrame Riding(float speed, int32_t surface) {
    SKD_EffectFrame f;
    f.m_fDt = 0.25f;
    f.m_fSpeed = speed;
    f.m_vVelocity = ORV::GVector3(0, 0, speed);
    for (SKD_EffectWheel& w : f.m_aWheels) {
      w.m_bTouching = true;
      w.m_iSurface = surface;
    }
    f.m_uExhausts = 2;
    return f;
  }
  CKD_BikeEffects bike_;
};

TEST_F(BikeEffectsTest, WheelSurfacesPickTheirEffects) {
  MakeEffects(0);
  for (int slot = 0; slot < CKD_BikeEffects::kSlots; ++slot) {
    if (slot != CKD_BikeEffects::kSprayFront && slot != CKD_BikeEffects::kSprayRear) {
      EXPECT_NE(bike_.GetEmitter(slot), nullptr) << slot;
    }
  }
  EXPECT_EQ(bike_.GetEmitter(CKD_BikeEffects::kSprayRear), nullptr) << "no spray on a dry track";
  using B = CKD_BikeEffects;
  // Surface 2 raises sand and dirt together, 19 grass, and 0 nothing. The remaining rows repeat
  // the sand case with one condition taken away each, so a failing row points to the condition
  // that was ignored.
  const struct {
    const char* name;
    int32_t surface;
    float speed, skid;
    bool particles, show, slot;
    std::vector<int> on;
  } cases[] = {
      {"sand", 2, 20, 0, true, true, true, {B::kSandFront, B::kSandRear, B::kDirtFront, B::kDirtRear}},
      {"grass", 19, 20, 0, true, true, true, {B::kGrassFront, B::kGrassRear}},
      {"tarmac, rolling", 0, 20, 0, true, true, true, {}},
      {"sand, no effect slot", 2, 20, 0, true, true, false, {}},
      {"sand, far bike", 2, 20, 0, true, false, true, {}},
      {"sand, particles off", 2, 20, 0, false, true, true, {}},
      {"sand, too slow", 2, 3, 0, true, true, true, {}},
  };
  for (const auto& c : cases) {
    // The bike drops its emitters before the table that owns them is released. Starting afresh
    // also keeps one row's running effects from passing for the next row's.
    bike_.Clear();
    table_.Release();
    MakeEffects(0);
    SKD_EffectFrame f = Riding(c.speed, c.surface);
    f.m_bParticlesOn = c.particles;
    f.m_bShowEffects = c.show;
    f.m_bHoldsEffectSlot = c.slot;
    for (SKD_EffectWheel& w : f.m_aWheels) w.m_fSkid = c.skid;
    bike_.Update(f);
    for (int slot = 0; slot < B::kSlots; ++slot) {
      // Slots not listed are checked to be off as well, so an effect on the wrong surface fails
      // the row.
      const bool want = std::find(c.on.begin(), c.on.end(), slot) != c.on.end();
      EXPECT_EQ(bike_.IsOn(slot), want) << c.name << " slot " << slot;
    }
    EXPECT_EQ(bike_.EmittedSurfaceEffects(), !c.on.empty()) << c.name;
  }
}

TEST_F(BikeEffectsTest, SmokeNeedsASecondOfSliding) {
  MakeEffects(0);
  SKD_EffectFrame f = Riding(20, 0);
  f.m_uStateBits = 0x600;
  f.m_aWheels[1].m_fSkid = 0.9f;
  // After the fourth update a full second has been slid and the smoke is still off; the fifth
  // turns it on.
  const bool expected[] = {false, false, false, false, true, true};  // 0.25 s steps
  for (bool on : expected) {
    bike_.Update(f);
    EXPECT_EQ(bike_.IsOn(CKD_BikeEffects::kSmokeRear), on);
  }
  // Released for a moment, the smoke comes back at once.
  f.m_aWheels[1].m_fSkid = 0.0f;
  // One update without skid turns the smoke off but does not clear the time already slid, so the
  // next sliding update shows it without another second's wait.
  bike_.Update(f);
  EXPECT_FALSE(bike_.IsOn(CKD_BikeEffects::kSmokeRear));
  f.m_aWheels[1].m_fSkid = 0.9f;
  bike_.Update(f);
  EXPECT_TRUE(bike_.IsOn(CKD_BikeEffects::kSmokeRear));
}

TEST_F(BikeEffectsTest, SparksFallDustBackfireAndHeat) {
  MakeEffects(0);
  SKD_EffectFrame f = Riding(20, 0);
  f.m_uContacts = 1;
  f.m_aiContactSurface[0] = 0;
  f.m_avContact[0] = ORV::GVector3(1, 0, 2);
  bike_.Update(f);
  EXPECT_TRUE(bike_.IsOn(CKD_BikeEffects::kSparks0));
  EXPECT_FALSE(bike_.IsOn(CKD_BikeEffects::kSparks1));
  // The sparks thin out with speed, from 200 a second at rest to 100 at speed 30. At 20, h is 2/3,
  // giving 66.7 + 66.7 = 133.3 a second, which the emitter holds as a period of 0.0075 s.
  const float h = 20.0f / 30.0f;
  EXPECT_FLOAT_EQ(bike_.GetEmitter(CKD_BikeEffects::kSparks0)->GetEmissionRate(), 1.0f / (200 * (1 - h) + 100 * h));
  EXPECT_EQ(bike_.GetEmitter(CKD_BikeEffects::kSparks0)->GetWorldMatrix().GetTranslation(), ORV::GVector3(1, 0, 2));
  EXPECT_LT(bike_.GetEmitter(CKD_BikeEffects::kSparks0)->GetEmissionParams().m_vDirection.z, 0.0f)
      << "against the bike's motion";

  f.m_uStateBits = 0xA00;
  // The same contact point now lies on sand, and with the new state bits it must give the fall
  // effect in place of the sparks, not beside them.
  f.m_aiContactSurface[0] = 2;
  bike_.Update(f);
  EXPECT_TRUE(bike_.IsOn(CKD_BikeEffects::kFall0)) << "a crash in the sand";
  EXPECT_FALSE(bike_.IsOn(CKD_BikeEffects::kSparks0));
  f.m_bRiderContact = true;
  // The rider's contact carries its own surface, separate from the bike's contact list.
  f.m_iRiderSurface = 11;
  bike_.Update(f);
  EXPECT_TRUE(bike_.IsOn(CKD_BikeEffects::kFallRider));

  SKD_EffectFrame quiet = Riding(5, 0);
  quiet.m_bBackfire = true;
  int puffs = 0;
  for (int i = 0; i < 12; ++i) {
    bike_.Update(quiet);
    // The flag is raised for the first update alone, so the puffs that follow come from the
    // effect's own countdown. Twelve updates leave three in which it must be off again.
    quiet.m_bBackfire = false;
    puffs += bike_.IsOn(CKD_BikeEffects::kExhaust0);
  }
  EXPECT_EQ(puffs, 9) << "a backfire puffs for nine updates";

  // The values fit a straight fade of 0.0002 per unit of speed, from 0.004 at 10 down to 0 at 30:
  // at 20 that leaves 0.002 and at 29 0.0002. At 5 the strength stays at its full 0.004, and at 35
  // there is no heat source at all.
  const struct {
    float speed;
    bool heat;
    float strength;
  } heats[] = {{5, true, 0.004f}, {20, true, 0.002f}, {29, true, 0.0002f}, {35, false, 0}};
  for (const auto& c : heats) {
    bike_.Update(Riding(c.speed, 0));
    ORV::GVector3 at;
    float strength = 0;
    EXPECT_EQ(bike_.GetHeatSource(at, strength), c.heat) << c.speed;
    if (c.heat) {
      EXPECT_NEAR(strength, c.strength, 1e-6f) << c.speed;
    }
  }
}

TEST_F(BikeEffectsTest, WetTracksOnlySprayAndDirt) {
  MakeEffects(3);
  EXPECT_EQ(bike_.GetEmitter(CKD_BikeEffects::kSmokeRear), nullptr);
  SKD_EffectFrame f = Riding(20, 0);
  // The wheels stand on surface 0, which raises nothing on a dry track, so the sprays here come
  // from the wet flag.
  f.m_bWet = true;
  bike_.Update(f);
  EXPECT_TRUE(bike_.IsOn(CKD_BikeEffects::kSprayFront));
  EXPECT_TRUE(bike_.IsOn(CKD_BikeEffects::kSprayRear));
  f.m_fDistanceKey = 1000.0f;
  bike_.Update(f);
  // Distance is applied to the start colour's alpha, so newly emitted spray is invisible at this
  // key.
  EXPECT_EQ(bike_.GetEmitter(CKD_BikeEffects::kSprayRear)->GetEmissionParams().m_oStartColor.GetAlpha(), 0)
      << "spray fades out with distance";
}

}  // namespace
