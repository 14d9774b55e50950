// The particle section on the recording device: the table of systems and
// their resolution flags across updates and synchronisations, which pass
// draws which system, the low-resolution pass with its clear, blur and
// composite, the scene depth handed to every system, and the references
// that keep a system alive while the render side still lists it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/anim/ParticleSystem.h"
#include "engine/render/IParticleMaterial.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArchive.h"
#include "engine/render/MaterialManager.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/renderlib/ParticleRenderSection.h"
#include "gamelib/renderlib/tests/SectionTestSupport.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"
#include "orv/Memory.h"

namespace RenderLib {
namespace {

// A particle system that notes on the recorder when it is drawn.
class NotedParticles : public ORV::CParticleSystem {
 public:
  NotedParticles(pl::gfx::IRecorder* recorder, const char* name) : m_pRecorder(recorder), m_sName(name) {}
  void Render(const ORV::CRenderDeviceStateContext& context, const ORV::CCamera* camera, uint32_t flags) const override {
    m_pRecorder->Note("particles " + m_sName);
    ORV::CParticleSystem::Render(context, camera, flags);
  }

 private:
  pl::gfx::IRecorder* m_pRecorder;
  std::string m_sName;
};

int ParticleRefs(const ORV::Object* o) { return o->GetRefCounter(); }

class ParticleSectionTest : public SectionObjectsTest {
 protected:
  void SetUp() override {
    SectionObjectsTest::SetUp();
    CopyEffect("GENERICPARTICLE", "Media/Shaders/GENERICPARTICLE.FXOBJ");
    ORV::RegisterMaterialArchiveTypes();
    ORV::RegisterTextureArchiveTypes();
    sprite_ = Own(ORV::CTextureManager::Create(ORV::ClassId::CDX9Texture2d));
    world_ = static_cast<Base3dWorld*>(Base3dWorld::Create());
    world_->SetEngine(nullptr, &targets_);
    section_ = ORV::GMemNew<ParticleRenderSection>(ORV::gmem, __FILE__, __LINE__, __func__);
  }
  void TearDown() override {
    section_->Release();
    world_->Release();
    if (lowRes_) lowRes_->Release();
    SectionObjectsTest::TearDown();
  }
  // A new section; the manager hands out no low-resolution target.
  void Fresh() {
    section_->Release();
    section_ = ORV::GMemNew<ParticleRenderSection>(ORV::gmem, __FILE__, __LINE__, __func__);
    targets_.textures.clear();
  }
  // The low-resolution render target the world's manager hands out as 7.
  void GiveLowResTarget() {
    if (lowRes_) lowRes_->Release();
    auto* texture = static_cast<ORV::ITexture2d*>(ORV::CTextureManager::Create(ORV::ClassId::CDX9Texture2d));
    ASSERT_EQ(ORV::TEXRESULT_SUCCESS,
              texture->Initialize(16, 12, 1, ORV::TEXFMT_A8R8G8B8, ORV::PALETTEFORMAT_NONE, ORV::TEXMEMPOOL_DEFAULT,
                                  ORV::TEXFLAG_RENDERTARGET, 0, ORV::MULTISAMPLE_NONE));
    lowRes_ = texture;
    targets_.textures[ParticleRenderSection::kLowResTarget] = lowRes_;
  }
  // A system with live particles to draw (hidden when asked).
  NotedParticles* System(const char* name, bool hidden = false) {
    auto* system = Own(ORV::GMemNew<NotedParticles>(ORV::gmem, __FILE__, __LINE__, __func__, rec_, name));
    EXPECT_EQ(ORV::eParticleSystem_Success,
              system->Initialize(1, 8, 2, ORV::TString<char>("GenericParticle.fxobj"), *sprite_, nullptr, false));
    ORV::CParticleArray& source = system->GetSourceParticleArray();
    for (unsigned i = 0; i < 3; ++i) *source.GetScaleXYRotZWArrayAt(i) = ORV::GVector4(1, 1, 0, 0);
    float t = 0.0f, dt = 0.1f;
    system->Update(t, dt);
    system->SwapBuffers();
    EXPECT_TRUE(system->AnyActiveRenderingParticles());
    if (hidden) system->SetFlags(1, 1);
    return system;
  }
  // Update and synchronisation, as the world runs them.
  void Frame() {
    section_->SetFlags(3);
    section_->Update(nullptr, 0.0f, 1.0f / 60.0f);
    section_->Synchronize();
  }
  // The particle notes of the last render, in order, with the clear of
  // the low-resolution buffer, its blur passes and "|" where it was laid
  // over the scene.
  std::vector<std::string> Drawn() {
    std::vector<std::string> out;
    for (const std::string& line : rec_->Calls()) {
      if (line.rfind("particles ", 0) == 0) out.push_back(line.substr(10));
      if (line.rfind("Clear(", 0) == 0 && line.find("0xFF000000") != std::string::npos) out.push_back("clear");
      if (line.rfind("DrawPrimitiveUP(5,", 0) == 0) out.push_back("blur");  // the blur's two passes
      if (line.rfind("DrawPrimitiveUP(4,", 0) == 0) out.push_back("|");     // the composite
    }
    return out;
  }

  NotingTargets targets_;
  Base3dWorld* world_ = nullptr;
  ParticleRenderSection* section_ = nullptr;
  ORV::ITexture* sprite_ = nullptr;
  ORV::ITexture* lowRes_ = nullptr;
};

TEST_F(ParticleSectionTest, NewSystemsStartSharpAndKeepTheirFlagsAcrossRebuilds) {
  ASSERT_EQ(1, section_->Init(device_, nullptr, world_));
  NotedParticles* smoke = System("smoke");
  NotedParticles* dirt = System("dirt");
  section_->AddObject(smoke);
  section_->AddObject(dirt);
  section_->SetFlags(3);
  section_->Update(nullptr, 0.0f, 0.0f);
  EXPECT_FALSE(section_->HaveObjectsChanged());
  ASSERT_EQ(2u, section_->GetUpdateTable().size());
  for (const auto& e : section_->GetUpdateTable()) EXPECT_EQ(1, e.fullResolution);
  EXPECT_TRUE(section_->GetRenderTable().empty()) << "the render side sees it at the synchronisation";

  section_->SetFullResolution(smoke, false);
  NotedParticles* spray = System("spray");
  section_->SetFullResolution(spray, false);  // not in the section yet: added
  section_->Synchronize();
  ASSERT_EQ(3u, section_->GetRenderTable().size());
  EXPECT_TRUE(std::is_sorted(section_->GetRenderTable().begin(), section_->GetRenderTable().end(),
                             [](const auto& a, const auto& b) { return a.system < b.system; }));

  // The objects change: the table is rebuilt from them, smoke keeps its flag.
  section_->AddObject(spray);
  NotedParticles* sparks = System("sparks");
  section_->AddObject(sparks);
  Frame();
  ASSERT_EQ(4u, section_->GetRenderTable().size());
  for (const auto& e : section_->GetRenderTable()) {
    const bool blurred = e.system == smoke || e.system == spray;
    EXPECT_EQ(blurred ? 0 : 1, e.fullResolution);
  }
}

TEST_F(ParticleSectionTest, EachSystemIsDrawnByThePassItsFlagNames) {
  struct Case {
    const char* name;
    bool lowResTarget;
    std::vector<std::string> drawn;
  } cases[] = {
      // blurred smoke into the cleared buffer, the composite, then the sharp ones
      {"with the low-resolution target", true, {"clear", "smoke", "blur", "blur", "|", "dirt"}},
      {"without it everything is sharp", false, {"smoke", "dirt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    if (c.lowResTarget) GiveLowResTarget();
    ASSERT_EQ(1, section_->Init(device_, nullptr, world_));
    NotedParticles* smoke = System("smoke");
    NotedParticles* dirt = System("dirt");
    NotedParticles* hiddenSmoke = System("hidden smoke", true);
    NotedParticles* hiddenDirt = System("hidden dirt", true);
    for (NotedParticles* s : {smoke, dirt, hiddenSmoke, hiddenDirt}) section_->AddObject(s);
    Frame();
    section_->SetFullResolution(smoke, false);
    section_->SetFullResolution(hiddenSmoke, false);
    Frame();
    const ORV::SViewport before = device_->GetViewport();
    rec_->Clear();
    EXPECT_EQ(1, section_->Render(device_, Camera(), nullptr, 0.0f, 0.0f));
    std::vector<std::string> drawn = Drawn();
    // The two sharp systems come in address order; compare as a set there.
    if (drawn.size() >= 2) std::sort(drawn.end() - (c.lowResTarget ? 1 : 2), drawn.end());
    std::vector<std::string> expected = c.drawn;
    std::sort(expected.end() - (c.lowResTarget ? 1 : 2), expected.end());
    EXPECT_EQ(expected, drawn);
    EXPECT_EQ(before, device_->GetViewport()) << "the scene's viewport is back";
  }
}

TEST_F(ParticleSectionTest, TheBufferIsBlurredAndLaidOverTheSceneOnlyWhenSomethingIsBlurred) {
  GiveLowResTarget();
  ASSERT_EQ(1, section_->Init(device_, nullptr, world_));
  EXPECT_EQ(lowRes_, section_->GetLowResTarget());
  NotedParticles* dirt = System("dirt");
  section_->AddObject(dirt);
  Frame();
  rec_->Clear();
  world_->TakeBackgroundCovered();
  section_->Render(device_, Camera(), nullptr, 0.0f, 0.0f);
  EXPECT_EQ((std::vector<std::string>{"dirt"}), Drawn()) << "no blurred system: no buffer, no composite";
  EXPECT_TRUE(world_->TakeBackgroundCovered()) << "particles may lie over the background: the motion blur is told";

  section_->SetFullResolution(dirt, false);
  Frame();
  rec_->Clear();
  section_->Render(device_, Camera(), nullptr, 0.0f, 0.0f);
  EXPECT_EQ((std::vector<std::string>{"clear", "dirt", "blur", "blur", "|"}), Drawn());
  // The composite writes colour only, adding the particles over the scene
  // scaled by what they let through.
  const std::vector<std::string> states = rec_->CallsStartingWith("SetRenderState(");
  EXPECT_NE(states.end(), std::find(states.begin(), states.end(), "SetRenderState(168,7)")) << "colour write red, green, blue";
}

// The sharp pass keeps the scene's depth test (what stands in front of a
// particle hides it) and writes no depth of its own.
TEST_F(ParticleSectionTest, SharpParticlesAreTestedAgainstTheScenesDepth) {
  ASSERT_EQ(1, section_->Init(device_, nullptr, world_));
  section_->AddObject(System("dirt"));
  Frame();
  rec_->Clear();
  section_->Render(device_, Camera(), nullptr, 0.0f, 0.0f);
  // The states in force at the system's draw: the last sent before it.
  const std::vector<std::string>& calls = rec_->Calls();
  const auto noted = std::find(calls.begin(), calls.end(), "particles dirt");
  const auto draw = std::find_if(noted, calls.end(), [](const std::string& c) { return c.rfind("DrawIndexed", 0) == 0; });
  ASSERT_NE(calls.end(), draw);
  const auto last = [&](const std::string& state) {
    std::string value = "unset";
    for (auto c = calls.begin(); c != draw; ++c)
      if (c->rfind(state, 0) == 0) value = *c;
    return value;
  };
  EXPECT_EQ("SetRenderState(7,1)", last("SetRenderState(7,")) << "depth test on";
  EXPECT_EQ("SetRenderState(14,0)", last("SetRenderState(14,")) << "no depth writes";
}

// The blurred systems, drawn where no depth buffer of the scene's size is
// bound, read the scene's depth copy; the sharp ones are tested against
// the depth buffer and read none. Without the buffer every system is sharp.
TEST_F(ParticleSectionTest, BlurredSystemsSampleTheSceneDepth) {
  for (const bool lowResTarget : {true, false}) {
    SCOPED_TRACE(lowResTarget ? "with the low-resolution target" : "without it");
    Fresh();
    if (lowResTarget) GiveLowResTarget();
    ASSERT_EQ(1, section_->Init(device_, nullptr, world_));
    auto* depth = Own(ORV::CTextureManager::Create(ORV::ClassId::CDX9Texture2d));
    SectionTargetSet set;
    set.inputDepth = depth;
    depth->AddRef();
    section_->SetTargets(set);
    NotedParticles* blurred = System("blurred");
    NotedParticles* hidden = System("hidden blurred", true);
    NotedParticles* sharp = System("sharp");
    for (NotedParticles* s : {blurred, hidden, sharp}) section_->AddObject(s);
    Frame();
    section_->SetFullResolution(blurred, false);
    section_->SetFullResolution(hidden, false);
    Frame();
    section_->Render(device_, Camera(), nullptr, 0.0f, 0.0f);
    for (NotedParticles* s : {blurred, hidden})
      EXPECT_EQ(lowResTarget ? depth : nullptr, s->GetParticleMaterial()->GetTexture(1));
    EXPECT_EQ(nullptr, sharp->GetParticleMaterial()->GetTexture(1));
  }
}

TEST_F(ParticleSectionTest, ARemovedSystemLivesUntilTheRenderSideLetsGo) {
  ASSERT_EQ(1, section_->Init(device_, nullptr, world_));
  NotedParticles* smoke = System("smoke");
  const int own = ParticleRefs(smoke);
  section_->AddObject(smoke);
  Frame();
  EXPECT_EQ(own + 3, ParticleRefs(smoke)) << "the objects and both tables";
  section_->ClearObjects();
  section_->SetFlags(3);
  section_->Update(nullptr, 0.0f, 0.0f);
  EXPECT_EQ(own + 1, ParticleRefs(smoke)) << "still listed for the frame being drawn";
  rec_->Clear();
  section_->Render(device_, Camera(), nullptr, 0.0f, 0.0f);
  EXPECT_EQ((std::vector<std::string>{"smoke"}), Drawn());
  section_->Synchronize();
  EXPECT_EQ(own, ParticleRefs(smoke));
  rec_->Clear();
  section_->Render(device_, Camera(), nullptr, 0.0f, 0.0f);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(ParticleSectionTest, NothingIsDrawnWithTheRenderBitClear) {
  ASSERT_EQ(1, section_->Init(device_, nullptr, world_));
  section_->AddObject(System("smoke"));
  Frame();
  section_->SetFlags(1);
  rec_->Clear();
  world_->TakeBackgroundCovered();
  section_->Render(device_, Camera(), nullptr, 0.0f, 0.0f);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_FALSE(world_->TakeBackgroundCovered()) << "nothing drawn over the background";
}

}  // namespace
}  // namespace RenderLib
