// The track list: reading the track file's edge cases, lap-record
// insertion, provisional records, the weather draw and the records' walk.
#include <gtest/gtest.h>

#include <vector>

#include "db_test_support.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/master/DBTypes.h"

namespace {

// Feeds small hand-written track XML to a CDB_TrackMng and checks what the tracks then hold and
// how laps change them. LoadTracks writes the elements to a scratch file and loads it into
// m_tracks, which each fixture test gets anew. From there the tests take tracks by index or key,
// add laps through the manager and read the record lists directly. The TrackRecords tests need no
// file and work on a bare SDB_RecordsMng.
class Tracks : public DbScratch {
 protected:
  // A track list read from the given Track elements.
  void LoadTracks(const std::string& tracks) {
    // The name DB_Tracks matters beyond this helper: the records walk test opens DB_Tracks.xml in
    // m_dir again to fill further lists. A failed ASSERT leaves only this function, not the test
    // that called it.
    ASSERT_TRUE(m_tracks.Load(WriteXml("DB_Tracks", "<TrackList>" + tracks + "</TrackList>").c_str()));
  }
  CDB_TrackMng m_tracks;
};

// Two calls with the same time and defaults give equal records, which the equal-record case below
// relies on. Changing only driverRow gives the same time by another rider.
SKD_TrackRecord Rec(float time, uint16_t driverRow = 0, int32_t year = 2009, int32_t condition = 1) {
  SKD_TrackRecord r(condition);
  r.m_fTime = time;
  r.m_oDriver.m_uRow = driverRow;
  r.m_iYear = year;
  return r;
}

// Copies every place of the list, including the empty ones, which show up as -1.
std::vector<float> Times(const SDB_RecordsMng& list) {
  std::vector<float> t;
  for (const SKD_TrackRecord& r : list.m_aoRecords) t.push_back(r.m_fTime);
  return t;
}

TEST_F(Tracks, ReadsEveryBlockAndMendsOutOfRangeValues) {
  // One load covers many edge cases at once, so the blocks are meant to be wrong in places: values
  // out of range, unknown words, and lists that are too long.
  LoadTracks(R"(
    <Track key="A">
      <Meteorology>
        <WeatherList>
          <Weather condition="Rainy"><Probability>30</Probability><Temperature>-5</Temperature>
            <Humidity>101</Humidity><AsphaltTemperature>12</AsphaltTemperature></Weather>
          <Weather condition="Sunny"><Probability>101</Probability></Weather>
          <Weather condition="Fog"><Humidity>55</Humidity></Weather>
        </WeatherList>
        <WeatherChangeList><Change from="Wet" to="Cloudy">40</Change></WeatherChangeList>
      </Meteorology>
      <Data><Laps>45</Laps></Data>
      <Menu><Country entry="COUNTRY_ITALY" row="2"/><MapName>map_a</MapName></Menu>
      <Gfx_Orv><Model condition="Wet">a_wet</Model></Gfx_Orv>
      <AI><SlowSectors><S><StartDistance>1</StartDistance></S><S/><S/><S><StartDistance>9</StartDistance></S></SlowSectors>
        <IdealQualTime Weather="Rainy" Difficulty="Legend" Sector="Final">77.5</IdealQualTime>
        <GuardrailTrack>yes</GuardrailTrack></AI>
      <IdealSettings><Setting Weather="Rainy" Mode="Qualifications"><V>3.5</V><V>2</V><V/><V/><V/><V/><V/><V/><V/><V/>
        <V/><V/><V/><V/><V/><V/><V/><V/><V/><V>41</V><F><Tire>INTERMEDIATE</Tire></F><R><Tire>BOGUS</Tire></R></Setting></IdealSettings>
      <Public><FactorList><F key="Main">10</F><F key="Hill">20</F><F key="Pit">30</F><F key="Roof">40</F></FactorList></Public>
      <DisabledInAttractMode/>
      <CupKey>ACup</CupKey>
    </Track>
    <Other key="B"/>
    <Track key="C"><Data><Laps>-3</Laps></Data>
      <Public><FactorList><F key="Global">1</F><F>2</F><F>3</F><F>4</F><F>5</F></FactorList></Public></Track>)");
  // The Other element is passed over and takes no index, so C is track 1 and index 2 is past the
  // end.
  ASSERT_EQ(m_tracks.GetCount(), 2u);
  EXPECT_EQ(m_tracks.GetTrack(2), nullptr);
  CDB_Track& a = *m_tracks.FindByKey("A");
  // The file gives percent and the track keeps a fraction: 30 becomes 0.3.
  EXPECT_FLOAT_EQ(a.m_aoWeather[DB::WEATHER_RAINY].m_fProbability, 0.3f);
  EXPECT_EQ(a.m_aoWeather[DB::WEATHER_RAINY].m_iTemperature, -5);
  EXPECT_EQ(a.m_aoWeather[DB::WEATHER_RAINY].m_uHumidity, 0);  // above 100
  EXPECT_EQ(a.m_aoWeather[DB::WEATHER_SUNNY].m_fProbability, 0.f);  // 101 %
  EXPECT_EQ(a.m_aoWeather[DB::WEATHER_SUNNY].m_uHumidity, 55);  // unknown word counts as Sunny
  // The change table is flat, four entries to a starting weather: the index is from * 4 + to.
  EXPECT_FLOAT_EQ(a.m_aoWeatherChange[DB::WEATHER_WET * 4 + DB::WEATHER_CLOUDY].m_fProbability, 0.4f);
  // The file says 45 laps; the count is held to 30 at the top and, as track C shows with -3, to 0
  // at the bottom.
  EXPECT_EQ(a.m_iLaps, 30);
  EXPECT_EQ(a.m_oCountry.m_uRow, 0xFFFF);
  EXPECT_STREQ(a.m_pcMapName, "map_a");
  EXPECT_STREQ(a.m_apcModels[DB::WEATHER_WET], "a_wet");
  EXPECT_EQ(a.m_apcModels[DB::WEATHER_SUNNY], nullptr);
  EXPECT_EQ(a.m_uSlowSectorCount, 3u);  // room for three; the fourth is not read
  EXPECT_EQ(a.m_aoSlowSectors[0].m_fStart, 1.f);
  // The single time in the file, for Rainy, Legend and Final, is read back with the arguments 3,
  // true and 2.
  EXPECT_FLOAT_EQ(a.GetIdealQualTime(3, true, 2), 77.5f);
  EXPECT_TRUE(a.m_bGuardrailTrack);
  EXPECT_EQ(a.GetIdealSetting(0, true, true), 3.5f);
  // The Setting element has twenty V values, so 41 in the last one is index 19, and the empty ones
  // between still count as places.
  EXPECT_EQ(a.GetIdealSetting(19, true, true), 41.f);
  // The file has no setting for this combination, so it reads as 0.
  EXPECT_EQ(a.GetIdealSetting(0, false, true), 0.f);
  // The first argument picks the wheel: false reads the F element, true the R element.
  EXPECT_EQ(a.GetIdealTyre(false, true, true), DB::INTERMEDIATE);
  EXPECT_EQ(a.GetIdealTyre(true, true, true), DB::DRY_SOFT);  // unknown word leaves it
  // Four further factors without "Global": three places, the fourth dropped.
  EXPECT_EQ(a.m_uGlobalCrowdFactor, 100);
  EXPECT_EQ(a.m_auCrowdFactors[0], 10);
  EXPECT_EQ(a.m_auCrowdFactors[2], 30);
  EXPECT_TRUE(a.m_bDisabledInAttractMode);
  EXPECT_EQ(a.m_oCupKey, SDB_Key("ACup"));
  // No record list: target 999 and an empty event record.
  EXPECT_EQ(a.m_fTargetTime, 999.f);
  EXPECT_FALSE(a.m_oEventRecord.HasTime());
  CDB_Track& c = *m_tracks.GetTrack(1);
  EXPECT_EQ(c.m_iLaps, 0);
  // A factor list of five is ignored whole.
  EXPECT_EQ(c.m_uGlobalCrowdFactor, 100);
  EXPECT_EQ(c.m_auCrowdFactors[0], 100);
  // C has neither of these elements, so this and the focal length are the defaults.
  EXPECT_EQ(c.m_iBoxAutodriveStart, 300);
  EXPECT_EQ(c.m_fCameraFocal, 60.f);
}

TEST_F(Tracks, RecordListFillsEventDryAndWet) {
  LoadTracks(R"(<Track key="A"><RecordList>
      <Record type="Event"><Driver entry="D" row="0"/><Time>1:42.35</Time><Year>2008</Year>
        <PartialTimes><Time>0:30.10</Time><Time>1:05.20</Time></PartialTimes><BikeTexture>tex</BikeTexture></Record>
      <Record type="Wet"><Time>1:55.00</Time></Record>
      <Record type="Practice"><Time>0:01.00</Time></Record>
    </RecordList></Track>)");
  CDB_Track& t = *m_tracks.GetTrack(0);
  // Times are written as minutes:seconds, so 1:42.35 is 60 + 42.35 = 102.35 s. The tolerance
  // allows for float rounding.
  EXPECT_NEAR(t.m_oEventRecord.m_fTime, 102.35f, 1e-3);
  // With an event record in the file, its time becomes the target in place of 999.
  EXPECT_EQ(t.m_fTargetTime, t.m_oEventRecord.m_fTime);
  EXPECT_NEAR(t.m_oEventRecord.m_afPartial[1], 65.2f, 1e-3);
  // Row 0 in the file is row 1 in memory.
  EXPECT_EQ(t.m_oEventRecord.m_oDriver.m_uRow, 1);
  EXPECT_EQ(t.m_oEventRecord.m_iYear, 2008);
  EXPECT_STREQ(t.m_oEventRecord.m_pcBikeTexture, "tex");
  EXPECT_NEAR(t.m_oWet.m_aoRecords[0].m_fTime, 115.f, 1e-3);
  // The Practice record of one second would lead any list it reached, so an empty first place
  // shows that its type was ignored here.
  EXPECT_FALSE(t.m_oDry.m_aoRecords[0].HasTime());
  EXPECT_EQ(t.GetRecordList(3), nullptr);
}

TEST(TrackRecords, InsertionKeepsTenBestInOrder) {
  struct Case {
    const char* what;
    std::vector<float> before;
    SKD_TrackRecord added;
    std::vector<float> after;
  };
  std::vector<float> full = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const Case cases[] = {
      {"into an empty list", {}, Rec(5), {5}},
      {"before a slower one", {4, 6}, Rec(5), {4, 5, 6}},
      {"an eleventh better time pushes the tenth out", full, Rec(0.5f), {0.5f, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"slower than ten is dropped", full, Rec(11), full},
      {"no time is not inserted", {4}, Rec(-1), {4}},
      {"an equal record changes nothing", {4, 6}, Rec(4), {4, 6}},
      {"the same time by another rider goes after it", {4, 6}, Rec(4, 3), {4, 4, 6}},
  };
  for (const Case& c : cases) {
    SDB_RecordsMng list(SKD_TrackRecord::DRY);
    // The starting records are written straight into their places, so that the case does not
    // depend on earlier calls of Insert.
    for (size_t i = 0; i < c.before.size(); ++i) list.m_aoRecords[i] = Rec(c.before[i]);
    list.Insert(c.added);
    std::vector<float> expected = c.after;
    // A list has ten places whatever it holds, so {4, 5, 6} is compared as those three followed by
    // seven times -1.
    expected.resize(10, -1.f);
    EXPECT_EQ(Times(list), expected) << c.what;
  }
}

TEST(TrackRecords, BikeTexturesStayAtTheirPlaces) {
  SDB_RecordsMng list(SKD_TrackRecord::DRY);
  list.m_aoRecords[0] = Rec(5);
  list.m_aoRecords[1] = Rec(6);
  const char* names[] = {"t0", "t1", "t2"};
  for (int i = 0; i < 3; ++i) DB::CopyString(&list.m_aoRecords[i].m_pcBikeTexture, names[i]);
  SKD_TrackRecord better = Rec(4);
  DB::CopyString(&better.m_pcBikeTexture, "new");
  ASSERT_TRUE(list.Insert(better));
  // The 6 has moved from place 1 to place 2, which proves that the records shifted while the
  // textures below did not. The name "new" is not taken over either: place 0 still reads t0.
  EXPECT_EQ(Times(list)[2], 6.f);
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(list.m_aoRecords[i].m_pcBikeTexture, names[i]);
}

TEST_F(Tracks, AddRecordAndLapRecordChooseTheirLists) {
  LoadTracks(R"(<Track key="A"><RecordList><Record type="Event"><Time>1:00.00</Time></Record></RecordList></Track>
                <Track key="B"/>)");
  CDB_Track& a = *m_tracks.GetTrack(0);
  CDB_Track& b = *m_tracks.GetTrack(1);
  CDB_Pilot rider;
  rider.m_oMenu.m_oTexts.m_uRow = 7;
  m_tracks.AddRecordByKey(SDB_Key("A"), &rider, 61.f, nullptr, 0);  // slower: the event stays
  EXPECT_NEAR(a.m_oEventRecord.m_fTime, 60.f, 1e-3);
  m_tracks.AddRecordByKey(SDB_Key("A"), &rider, 59.f, nullptr, 0);
  EXPECT_EQ(a.m_oEventRecord.m_fTime, 59.f);
  EXPECT_EQ(a.m_oEventRecord.m_iOrigin, SKD_TrackRecord::FROM_PLAY);
  EXPECT_EQ(a.m_oEventRecord.m_oDriver.m_uRow, 7);
  // The year is not passed in, so only a lower bound is checked.
  EXPECT_GT(a.m_oEventRecord.m_iYear, 2000);
  // B has no event record: -1 is never replaced.
  m_tracks.AddRecordByKey(SDB_Key("B"), &rider, 10.f, nullptr, 0);
  EXPECT_FALSE(b.m_oEventRecord.HasTime());

  struct Lap {
    int32_t weather;
    bool second;
    // A pointer to member lets each row name the list its lap must reach, while the loop applies
    // it to track a.
    SDB_RecordsMng CDB_Track::*list;
  };
  const Lap laps[] = {{DB::WEATHER_SUNNY, false, &CDB_Track::m_oDry},   {DB::WEATHER_CLOUDY, false, &CDB_Track::m_oDry},
                      {DB::WEATHER_WET, false, &CDB_Track::m_oWet},     {DB::WEATHER_RAINY, false, &CDB_Track::m_oWet},
                      {DB::WEATHER_SUNNY, true, &CDB_Track::m_oSecondDry}, {DB::WEATHER_RAINY, true, &CDB_Track::m_oSecondWet}};
  // Each lap is a second faster than the last, so it must lead its list even when an earlier row
  // used the same one: 70 then 69 in the dry list, 68 then 67 in the wet.
  float time = 70.f;
  for (const Lap& l : laps) {
    m_tracks.AddLapRecord(&a, &rider, time, nullptr, l.weather, l.second);
    EXPECT_EQ((a.*l.list).m_aoRecords[0].m_fTime, time) << l.weather << l.second;
    EXPECT_EQ((a.*l.list).m_aoRecords[0].m_iCondition, (a.*l.list).m_iCondition);
    time -= 1.f;
  }
  // The fastest lap so far is 65 s. The event record has dropped to 59 s, but the target did not
  // follow it, which is why 59.5 s is enough below.
  EXPECT_FALSE(a.m_bTargetBeaten);  // the target is the file's 60 s
  m_tracks.AddLapRecord(&a, &rider, 59.5f, nullptr, DB::WEATHER_SUNNY, false);
  EXPECT_TRUE(a.m_bTargetBeaten);
  // Track B has no lap yet, and one unbeaten target is enough for false.
  EXPECT_FALSE(m_tracks.AllTargetsBeaten());
  m_tracks.AddLapRecord(&b, &rider, 100.f, nullptr, DB::WEATHER_SUNNY, false);  // under 999
  EXPECT_TRUE(m_tracks.AllTargetsBeaten());
}

TEST_F(Tracks, ProvisionalRecordsCommitOrDiscard) {
  LoadTracks(R"(<Track key="A"/><Track key="B"/>)");
  CDB_Track& a = *m_tracks.GetTrack(0);
  CDB_Pilot rider;
  m_tracks.AddLapRecord(&a, &rider, 80.f, nullptr, DB::WEATHER_SUNNY, false);
  m_tracks.BeginProvisionalRecords(&a);
  ASSERT_TRUE(a.IsProvisional());
  m_tracks.AddLapRecord(&a, &rider, 75.f, nullptr, DB::WEATHER_SUNNY, false);
  // While the track is provisional the lap goes to the provisional list only, and the real one
  // still shows 80.
  EXPECT_EQ(a.m_oDry.m_aoRecords[0].m_fTime, 80.f);
  EXPECT_EQ(a.m_poProvisionalDry->m_aoRecords[0].m_fTime, 75.f);

  // An object outside the list touches no track.
  CDB_Track stranger;
  m_tracks.DiscardProvisionalRecords(&stranger);
  EXPECT_TRUE(a.IsProvisional());

  m_tracks.CommitProvisionalRecords(&a);
  EXPECT_FALSE(a.IsProvisional());
  EXPECT_EQ(a.m_poProvisionalDry, nullptr);
  EXPECT_EQ(Times(a.m_oDry)[0], 75.f);
  // The commit keeps the earlier lap, now in second place behind the 75.
  EXPECT_EQ(Times(a.m_oDry)[1], 80.f);

  m_tracks.BeginProvisionalRecords(&a);
  m_tracks.AddLapRecord(&a, &rider, 70.f, nullptr, DB::WEATHER_RAINY, false);
  m_tracks.DiscardProvisionalRecords(&a);
  EXPECT_FALSE(a.IsProvisional());
  EXPECT_FALSE(a.m_oWet.m_aoRecords[0].HasTime());
  m_tracks.BeginProvisionalRecords(&a);
  m_tracks.DiscardProvisionalRecords();  // every track
  EXPECT_EQ(a.m_poProvisionalWet, nullptr);
}

TEST_F(Tracks, WeatherDrawFollowsTheStatistics) {
  struct Case {
    const char* weathers;
    int32_t expected;
  };
  // Each probability is 0 or 100 percent, so the random draw has a certain result and repeating it
  // cannot make the test fail by chance.
  const Case cases[] = {
      {"", DB::WEATHER_SUNNY},  // probabilities summing below 1 give Sunny for the rest
      {"<Weather condition='Rainy'><Probability>100</Probability></Weather>", DB::WEATHER_RAINY},
      {"<Weather condition='Wet'><Probability>100</Probability></Weather>", DB::WEATHER_WET},
      {"<Weather condition='Cloudy'><Probability>100</Probability></Weather>", DB::WEATHER_CLOUDY},
  };
  for (const Case& c : cases) {
    // Every case loads into the same m_tracks, so a load has to replace the earlier tracks; a
    // Rainy 100 percent left over would spoil the Wet case.
    LoadTracks(std::string("<Track key='A'><Meteorology><WeatherList>") + c.weathers +
               "</WeatherList><WeatherChangeList><C from='Sunny' to='Wet'>100</C></WeatherChangeList>"
               "</Meteorology></Track>");
    for (int i = 0; i < 20; ++i) EXPECT_EQ(m_tracks.PickWeatherByKey(SDB_Key("A")), c.expected) << c.weathers;
    EXPECT_EQ(m_tracks.GetTrack(0)->PickWeatherChange(DB::WEATHER_SUNNY), DB::WEATHER_WET);
    // The file gives no change from Rainy, so that draw also falls back to Sunny.
    EXPECT_EQ(m_tracks.GetTrack(0)->PickWeatherChange(DB::WEATHER_RAINY), DB::WEATHER_SUNNY);
  }
  EXPECT_EQ(m_tracks.PickWeatherByKey(SDB_Key("nowhere")), 0);
}

TEST_F(Tracks, RecordsWalkRoundTripAndUnknownKeyFails) {
  LoadTracks(R"(<Track key="A"/><Track key="B"/>)");
  CDB_Pilot rider;
  CDB_Track& b = *m_tracks.GetTrack(1);
  m_tracks.AddLapRecord(&b, &rider, 80.f, nullptr, DB::WEATHER_RAINY, false);
  m_tracks.AddLapRecord(&b, &rider, 81.f, nullptr, DB::WEATHER_SUNNY, true);
  DB::CopyString(&b.m_oWet.m_aoRecords[0].m_pcBikeTexture, "tex");
  // GetSize gives the room to provide, while written tells how much Save really used; the loads
  // below are given the latter.
  std::vector<uint8_t> image(m_tracks.GetSize(0));
  uint32_t written = 0;
  ASSERT_TRUE(m_tracks.Save(0, image.data(), image.size(), &written));

  CDB_TrackMng other;
  // The tracks must come from the XML first, because the image only brings records for tracks
  // found by their key.
  ASSERT_TRUE(other.Load((m_dir + "/DB_Tracks.xml").c_str()));
  ASSERT_TRUE(other.Load(0, image.data(), written, nullptr));
  CDB_Track& ob = *other.GetTrack(1);
  EXPECT_EQ(ob.m_oWet.m_aoRecords[0].m_fTime, 80.f);
  EXPECT_TRUE(ob.m_bTargetBeaten);
  EXPECT_EQ(ob.m_oSecondDry.m_aoRecords[0].m_fTime, 81.f);
  EXPECT_EQ(ob.m_oWet.m_aoRecords[0].m_iOrigin, SKD_TrackRecord::FROM_PLAY);
  EXPECT_EQ(ob.m_oWet.m_aoRecords[0].m_pcBikeTexture, nullptr);  // never saved

  // A key that names no track fails the load and leaves the records.
  std::vector<uint8_t> bad(image.begin(), image.begin() + written);
  int32_t unknown = SDB_Key("Z").m_iKey;
  // The image begins with the key of its first track, so overwriting four bytes turns A into an
  // unknown Z.
  std::memcpy(bad.data(), &unknown, 4);
  CDB_TrackMng third;
  ASSERT_TRUE(third.Load((m_dir + "/DB_Tracks.xml").c_str()));
  m_tracks.AddLapRecord(third.GetTrack(0), &rider, 90.f, nullptr, DB::WEATHER_SUNNY, false);
  third.AddLapRecord(third.GetTrack(0), &rider, 90.f, nullptr, DB::WEATHER_SUNNY, false);
  EXPECT_FALSE(third.Load(0, bad.data(), written, nullptr));
  EXPECT_EQ(third.GetTrack(0)->m_oDry.m_aoRecords[0].m_fTime, 90.f);
  // The entry for B in the image is intact and holds a wet lap of 80 s, yet it is not applied: one
  // bad key stops the whole load.
  EXPECT_FALSE(third.GetTrack(1)->m_oWet.m_aoRecords[0].HasTime());
  // A truncated image fails too.
  EXPECT_FALSE(third.Load(0, image.data(), written - 4, nullptr));
}

}  // namespace
