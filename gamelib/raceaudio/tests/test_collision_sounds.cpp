// Collision sounds: the collision script and its slot table, impacts by
// strength, scrapes while grazing, the generic hull surface, the warm-up
// and the contacts a vehicle's component posts.
#include <gtest/gtest.h>

#include "RaceAudioFixture.h"
#include "gamelib/raceaudio/CKD_RaceAudioScript.h"
#include "gamelib/raceaudio/VOS_CarCollisionSoundsManager.h"
#include "gamelib/raceaudio/VOS_CarCollisionSurface.h"
#include "libs/sound/CKD_Sound3D.h"

namespace raceaudiotest {
namespace {

// Feeds contacts to the collision sounds and checks which sample the fake device plays, how often
// and at what pitch. Script() writes a three-surface script, Load() reads it and runs past the
// warm-up, and each test then pairs AddEvent() with Process(), which takes a position and the
// elapsed milliseconds. An event only waits until a Process() call uses it. Later tests go through
// the slot table, which loads or clones managers, and through a vehicle's component, which turns
// the contacts of its state record into events.
class CollisionSoundTest : public RaceAudioFixture {
 protected:
  // Surfaces: tarmac (kind 5: light, medium, hard, scrape), wall (kind 3,
  // its keys carried over from tarmac) and the generic hull (kind 21).
  std::string Script(const std::string& library = "", int surfaces = 3, const std::string& extra = "") {
    // The sample order fixes the indices the surfaces below use: Light 0 to Scrape 3. Flat, at 4,
    // is not 3-D and no surface names it.
    const std::string lib =
        library.empty() ? Library("Coll", {{"Light"}, {"Medium"}, {"Hard"}, {"Scrape"}, {"Flat", false}}) : library;
    std::string s = "TXT1m_szFilename " + lib + "\nm_iSurfaces " + std::to_string(surfaces) +
                    "\nm_fMinDist 1\nm_fMaxDist 40\nm_fMinDistTV 5\nm_fMaxDistTV 80\nEndStruct\n";
    // Impact inputs run over 0..1 and scrape inputs over 0..10. A strength of 0.5 therefore gives
    // pitch ratio 1.5 and gain 0.6, and a scrape input of 5 gives gain 0.75.
    s += "m_szName Tarmac\nm_iKind 5\nm_iSampleIndexImpact 0\nm_iSampleIndexImpactMed 1\nm_iSampleIndexImpactHard 2\n"
         "m_iSampleIndexScratch 3\nm_fMinGainImpact 0.2\nm_fMaxGainImpact 1\nm_fMinGainScratch 0.5\n"
         "m_fMaxGainScratch 1\nm_fMinFreqImpact 1\nm_fMaxFreqImpact 2\nm_fMinFreqScratch 1\nm_fMaxFreqScratch 2\n"
         "m_fMinGainImpactInput 0\nm_fMaxGainImpactInput 1\nm_fMinGainScratchInput 0\n"
         "m_fMaxGainScratchInput 10\nm_fMinFreqImpactInput 0\nm_fMaxFreqImpactInput 1\n"
         "m_fMinFreqScratchInput 0\nm_fMaxFreqScratchInput 10\nEndStruct\n";
    // Sets only the name and kind; every other value stays as the structure before it left it, so
    // the order of the surfaces matters.
    s += "m_szName Wall\nm_iKind 3\nEndStruct\n";
    // Moves only the input ranges to 200..230, which fits the strength * 30 + 200 this surface
    // receives; the samples are still those of the tarmac.
    s += "m_szName Hull\nm_iKind 21\nm_fMinGainImpactInput 200\nm_fMaxGainImpactInput 230\n"
         "m_fMinFreqImpactInput 200\nm_fMaxFreqImpactInput 230\nEndStruct\n";
    return Save("Bike.col", s + extra);
  }
  // Loaded, distances set and past its two seconds of warm-up.
  void Load(VOS_CarCollisionSoundsManager& c, CKD_SoundComponent* owner = nullptr) {
    // A failed assertion here leaves only this helper, not the test that called it.
    ASSERT_TRUE(c.ReadScript(Script().c_str(), false));
    c.SetOwner(owner);
    c.ActivateTVDistances(false);
    // No event is waiting yet, so the warm-up passes without a sound and later play counts start
    // from zero.
    c.Process({0, 0, 0}, VOS_CarCollisionSoundsManager::kWarmUpMs);
  }
  // The defaults are a head-on hit: a velocity straight down against a normal pointing up. A
  // velocity across the normal, such as {5, 0, 0}, is a graze and leads to a scrape instead.
  static SKD_CollisionEvent Event(int kind, float strength, ORV::GVector3 velocity = {0, -5, 0},
                                  ORV::GVector3 normal = {0, 1, 0}) {
    SKD_CollisionEvent e;
    e.m_iKind = kind;
    e.m_fStrength = strength;
    e.m_vVelocity = velocity;
    e.m_vNormal = normal;
    e.m_bValid = true;
    return e;
  }
  // Adds up the starts of all live voices of the sample, because several surfaces can each hold
  // one. A stopped voice still counts while it is alive.
  int Plays(const std::string& sample) const {
    int n = 0;
    for (auto& v : Voices(sample)) n += v->plays;
    return n;
  }
};

// The last two cases sit on the borders: 0.1 is still Light and 0.8 still Medium, so each border
// belongs to the softer sample.
TEST_F(CollisionSoundTest, ImpactStrengthChoosesTheSample) {
  struct Case {
    float t;
    const char* sample;
  } cases[] = {{0.05f, "Light"}, {0.5f, "Medium"}, {0.9f, "Hard"}, {0.1f, "Light"}, {0.8f, "Medium"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    // A new manager in each round, so voices of the earlier cases do not add to the counts.
    VOS_CarCollisionSoundsManager m;
    Load(m);
    m.AddEvent(Event(5, c.t));
    m.Process({0, 0, 0}, 20);
    // Checks the two other samples as well, so a hit that starts more than one fails.
    for (const char* name : {"Light", "Medium", "Hard"})
      EXPECT_EQ(Plays(name), std::string(name) == c.sample ? 1 : 0) << name;
    // Pitch ratio 1..2 over the strength, gain 0.2..1.
    auto v = Voices(c.sample, true);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0]->pitch, 1.0f + c.t, 1e-3f);
    EXPECT_FALSE(v[0]->loop);
  }
}

// While one event waits, a later one is dropped even if it is stronger: 0.9 does not replace 0.05.
// Process() then uses the waiting event and leaves none.
TEST_F(CollisionSoundTest, OnlyTheFirstPendingEventCounts) {
  VOS_CarCollisionSoundsManager m;
  Load(m);
  m.AddEvent(Event(5, 0.05f));
  m.AddEvent(Event(5, 0.9f));
  EXPECT_EQ(m.GetPendingEvent().m_fStrength, 0.05f);
  m.Process({0, 0, 0}, 20);
  EXPECT_EQ(Plays("Light"), 1);
  EXPECT_EQ(Plays("Hard"), 0);
  EXPECT_FALSE(m.HasPendingEvent());
}

// Three equal hits 20 ms apart give one start, because the sample is still playing when the second
// and third arrive.
TEST_F(CollisionSoundTest, APlayingImpactIsNotRestarted) {
  VOS_CarCollisionSoundsManager m;
  Load(m);
  for (int i = 0; i < 3; ++i) {
    m.AddEvent(Event(5, 0.05f));
    m.Process({0, 0, 0}, 20);
  }
  EXPECT_EQ(Plays("Light"), 1);
}

TEST_F(CollisionSoundTest, GrazingScrapesUntilThreeHundredMillisecondsAfterTheLastEvent) {
  VOS_CarCollisionSoundsManager m;
  Load(m);
  // No speed at all: the contact counts as grazing (the slide's angle is 0).
  for (int i = 0; i < 5; ++i) {
    m.AddEvent(Event(5, 0.5f, {0, 0, 0}));
    m.Process({0, 0, 0}, 20);
  }
  auto scrape = Voices("Scrape", true);
  // Five contacts in a row must share one looping voice rather than start a new one each.
  ASSERT_EQ(scrape.size(), 1u);
  EXPECT_TRUE(scrape[0]->loop);
  EXPECT_EQ(Plays("Light"), 0);
  // Sliding along the wall at 5 m/s: a scrape at 0.75 of full gain.
  m.AddEvent(Event(5, 0.5f, {5, 0, 0}));
  m.Process({0, 0, 0}, 20);
  // For a scrape the gain input is the sliding speed, not the strength of 0.5: 0.5 + 0.5 * 5 / 10
  // = 0.75.
  EXPECT_EQ(m.GetSurface(0)->GetGainInput(), 5.0f);
  // Fourteen steps of 20 ms bring no new event, and after these 280 ms the scrape still plays. The
  // 40 ms step that follows makes 320, past the limit of 300.
  for (int t = 0; t < 280; t += 20) m.Process({0, 0, 0}, 20);
  EXPECT_EQ(Voices("Scrape", true).size(), 1u);
  m.Process({0, 0, 0}, 40);
  EXPECT_TRUE(Voices("Scrape", true).empty());
}

// Kinds 0, 16, 17 and 18 have no surface in the script and go to the hull. Kind 3 has its own, and
// kind 7 has none and no fallback either, so it must activate neither surface checked here.
TEST_F(CollisionSoundTest, GroundKindsFallBackOnTheHullSurface) {
  struct Case {
    int kind;
    bool hull;
  } cases[] = {{0, true}, {16, true}, {17, true}, {18, true}, {3, false}, {7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    VOS_CarCollisionSoundsManager m;
    Load(m);
    m.AddEvent(Event(c.kind, 0.5f));
    m.Process({0, 0, 0}, 20);
    // Surfaces are indexed in script order: tarmac 0, wall 1, hull 2.
    VOS_CarCollisionSurface* hull = m.GetSurface(2);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->IsActive(), c.hull);
    if (c.hull) {
      // 0.5 * 30 + 200 = 215, the middle of the hull's 200..230.
      EXPECT_FLOAT_EQ(hull->GetGainInput(), 0.5f * 30.0f + 200.0f);
    }
    // The wall (kind 3) takes its own events with the tarmac's carried-over samples.
    EXPECT_EQ(m.GetSurface(1)->IsActive(), c.kind == 3);
  }
}

TEST_F(CollisionSoundTest, SilentDuringWarmUpAndAfterStopAll) {
  VOS_CarCollisionSoundsManager m;
  ASSERT_TRUE(m.ReadScript(Script().c_str(), false));
  m.ActivateTVDistances(false);
  m.AddEvent(Event(5, 0.05f));
  // At 1900 of 2000 ms the event is neither played nor dropped. The next 100 ms reach the limit
  // exactly, which already counts as warmed up.
  m.Process({0, 0, 0}, 1900);
  EXPECT_EQ(Plays("Light"), 0);
  EXPECT_TRUE(m.HasPendingEvent());
  m.Process({0, 0, 0}, 100);  // two seconds reached: the event that waited plays
  EXPECT_EQ(Plays("Light"), 1);
  // Stops the voice and starts the warm-up again, so the 1000 ms below are too short for the new
  // event. The count stays at 1 because the stopped voice is still alive.
  m.StopAll();
  EXPECT_TRUE(Voices("Light", true).empty());
  m.AddEvent(Event(5, 0.05f));
  m.Process({0, 0, 0}, 1000);
  EXPECT_EQ(Plays("Light"), 1);
}

TEST_F(CollisionSoundTest, OtherVehiclesBeyondTheRangeAreSilenced) {
  // Declared before the manager that points to its component, so it is destroyed after it.
  FakeSoundVehicle other;
  VOS_CarCollisionSoundsManager m;
  Load(m, &other.component);
  m.AddEvent(Event(5, 0.5f, {0, 0, 0}));
  // 10 m lies inside the normal range; the 50 m used below lies outside it but inside the TV range
  // of 80 m.
  m.Process({0, 0, 10}, 20);
  ASSERT_EQ(Voices("Scrape", true).size(), 1u);
  m.AddEvent(Event(5, 0.5f, {0, 0, 0}));
  m.Process({0, 0, 50}, 20);  // the normal range is 40 m
  EXPECT_FALSE(m.IsAudible());
  EXPECT_TRUE(Voices("Scrape", true).empty());
  // Out of range the event is kept, not used up. That is why the scrape below comes back without
  // another AddEvent().
  EXPECT_TRUE(m.HasPendingEvent());
  // The TV range (80 m) reaches it again.
  m.ActivateTVDistances(true);
  m.Process({0, 0, 50}, 20);
  EXPECT_TRUE(m.IsAudible());
  EXPECT_EQ(Voices("Scrape", true).size(), 1u);
}

TEST_F(CollisionSoundTest, ScriptReadingAndItsLimits) {
  // Pitches are ratios of the scrape sample's rate, clamped at 100000.
  {
    VOS_CarCollisionSoundsManager m;
    ASSERT_TRUE(m.ReadScript(Script("", 3, "").c_str(), false));
    EXPECT_EQ(m.GetSurfaceCount(), 3);
    ASSERT_NE(m.GetSurface(0)->GetScratch(), nullptr);
    const float rate = static_cast<float>(m.GetSurface(0)->GetScratch()->GetBaseFrequency());
    // Impact pitches, too, are multiplied by the rate of the scrape sample, so a ratio of 2 is
    // stored as twice that rate.
    EXPECT_FLOAT_EQ(m.GetSurface(0)->GetRecord().m_fMaxFreqImpact, 2.0f * rate);
    EXPECT_EQ(m.GetSurface(1)->GetRecord().m_iSampleIndexScratch, 3);  // carried over
    EXPECT_STREQ(m.GetSurface(1)->GetRecord().m_szName, "Wall");
    // An index past the last surface read gives null, not an empty surface.
    EXPECT_EQ(m.GetSurface(3), nullptr);
  }
  {
    VOS_CarCollisionSoundsManager m;
    const std::string lib = Library("Coll", {{"Light"}, {"Medium"}, {"Hard"}, {"Scrape"}, {"Flat", false}});
    std::string extra;
    // Adds 22 surfaces to the three of Script(), 25 in all, to overrun the table. The read still
    // succeeds and keeps the first kSurfaces.
    for (int i = 3; i < 25; ++i)
      extra += "m_szName S" + std::to_string(i) + "\nm_iKind 9\nm_fMaxFreqScratch 9\nEndStruct\n";
    ASSERT_TRUE(m.ReadScript(Script(lib, 25, extra).c_str(), false));
    EXPECT_EQ(m.GetSurfaceCount(), VOS_CarCollisionSoundsManager::kSurfaces);
    // Nine times the sample's rate exceeds 100000, so the stored value is the clamp.
    EXPECT_FLOAT_EQ(m.GetSurface(21)->GetRecord().m_fMaxFreqScratch, 100000.0f);
  }
  // A non-3-D sample is refused; a missing library or script fails the read.
  {
    VOS_CarCollisionSoundsManager m;
    // Flat now comes first, so the tarmac's light impact, index 0, names a sample that is not 3-D.
    // Only that slot stays empty; the script as a whole still loads.
    const std::string lib = Library("Coll", {{"Flat", false}, {"Medium"}, {"Hard"}, {"Scrape"}});
    ASSERT_TRUE(m.ReadScript(Script(lib).c_str(), false));
    EXPECT_EQ(m.GetSurface(0)->GetImpact(VOS_CarCollisionSurface::SLOT_LIGHT), nullptr);
  }
  VOS_CarCollisionSoundsManager missingLibrary, missingScript;
  EXPECT_FALSE(missingLibrary.ReadScript(Script(Path("NoSuchLib")).c_str(), false));
  EXPECT_FALSE(missingScript.ReadScript(Path("none.col").c_str(), false));
}

// The first request for a script loads it into slot 0; a second one for the same path clones it
// into slot 1. The log lines tell the two apart.
TEST_F(CollisionSoundTest, SlotTableClonesAndLogsFailures) {
  const std::string script = Script();
  CKD_SoundManager* sm = CKD_SoundManager::GetInstance();
  VOS_CarCollisionSoundsManager* first = sm->CloneCollisions(script.c_str(), false);
  VOS_CarCollisionSoundsManager* second = sm->CloneCollisions(script.c_str(), false);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->GetName(), "Cloned Coll");
  EXPECT_TRUE(LogHas("<=============LOADED COLLISIONS " + script + " position 0 ============>"));
  EXPECT_TRUE(LogHas("<=============CLONED COLLISIONS " + script + " position 1 ============>"));
  // The clone plays its own instances.
  second->ActivateTVDistances(false);
  // The clone needs its own distances and warm-up. The first manager is never processed here, so
  // the single start counted below can only come from the clone.
  second->Process({0, 0, 0}, VOS_CarCollisionSoundsManager::kWarmUpMs);
  second->AddEvent(Event(5, 0.05f));
  second->Process({0, 0, 0}, 20);
  EXPECT_EQ(Plays("Light"), 1);
  EXPECT_NE(second->GetSurface(0)->GetImpact(0), first->GetSurface(0)->GetImpact(0));
  const std::string bad = Save("bad.col", "TXT1m_szFilename nowhere\nm_iSurfaces 1\nEndStruct\n");
  EXPECT_EQ(sm->CloneCollisions(bad.c_str(), false), nullptr);
  EXPECT_TRUE(LogHas("<=============LOAD COLLISIONS " + bad + " !!!FAILED!!!============>"));
  // The failed load must not take up the next free slot.
  EXPECT_EQ(sm->GetCollisionSlot(2), nullptr);
  // Empties the slots and ends their voices, so first and second must not be used from here on.
  sm->ReleaseVehicleSounds();
  EXPECT_EQ(sm->GetCollisionSlot(0), nullptr);
  EXPECT_TRUE(Voices("Light").empty());
}

// Contact 0 moves at 0.5 m/s and is skipped as resting. Contact 1, at 2 m/s, becomes the waiting
// event, and contact 2 finds one already waiting, so kind 5 with strength 0.9 is what remains.
TEST_F(CollisionSoundTest, ComponentPostsMovingContactsOnly) {
  const std::string col = Script();
  const std::string vss = Save("bike.vss", "TXT1szCollisionsScript " + col + "\nEndStruct\n");
  FakeSoundVehicle bike;
  bike.state.m_uRaceFlags = 1;
  ASSERT_TRUE(bike.component.LoadScripts(vss.c_str(), "", false));
  VOS_CarCollisionSoundsManager* c = bike.component.GetCollisions();
  ASSERT_NE(c, nullptr);
  bike.state.m_iContacts = 3;
  bike.state.m_aContacts[0].m_vVelocity = {0.5f, 0, 0};  // resting: no sound
  bike.state.m_aContacts[1].m_vVelocity = {0, -2, 0};
  bike.state.m_aContacts[1].m_iKind = 5;
  bike.state.m_aContacts[1].m_fStrength = 0.9f;
  bike.state.m_aContacts[2].m_vVelocity = {0, -3, 0};
  bike.state.m_aContacts[2].m_fStrength = 0.05f;
  bike.component.PostContacts();
  ASSERT_TRUE(c->HasPendingEvent());
  EXPECT_EQ(c->GetPendingEvent().m_iKind, 5);
  EXPECT_EQ(c->GetPendingEvent().m_fStrength, 0.9f);
  bike.state.m_iContacts = 1000;  // a count past the table is cut to it
  bike.component.PostContacts();
}

TEST_F(CollisionSoundTest, TheRenderScriptsContactsHitAndScrape) {
  CKD_RaceAudioScript script;
  ASSERT_TRUE(script.Parse("duration 4\nbike a x.vss 0 0 0 1000 9000\n"
                           "at 1 a impact 0.5 contactkind 5\nat 1.1 a impact 0 scrape 4\nat 3 a scrape 0\n"))
      << script.Error();
  // The impact holds from 1 s until the next key sets it to 0, so 1.05 s still gives 0.5. The
  // slide is interpolated: 2.05 s is halfway from 4 at 1.1 s to 0 at 3 s, which gives 2.
  struct Case {
    float t;
    int contacts;
    float strength, slide;
  } cases[] = {{0.5f, 0, 0, 0}, {1.05f, 1, 0.5f, 0}, {2.05f, 1, 0, 2}, {3.5f, 0, 0, 0}};
  // One record serves all cases, so Fill() must also clear the contact of an earlier time; the
  // last case checks that.
  SKD_VehicleSoundState s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    script.Fill(0, c.t, s);
    ASSERT_EQ(s.m_iContacts, c.contacts);
    if (!c.contacts) continue;
    EXPECT_EQ(s.m_aContacts[0].m_iKind, 5);
    EXPECT_FLOAT_EQ(s.m_aContacts[0].m_fStrength, c.strength);
    EXPECT_NEAR(s.m_aContacts[0].m_vVelocity.x, c.slide, 1e-3f);
  }
  // Posted through a bike's component, the slide scrapes.
  const std::string vss = Save("bike.vss", "TXT1szCollisionsScript " + Script() + "\nEndStruct\n");
  FakeSoundVehicle bike;
  bike.state.m_uRaceFlags = 1;
  ASSERT_TRUE(bike.component.LoadScripts(vss.c_str(), "", false));
  VOS_CarCollisionSoundsManager* c = bike.component.GetCollisions();
  ASSERT_NE(c, nullptr);
  c->Process({0, 0, 0}, VOS_CarCollisionSoundsManager::kWarmUpMs);
  // At 2 s the slide is 4 * (1 - 0.9 / 1.9), about 2.1 m/s, with strength 0. That is fast enough
  // to be posted, and its direction makes it a scrape.
  script.Fill(0, 2.0f, bike.state);
  bike.component.PostContacts();
  c->Process({0, 0, 0}, 20);
  EXPECT_EQ(Voices("Scrape", true).size(), 1u);
}

}  // namespace
}  // namespace raceaudiotest
