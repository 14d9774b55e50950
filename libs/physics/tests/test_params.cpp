/*
 * Checks how a bike's parameter set is built up and shared. A set starts from built-in values,
 * then takes the family's default file and then the bike's own file, so the later source wins for
 * each key it names. The library keeps sets by path and hands out the same pointer again, and the
 * number of document opens shows what was really read. Most tests register XML text with a scoped
 * document source in place of files on disk. Because the library lives as long as the process,
 * tests that count opens or need a first load use folder names not used before.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "libs/physics/ParameterSet.h"
#include "libs/physics/PowerCurve.h"
#include "libs/physics/tests/FakeXml.h"
#include "orv/Memory.h"

namespace {

using Physics::ParameterSet;

// Makes every engine allocation fail while it lives; blocks made before go
// back to the real allocator.
class ScopedFailingAllocator : public ORV::IAllocator {
 public:
  // Instance() yields a reference, so assigning to it swaps the allocator for the whole process.
  // The old one is saved first, since the destructor and the freeing calls need it.
  ScopedFailingAllocator() : m_real(Instance()) { Instance() = this; }
  ~ScopedFailingAllocator() override { Instance() = m_real; }
  void* Alloc(size_t, const char*, unsigned, const char*, int) override { return nullptr; }
  void* Calloc(size_t, size_t, const char*, unsigned, const char*) override { return nullptr; }
  void* Realloc(void*, size_t, const char*, unsigned, const char*) override { return nullptr; }
  // Blocks freed during the failing scope came from the real allocator and have to return to it;
  // refusing them would leak.
  void Dealloc(void* b, const char* f, unsigned l, const char* fn, int t) override { m_real->Dealloc(b, f, l, fn, t); }
  void* MemAlign(size_t, size_t, const char*, unsigned, const char*, int) override { return nullptr; }
  void* MemAlignRealloc(void*, size_t, size_t, const char*, unsigned, const char*) override { return nullptr; }
  void MemAlignFree(void* b, const char* f, unsigned l, const char* fn, int t) override {
    m_real->MemAlignFree(b, f, l, fn, t);
  }

 private:
  // Not owned; it must outlive this object.
  ORV::IAllocator* m_real;
};

// The last field of a block is checked along with earlier ones, because a field left out or put in
// the wrong order would shift the values behind it.
TEST(ParamFields, BuiltInValuesOfEveryBlock) {
  ParameterSet s;
  EXPECT_EQ(s.m_Vehicle.iIterations, 1);
  EXPECT_EQ(s.m_Vehicle.fMass, 2000.0f);
  EXPECT_EQ(s.m_Vehicle.fAuxBrakeValue, 1.5f);
  EXPECT_EQ(s.m_Vehicle.fMaxSlipstreamSideDistance, 8.0f);  // last vehicle field
  EXPECT_EQ(s.m_FrontWheel.fSpringStiffness, 50000.0f);
  EXPECT_EQ(s.m_RearWheel.fAcquaPlaningStartDelay, 0.2f);  // last wheel field
  EXPECT_EQ(s.m_Engine.iNumGears, 6);
  EXPECT_EQ(s.m_Engine.afGearRatios[0], -2.9f);
  EXPECT_EQ(s.m_Engine.afGearRatios[7], 1.18f);
  EXPECT_EQ(s.m_Engine.afTorqueCoeff[14], 1.0f);
  EXPECT_EQ(s.m_Engine.afTorqueCoeff[39], 0.6f);
  EXPECT_EQ(s.m_Engine.fBackfireTimeThreshold, 2.5f);
  EXPECT_EQ(s.m_Fall.fWheelDynamicFrictionCoeffDefaultWet, 0.25f);
  EXPECT_EQ(s.m_Rider.fHelmetDeltaIncSide, 0.2f);
  // 1.0 at both ends is the neutral setting for each modifier.
  for (int i = 0; i < Physics::ModifierParams::kCount; ++i) {
    EXPECT_EQ(s.m_MinModifiers[i], 1.0f);
    EXPECT_EQ(s.m_MaxModifiers[i], 1.0f);
  }
  // Field order: the modifiers are read by index.
  EXPECT_EQ(&s.m_MinModifiers.fRearEndGrip, &s.m_MinModifiers[5]);
  // Named access and index must meet at the same address; inserting a field in front would
  // silently move the indices 2, 5 and 41.
  EXPECT_EQ(&s.m_MinModifiers.fFrontEndGrip, &s.m_MinModifiers[2]);
  EXPECT_EQ(&s.m_MinModifiers.fPowerSkid, &s.m_MinModifiers[41]);
}

TEST(ParamFile, SectionsKeysArraysAndPrecedence) {
  fakexml::ScopedSource fx;
  fx.src.Add("Data\\Bikes\\TST1\\default.xml",
             "<Bike><Vehicle><fMass>180</fMass><iIterations>3</iIterations><fTimeStepScale>9</fTimeStepScale>"
             "<Unknown>5</Unknown></Vehicle>"
             "<Wheels><fGrip>2.5</fGrip><fTraction>0.5</fTraction></Wheels>"
             "<Engine><afGearRatios><a>-3</a><b>0</b><c>5</c><d>4</d><e>3</e></afGearRatios>"
             "<fSuperSpeedTorqueMuliplier>1.25</fSuperSpeedTorqueMuliplier></Engine>"
             "<MinModifiers><fRearEndGrip>0.5</fRearEndGrip><fWeightDPfront>0.7</fWeightDPfront></MinModifiers>"
             "<MaxModifiers><fFrontEndGrip>1.5</fFrontEndGrip></MaxModifiers>"
             "<Fall><fLowSideIBodyInvX>7</fLowSideIBodyInvX></Fall><Rider><fLowIncrement>0.5</fLowIncrement></Rider>"
             "<Other><fMass>1</fMass></Other></Bike>");
  fx.src.Add("Data\\Bikes\\TST1\\b1.xml",
             "<Bike><Rear><fGrip>3</fGrip></Rear><Vehicle><fLeanLimit></fLeanLimit></Vehicle>"
             "<Wheels><fTraction>1</fTraction></Wheels></Bike>");
  // The default file is applied first and the bike file second. "Wheels" sets both wheels, so the
  // grip of 2.5 reaches front and rear until the bike file's "Rear" raises the rear one to 3.
  ParameterSet* s = Physics::GetParameterLibrary()->GetParameterSet("Data\\Bikes\\TST1\\default.xml",
                                                                    "Data\\Bikes\\TST1\\b1.xml", false);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_Vehicle.fMass, 180.0f);
  EXPECT_EQ(s->m_Vehicle.iIterations, 3);
  EXPECT_EQ(s->m_Vehicle.fTimeStepScale, 1.0f);  // no key
  EXPECT_EQ(s->m_Vehicle.fLeanLimit, 0.0f);      // empty element reads 0
  EXPECT_EQ(s->m_FrontWheel.fGrip, 2.5f);        // "Wheels" of the default file
  EXPECT_EQ(s->m_RearWheel.fGrip, 3.0f);         // "Rear" of the bike file
  EXPECT_EQ(s->m_FrontWheel.fTraction, 0.0f);    // forced whatever the files say
  EXPECT_EQ(s->m_RearWheel.fTraction, 1.0f);
  // The file lists five ratios, which fill indices 0 to 4 by position whatever their element
  // names. The last three keep their built-in values.
  const float ratios[8] = {-3, 0, 5, 4, 3, 1.52f, 1.33f, 1.18f};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s->m_Engine.afGearRatios[i], ratios[i]) << i;
  EXPECT_EQ(s->m_Engine.fSuperSpeedTorqueMuliplier, 1.25f);
  EXPECT_EQ(s->m_MinModifiers[5], 0.5f);
  EXPECT_EQ(s->m_MinModifiers[40], 0.7f);
  EXPECT_EQ(s->m_MaxModifiers[2], 1.5f);
  EXPECT_EQ(s->m_Fall.fLowSideIBodyInvX, 7.0f);
  EXPECT_EQ(s->m_Rider.fLowIncrement, 0.5f);
}

TEST(ParamFile, ArraysAndGearCountAreBounded) {
  fakexml::ScopedSource fx;
  std::string xml = "<B><Engine><iNumGears>9</iNumGears><afGearDownFactor>";
  // Twelve values go to an array of five. Values 1 to 5 are stored and the other seven must be
  // dropped without touching what lies behind the array.
  for (int i = 0; i < 12; ++i) xml += "<v>" + std::to_string(i + 1) + "</v>";
  xml += "</afGearDownFactor></Engine><Vehicle><fMass>7</fMass></Vehicle></B>";
  fx.src.Add("Data\\Bikes\\TST2\\default.xml", xml.c_str());
  ParameterSet* s = Physics::GetParameterLibrary()->GetDefaultSet("Data\\Bikes\\TST2\\default.xml", false);
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s->m_Engine.afGearDownFactor[i], float(i + 1));
  EXPECT_EQ(s->m_Engine.fShiftTime, 0.2f);  // the next field is untouched
  // The file asks for 9 gears; the count is capped because it bounds later indexing of the gear
  // arrays.
  EXPECT_EQ(s->m_Engine.iNumGears, Physics::kMaxGears);
  EXPECT_EQ(s->m_Vehicle.fMass, 7.0f);  // sections after the array still read
}

// The parameter library and the power-curve cache live for the whole
// process, so a test that needs them to start empty takes a bike folder (and
// an exponent) no earlier run of it in this process has used.
int NextRun() {
  // One counter for all callers, so a number is not handed out twice even when the tests are
  // repeated within one process.
  static int run = 0;
  return ++run;
}

// For example "TST3" becomes "TST3_1" on the first call and "TST3_2" if the next call uses the
// same stem.
std::string FreshFolder(const char* stem) { return std::string(stem) + "_" + std::to_string(NextRun()); }

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, hence the step through unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Follows the open count: 2 for the first bike (default and own file), still 2 for a repeated
// request, 3 after a second bike of the family, and 5 once the reload has read both files again.
TEST(ParamLibrary, SharingCaseAndReload) {
  const std::string dir = FreshFolder("TST3");
  const std::string base = "Data\\Bikes\\" + dir + "\\";
  const std::string def = base + "default.xml", pa = base + "a.xml", pb = base + "b.xml";
  fakexml::ScopedSource fx;
  fx.src.Add(def.c_str(), "<B><Vehicle><fMass>100</fMass></Vehicle></B>");
  fx.src.Add(pa.c_str(), "<B><Vehicle><fLeanLimit>0.9</fLeanLimit></Vehicle></B>");
  fx.src.Add(pb.c_str(), "<B/>");
  Physics::ParameterLibrary* lib = Physics::GetParameterLibrary();
  ParameterSet* a = lib->GetParameterSet(def.c_str(), pa.c_str(), false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(fx.src.opens, 2);
  // Same paths, other case and separators: same set, nothing read.
  const std::string otherDef = "data/bikes/" + Lower(dir) + "/DEFAULT.XML";
  const std::string otherA = "DATA\\BIKES\\" + dir + "\\A.xml";
  EXPECT_EQ(lib->GetParameterSet(otherDef.c_str(), otherA.c_str(), false), a);
  EXPECT_EQ(fx.src.opens, 2);
  // A second bike of the family reads only its own file.
  ParameterSet* b = lib->GetParameterSet(def.c_str(), pb.c_str(), false);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(fx.src.opens, 3);
  // The default file was not opened again for this bike, yet its mass arrives, so the family's
  // values come from the set already held.
  EXPECT_EQ(b->m_Vehicle.fMass, 100.0f);

  // A reload re-reads the default file too.
  fx.src.Add(def.c_str(), "<B><Vehicle><fMass>120</fMass></Vehicle></B>");
  // The reload fills the existing set in place and returns the same pointer, so holders of it see
  // the new values without asking again.
  EXPECT_EQ(lib->GetParameterSet(def.c_str(), pa.c_str(), true), a);
  EXPECT_EQ(a->m_Vehicle.fMass, 120.0f);
  EXPECT_EQ(a->m_Vehicle.fLeanLimit, 0.9f);
  EXPECT_EQ(fx.src.opens, 5);
  EXPECT_EQ(b->m_Vehicle.fMass, 100.0f);  // until it is reloaded itself
}

TEST(ParamLibrary, MissingFilesKeepValuesAndLongPathsAreRefused) {
  fakexml::ScopedSource fx;
  Physics::ParameterLibrary* lib = Physics::GetParameterLibrary();
  // Neither path is registered. A missing file is no error: the set is made anyway and keeps the
  // built-in mass of 2000.
  ParameterSet* s = lib->GetParameterSet("Data\\Bikes\\NONE\\default.xml", "Data\\Bikes\\NONE\\x.xml", false);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_Vehicle.fMass, 2000.0f);
  EXPECT_EQ(s->m_FrontWheel.fTraction, 0.0f);

  // 300 characters do not fit into the path buffer. The request is refused outright, since a
  // shortened path could name another set.
  std::string longPath(300, 'a');
  EXPECT_EQ(lib->GetDefaultSet(longPath.c_str(), false), nullptr);
  char buf[Physics::kParamPathSize];
  EXPECT_FALSE(Physics::ParameterLibrary::MakeDefaultPath(longPath.c_str(), buf));
  // On failure the buffer is left as an empty string, so a caller never reads uninitialised
  // characters.
  EXPECT_STREQ(buf, "");
  // The bike's name comes first in the call, but the folder comes first in the path.
  ASSERT_TRUE(Physics::ParameterLibrary::MakeBikePath("R1", "Human", buf));
  EXPECT_STREQ(buf, "Data\\Bikes\\Human\\R1.xml");
  ASSERT_TRUE(Physics::ParameterLibrary::MakeDefaultPath("AI", buf));
  EXPECT_STREQ(buf, "Data\\Bikes\\AI\\default.xml");
}

TEST(ParamLibrary, AllocationFailuresComeBackAsNull) {
  const int run = NextRun();
  const std::string base = "Data\\Bikes\\TST4_" + std::to_string(run) + "\\";
  const std::string def = base + "default.xml", bike = base + "x.xml";
  // Runs lie 1/512, about 0.00195, apart. That is more than the tolerance of 0.001, so no run is
  // served the curve of an earlier one, and the sum is exact in float.
  const float exponent = 3.25f + static_cast<float>(run) / 512.0f;  // a curve not cached yet
  fakexml::ScopedSource fx;
  fx.src.Add(def.c_str(), "<B><Vehicle><fMass>150</fMass></Vehicle></B>");
  Physics::ParameterLibrary* lib = Physics::GetParameterLibrary();
  {
    // The inner block ends the failing allocator's life before the requests are repeated.
    ScopedFailingAllocator failing;
    EXPECT_EQ(lib->GetParameterSet(def.c_str(), bike.c_str(), false), nullptr);
    EXPECT_EQ(Physics::GetPowerCurve(exponent, 0.001f), nullptr);
  }
  // Nothing half-made was kept: the same requests succeed once memory is back.
  ParameterSet* s = lib->GetParameterSet(def.c_str(), bike.c_str(), false);
  // Success alone is not enough: the mass of 150 shows that the default file was read, and not
  // that an empty set from the failed attempt was found.
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_Vehicle.fMass, 150.0f);
  Physics::PowerCurve* c = Physics::GetPowerCurve(exponent, 0.001f);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->m_fExponent, exponent);
}

}  // namespace
