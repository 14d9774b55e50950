// Objects reaching sections through a world: property names and
// ORV_Category against the sections' object flags, the reflection filter,
// shadow casters, the no-flag section and the classes it refuses; the named
// lights with the environment suffix; the default light found late; dynamic
// reflections; the blink of the no-flag section.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/ParticleSystem.h"
#include "engine/scene/AmbientLight.h"
#include "engine/scene/Camera.h"
#include "engine/scene/DirectionalLight.h"
#include "engine/scene/Model3d.h"
#include "engine/scene/PointLight.h"
#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/CWorldScene.h"
#include "gamelib/renderlib/NoFlagRenderSection.h"
#include "gamelib/renderlib/ObjectCategory.h"
#include "gamelib/renderlib/RenderItem.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"
#include "orv/GVariant.h"

namespace RenderLib {
namespace {

// Builds worlds from pipeline text and checks which sections each object ends up in, which lights
// a name resolves to and how dynamic reflections are kept. In the distribution tests, objects get
// their properties first, go into the world through AddObject() or TransferResources(), and are
// looked up in the sections after Sync(), because the section lists are filled at the
// synchronisation point. The pipeline below serves most tests. Its object flags differ in case
// from the properties the tests set, so matching has to ignore case. Track and Mirror share one
// flag and differ in their reflection setting, which shows the reflection filter on its own.
const char kDistributionPipeline[] = R"(<WorldXmlConfig WorldName="T" LightForStatics="Sun" LightForDynamics="Moon" AmbientLight="Sky"
    StaticORVCategories="Static" DynamicORVCategories="Dynamic">
  <WorldRenderSection ClassId="Default" WRSectionName="Track" ObjectFlag="track" Sorting="Sort"
      SortingFunctor="SortMeshesByMaterial" DefaultDirLight="Later"/>
  <WorldRenderSection ClassId="Default" WRSectionName="Mirror" ObjectFlag="Track" Reflection="Precomputed"/>
  <WorldRenderSection ClassId="Default" WRSectionName="Casters" ObjectFlag="ShadowCast"/>
  <WorldRenderSection ClassId="Default" WRSectionName="Cast" ObjectFlag="reflexcast"/>
  <Scene Type="Main" AddNoFlagRenderSection="true">
    <RenderSectionName Name="Track" VisibilityCheckType="EachObject" OutputRenderTarget="COLOR_DEFAULT"/>
  </Scene>
</WorldXmlConfig>)";

class DistributionTest : public WorldEngineTest {
 protected:
  // The fixture gives up its own references first, then the base fixture takes the engine down.
  void TearDown() override {
    for (ORV::CObject3d* o : objects_) o->Release();
    WorldEngineTest::TearDown();
  }
  // Takes over the reference the caller got from Create(), so a test must not release the object
  // itself. The order of the calls is also the order in objects_, which the first test relies on
  // when it compares name lists.
  ORV::CObject3d* Make(ORV::CObject3d* object, const char* name) {
    object->SetName(ORV::TString<char>(name));
    objects_.push_back(object);
    return object;
  }
  ORV::CObject3d* Model(const char* name) { return Make(ORV::CModel3d::Create(), name); }
  // Names of the section's objects, in order.
  std::vector<std::string> Names(CWorldRenderSection* section) {
    // A null section gives an empty list, so a section that was never made shows up as a mismatch
    // against expected names instead of a crash.
    std::vector<std::string> out;
    for (unsigned i = 0; section && i < section->GetObjects().GetSize(); ++i)
      out.push_back(section->GetObjects().GetAt(i)->DebugGetName().c_str());
    return out;
  }
  std::vector<ORV::CObject3d*> objects_;
};

using NameList = std::vector<std::string>;

// One object per rule. A plain track object reaches Track but not Mirror, and ReflexCast adds
// Mirror and Cast. ReflexOnly set to true leaves Mirror alone. ReflexOnly set to false still has
// an effect: "odd" has ReflexCast too, yet stays out of Mirror while Track and Cast take it.
TEST_F(DistributionTest, ObjectsReachTheSectionsTheirPropertiesName) {
  Start(kDistributionPipeline);
  ORV::CObject3d* road = Model("road");
  SetObjectCategory(road, "TRACK");
  ORV::CObject3d* glass = Model("glass");
  SetObjectCategory(glass, "Track");
  SetObjectProperty(glass, "ReflexCast", ORV::GVariant(true));
  ORV::CObject3d* ghost = Model("ghost");
  SetObjectCategory(ghost, "track");
  SetObjectProperty(ghost, "ReflexOnly", ORV::GVariant(true));
  ORV::CObject3d* odd = Model("odd");
  SetObjectCategory(odd, "track");
  SetObjectProperty(odd, "ReflexOnly", ORV::GVariant(false));
  SetObjectProperty(odd, "ReflexCast", ORV::GVariant(true));
  ORV::CObject3d* caster = Model("caster");
  // The shadow caster is chosen by an object flag, not by a property: bit 0x20 is enough to reach
  // the ShadowCast section and to keep the object out of the no-flag section.
  caster->SetFlags(0x20, ~0u);
  ORV::CObject3d* number = Model("number");
  SetObjectProperty(number, "ORV_Category", ORV::GVariant(7));  // not text: counts as absent
  Make(ORV::CPointLight::Create(), "lamp");
  ORV::CObject3d* sun = Make(ORV::CDirectionalLight::Create(), "sun");
  ORV::CObjects3dManager list;
  for (ORV::CObject3d* o : objects_) list.Add(o);
  // Only the object list is handed over; the other six resource lists may be null.
  world_->TransferResources(&list, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  world_->AddObject(road, false);  // a second time: no second entry anywhere
  Sync();
  Sync();
  // The vectors are compared in order, so the table also requires that a section keeps its objects
  // in the order they were added. The second AddObject() of "road" would show here as a repeated
  // name.
  const std::map<std::string, NameList> expected = {
      {"Track", {"road", "glass", "odd"}},
      {"Mirror", {"glass", "ghost"}},
      {"Casters", {"caster"}},
      {"Cast", {"glass", "odd"}},
      {"RenderSectionNoFlag", {"number", "lamp"}},
  };
  for (const auto& [name, names] : expected) EXPECT_EQ(names, Names(Section(name.c_str()))) << name;
  EXPECT_EQ(2u, world_->GetLights().GetSize());  // lamp and sun
  // The sun is in no expected list, not even that of the no-flag section, which does take the
  // point light. It must still be held by the world itself.
  EXPECT_TRUE(world_->GetObjects3dManager().Contains(sun));
  EXPECT_EQ(ClassId::NoFlagRenderSection, Section("RenderSectionNoFlag")->GetClassId());
}

// With no sections in the pipeline and no scene asking for a no-flag section, none is made on the
// quiet: the count stays 0 and the object is held by the world alone.
TEST_F(DistributionTest, ObjectsWithoutSectionsStayInTheWorld) {
  Start(R"(<WorldXmlConfig WorldName="T"/>)");
  ORV::CObject3d* road = Model("road");
  world_->AddObject(road, false);
  Sync();
  EXPECT_TRUE(world_->GetObjects3dManager().Contains(road));
  EXPECT_EQ(0u, world_->GetSectionCount());
}

TEST_F(DistributionTest, NamedLightsFollowTheEnvironmentSuffix) {
  // Lights registered before the world has its configuration are found by
  // ResolveLights once it has one.
  auto create = ORV::TRegistry<ORV::CWorld>::GetInstance()->GetCreateFunc(ClassId::Base3dWorld);
  // Made by hand instead of through Start(), because the lights have to be in the world before
  // InitFromXML() gives it the names to look for.
  world_ = static_cast<Base3dWorld*>(create());
  world_->SetEngine(engine_, &targets_);
  ORV::CObject3d* sunHill = Make(ORV::CDirectionalLight::Create(), "Sun@hill");
  ORV::CObject3d* sun = Make(ORV::CDirectionalLight::Create(), "Sun");
  ORV::CObject3d* lampHill = Make(ORV::CDirectionalLight::Create(), "Lamp@hill");
  ORV::CObject3d* lamp = Make(ORV::CDirectionalLight::Create(), "Lamp");
  ORV::CObject3d* sky = Make(ORV::CAmbientLight::Create(), "Sky@hill");
  // The plain "Sun" and "Lamp" go in ahead of their "@hill" forms, so a search that simply took
  // the first match would return the wrong light.
  for (ORV::CObject3d* o : {sun, sunHill, lamp, lampHill, sky}) world_->AddObject(o, false);
  const std::string pipe = xmltest::MakeCache(dir_, "pipe.xml", kDistributionPipeline);
  // The suffix comes from the file name: "hill_env.xml" makes "Sun" look for "Sun@hill". The
  // content plays no part here, as the file holds one empty element.
  const std::string env = xmltest::MakeCache(dir_, "hill_env.xml", "<E/>");
  ASSERT_TRUE(world_->InitFromXML(ORV::TString<char>(pipe.c_str()), ORV::TString<char>(env.c_str())));
  // Reading the configuration stores the names only; the light pointers stay null until
  // ResolveLights() runs.
  EXPECT_EQ(nullptr, world_->GetStaticLight());
  world_->ResolveLights();
  EXPECT_EQ(sunHill, world_->GetStaticLight());
  EXPECT_EQ(sky, world_->GetAmbientLight());
  EXPECT_EQ(nullptr, world_->GetDynamicLight());  // no "Moon"
  // Lower-case "sun" finds "Sun@hill", so the lookup ignores case and applies the suffix as well.
  EXPECT_EQ(sunHill, world_->FindDirectionalLight("sun"));
  EXPECT_EQ(lampHill, world_->FindDirectionalLight("Lamp"));
  EXPECT_EQ(nullptr, world_->FindDirectionalLight("Sky"));  // an ambient light is not directional
  EXPECT_EQ(sky, world_->FindAmbientLight("Sky"));
  Sync();
}

// Track names "Later" as its default light before such a light exists. The failed lookup has to
// stay pending and be tried again at a later Sync(), not be dropped after the first miss.
TEST_F(DistributionTest, ADefaultLightThatAppearsLaterIsPickedUpAtTheNextSync) {
  Start(kDistributionPipeline);
  world_->CreateScene(ORV::TString<char>("Main"), ORV::TString<char>("View"), world_->GetWorldCamera());
  Sync();
  EnableAll();
  CWorldRenderSection* track = Section("Track");
  ASSERT_NE(nullptr, track);
  Sync();
  EXPECT_TRUE(track->IsLightLookupPending());
  EXPECT_EQ(nullptr, track->GetDefaultLight());
  ORV::CObject3d* later = Make(ORV::CDirectionalLight::Create(), "Later");
  world_->AddObject(later, false);
  Sync();
  EXPECT_EQ(later, track->GetDefaultLight());
  EXPECT_FALSE(track->IsLightLookupPending());
  // One more Sync() after the lookup has ended checks that the light found is kept.
  Sync();
  EXPECT_EQ(later, track->GetDefaultLight());
}

// Follows the changed mark through its life: the Sync() that adds the object leaves it set,
// Update() only queues the rebuild and leaves it set too, and the next Sync() runs the rebuild and
// clears it.
TEST_F(DistributionTest, ASectionWhoseObjectsChangedWaitsForItsRecords) {
  Start(kDistributionPipeline);
  world_->CreateScene(ORV::TString<char>("Main"), ORV::TString<char>("View"), world_->GetWorldCamera());
  Sync();
  EnableAll();
  ORV::CObject3d* road = Model("road");
  SetObjectCategory(road, "track");
  world_->AddObject(road, false);
  Sync();
  CWorldRenderSection* track = Section("Track");
  ASSERT_EQ(1u, track->GetObjects().GetSize());
  EXPECT_TRUE(track->HaveObjectsChanged());
  float time = 0.0f, elapsed = 0.02f;
  world_->Update(time, elapsed);  // the section queues its plug-in rebuild
  EXPECT_TRUE(track->HaveObjectsChanged());
  Sync();
  EXPECT_FALSE(track->HaveObjectsChanged());
}

TEST_F(DistributionTest, DynamicReflectionsKeepTheFirstIdAndGoById) {
  Start(kDistributionPipeline);
  struct Mirror : IDynamicReflection {
    const ORV::GMatrix& ReadMatrix() const override { return ORV::GMatrix::IDENTITY; }
  } first, second;
  ORV::CObject3d* a = Model("a");
  ORV::CObject3d* b = Model("b");
  // A null object or a null reflection is refused with false and leaves no entry, as the count of
  // 2 further down confirms.
  EXPECT_FALSE(world_->AddDynamicReflection(nullptr, &first));
  EXPECT_FALSE(world_->AddDynamicReflection(a, nullptr));
  world_->AddDynamicReflection(a, &first);
  // The object already has an entry, so this call changes nothing: the first reflection stays and
  // the count is 2 after three valid calls.
  world_->AddDynamicReflection(a, &second);
  world_->AddDynamicReflection(b, &first);
  Sync();
  EXPECT_EQ(&first, world_->GetDynamicReflection(a));
  EXPECT_EQ(&first, world_->GetDynamicReflection(b));
  EXPECT_EQ(2u, world_->GetDynamicReflectionCount());
  // Removal goes by the reflection, not by the object, so one call drops the entries of both a and
  // b. It also leaves the world without a pointer to these local objects when the test ends.
  world_->RemoveDynamicReflection(&first);
  Sync();
  EXPECT_EQ(nullptr, world_->GetDynamicReflection(a));
  EXPECT_EQ(0u, world_->GetDynamicReflectionCount());
}

// The level grows by 5 a render: 5 after the first and 250 after the fiftieth. The next step would
// give 255 but wraps to 0, so a cycle takes 51 renders, and the 53 made here run just past its
// end.
TEST_F(DistributionTest, TheNoFlagSectionBlinks) {
  Start(kDistributionPipeline);
  auto* noFlag = static_cast<NoFlagRenderSection*>(world_->GetNoFlagSection());
  ASSERT_NE(nullptr, noFlag);
  EXPECT_EQ(noFlag, world_->GetNoFlagSection());  // made once
  std::vector<uint32_t> levels;
  for (int i = 0; i < 53; ++i) {
    noFlag->Render(engine_->GetRenderDevice(), nullptr, nullptr, 0.0f, 0.0f);
    levels.push_back(noFlag->GetBlinkLevel());
  }
  EXPECT_EQ(5u, levels[0]);
  EXPECT_EQ(250u, levels[49]);
  EXPECT_EQ(0u, levels[50]);
  EXPECT_EQ(5u, levels[51]);
}

// The project's race pipeline: the race view draws every dynamic object,
// reflection caster or not (the sector line, the spline ribbon, the bikes),
// unmirrored, and the particle systems reach their section; only the
// reflection scene mirrors, and only the casters.
TEST_F(DistributionTest, TheRacePipelineDrawsEveryDynamicObjectAndMirrorsOnlyTheCasters) {
#ifndef RENDERLIB_SOURCE_DIR
  GTEST_SKIP() << "the source folder is not known";
#else
  std::ifstream file(std::string(RENDERLIB_SOURCE_DIR) + "/data/Data/RacePipeline.xml");
  std::stringstream text;
  text << file.rdbuf();
  // A file that could not be opened also gives empty text, so the test stops here instead of
  // starting a world from nothing.
  ASSERT_FALSE(text.str().empty());
  Start(text.str());
  for (const char* type : {"Race", "Reflection"})
    world_->CreateScene(ORV::TString<char>(type), ORV::TString<char>(type), world_->GetWorldCamera());
  ORV::CObject3d* line = Model("DrawLine");
  SetObjectCategory(line, "Dynamic");
  ORV::CObject3d* chassis = Model("Chassis");
  SetObjectCategory(chassis, "Dynamic");
  SetObjectProperty(chassis, "ReflexCast", ORV::GVariant(true));
  // The particle system gets no category, unlike the two models, so its place in the race view
  // cannot come from one.
  ORV::CObject3d* smoke = Make(ORV::CParticleSystem::Create(), "smoke");
  for (ORV::CObject3d* o : {line, chassis, smoke}) world_->AddObject(o, false);
  Sync();
  Sync();
  // Gathers the names in the scene's bound sections whose mirrored state matches the argument. A
  // set is used because an object may sit in several sections, and a section may be bound more
  // than once.
  const auto drawn = [this](const char* sceneName, bool mirrored) {
    std::set<std::string> names;
    CWorldScene* scene = world_->GetScene(ORV::Hash64(sceneName));
    // ASSERT_NE cannot be used in a lambda that returns a value, so a missing scene is reported
    // here and the loop condition guards against the null pointer.
    EXPECT_NE(nullptr, scene) << sceneName;
    for (unsigned b = 0; scene && b < scene->GetBindingCount(); ++b) {
      CWorldRenderSection* section = scene->GetBinding(b).section;
      // The inner comparison is true for a section that mirrors. Comparing it with the argument
      // skips the section when the two differ, so one test serves both kinds.
      if (!section || (section->GetReflection() != CWorldRenderSection::REFLECTION_NONE) != mirrored) continue;
      for (const std::string& n : Names(section)) names.insert(n);
    }
    return names;
  };
  EXPECT_EQ((std::set<std::string>{"DrawLine", "Chassis", "smoke"}), drawn("Race", false));
  EXPECT_TRUE(drawn("Race", true).empty()) << "nothing mirrored in the race view";
  EXPECT_EQ((std::set<std::string>{"Chassis"}), drawn("Reflection", true));
#endif
}

}  // namespace
}  // namespace RenderLib
