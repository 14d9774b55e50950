// Benchmarks of the database readers on a generated full-size set (16
// tracks, 60 riders) read from binary caches: each reader against a bare
// walk of the same document's elements, texts and key attributes through
// the XML wrapper, in the same run. The readers should add little over the
// walk (goal: at most twice its time).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/master/DBReaders.h"
#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/XmlToBml.h"

namespace {

// Builds one document for n tracks, with fixed content apart from the key (T0, T1 and so on). The
// repeated blocks give it its bulk: four settings of 20 V elements make 80 per track, or 1280 for
// 16 tracks.
std::string TrackXml(int n) {
  std::string x = "<TrackList>";
  for (int t = 0; t < n; ++t) {
    x += "<Track key='T" + std::to_string(t) + "'><Meteorology><WeatherList>";
    for (const char* c : {"Sunny", "Wet", "Cloudy", "Rainy"})
      x += std::string("<Weather condition='") + c +
           "'><Probability>25</Probability><Temperature>20</Temperature><Humidity>50</Humidity>"
           "<AsphaltTemperature>30</AsphaltTemperature></Weather>";
    x += "</WeatherList><WeatherChangeList>";
    // All sixteen entries name the same Sunny to Wet pair, so the reader meets repeats within one
    // list.
    for (int i = 0; i < 16; ++i) x += "<Change from='Sunny' to='Wet'>10</Change>";
    x += "</WeatherChangeList></Meteorology><Data><Laps>20</Laps></Data><Menu><Texts entry='T' row='0'/>"
         "<MapName>map</MapName></Menu><RecordList>";
    for (const char* r : {"Event", "Dry", "Wet"})
      x += std::string("<Record type='") + r + "'><Driver entry='D' row='0'/><Time>1:42.35</Time><Year>2008</Year>"
           "<PartialTimes><Time>0:30.00</Time><Time>1:00.00</Time></PartialTimes></Record>";
    x += "</RecordList><IdealSettings>";
    for (int s = 0; s < 4; ++s) {
      x += "<Setting Weather='Sunny' Mode='Race'>";
      for (int v = 0; v < 20; ++v) x += "<V>1.5</V>";
      x += "<F><Tire>WET</Tire></F><R><Tire>WET</Tire></R></Setting>";
    }
    x += "</IdealSettings><AI>";
    for (int q = 0; q < 24; ++q) x += "<IdealQualTime Weather='Rainy' Difficulty='Hard' Sector='First'>30</IdealQualTime>";
    x += "</AI><CurveFlagList>";
    for (int f = 0; f < 20; ++f) x += "<CurveFlag type='1' distance='100'/>";
    x += "</CurveFlagList></Track>";
  }
  return x + "</TrackList>";
}

// Builds n riders with distinct keys, R0 to R59 for 60, that otherwise share the same content.
std::string PilotXml(int n) {
  std::string x = "<PilotList>";
  for (int p = 0; p < n; ++p) {
    x += "<Pilot key='R" + std::to_string(p) + "'><Menu><Texts entry='R' row='0'/><BirthDate>1/2/1980</BirthDate>"
         "<TextureSet>tex</TextureSet><Races>10</Races><Number>5</Number></Menu><GfxOrv><ModelName>m</ModelName>"
         "<ScaleFactor>1.0</ScaleFactor><HelmetModel>1</HelmetModel></GfxOrv><Team key='T'/>";
    // The closing tag is built from the same word as the opening one, so both blocks stay well
    // formed.
    for (const char* ai : {"AI", "AI_Wet"}) {
      x += std::string("<") + ai + "><SteerFactor>4</SteerFactor><TireDecayMult>1.1</TireDecayMult>"
           "<ProbHiSide>0.01</ProbHiSide><PrefTracks><Track key='A' MultTreshold='0.1' MaxQualTimeRatio='1'"
           " MinQualTimeRatio='1'/></PrefTracks></" + ai + ">";
    }
    x += "</Pilot>";
  }
  return x + "</PilotList>";
}

// The generated set in a scratch folder, removed at exit.
struct Set {
  // mkdtemp replaces the X characters in place, so the pattern must be a writable string. If it
  // fails, dir and both paths stay empty and nothing is written.
  Set() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qrbdbbench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    dir = pattern;
    tracks = Write("DB_Tracks", TrackXml(16));
    pilots = Write("DB_Pilots", PilotXml(60));
  }
  // An empty dir means no folder was created, so there is nothing to remove. The error_code
  // overload reports a failed removal through ec instead of throwing from the destructor.
  ~Set() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir + "/" + name + ".xml";
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before the conversion below opens the file.
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << text;
    std::string why;
    XmlLib::ConvertXmlFileToBml(path.c_str(), &why);
    return path;
  }
  std::string dir, tracks, pilots;
};

// Built on the first call and shared by all four benchmarks, so the documents are generated once
// per process.
Set& TheSet() {
  static Set set;
  return set;
}

// Visits everything below e, but does not count e itself. Each element adds 1, plus 1 for a text
// and 1 for a non-empty key: <Laps>20</Laps> adds 2.
size_t Walk(CKD_AbsXmlElement* e) {
  size_t n = 0;
  for (CKD_AbsXmlElement* c = DB::FirstElement(e); c; c = DB::NextElement(c)) {
    const char16_t* text = DB::FirstChildText(c);
    n += 1 + (text ? 1 : 0) + (*DB::AttributeOrEmpty(c, u"key") ? 1 : 0);
    n += Walk(c);
  }
  return n;
}

// Opening and closing the document are timed with the walk, since a reader's Load starts from a
// path too.
void BareWalk(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    CKD_AbsXmlDoc* doc = DB::OpenDocument(path.c_str());
    if (!doc) {
      state.SkipWithError("document not read");
      return;
    }
    // The count has no other use; without this the compiler could drop work whose result is never
    // read.
    benchmark::DoNotOptimize(Walk(DB::RootOf(doc)));
    DB::CloseDocument(doc);
  }
}

// The path argument is evaluated before the timing loop starts, so generating the set is not
// counted in this walk.
void BM_TracksBareWalk(benchmark::State& state) { BareWalk(state, TheSet().tracks); }
void BM_TracksReader(benchmark::State& state) {
  for (auto _ : state) {
    // A new manager for each pass keeps one load from building on the last, and puts its
    // construction and destruction inside the timing.
    CDB_TrackMng tracks;
    if (!tracks.Load(TheSet().tracks.c_str())) state.SkipWithError("tracks not read");
    benchmark::DoNotOptimize(tracks.GetCount());
  }
}
void BM_PilotsBareWalk(benchmark::State& state) { BareWalk(state, TheSet().pilots); }
void BM_PilotsReader(benchmark::State& state) {
  for (auto _ : state) {
    CDB_PilotMng pilots;
    if (!pilots.Load(TheSet().pilots.c_str())) state.SkipWithError("riders not read");
    benchmark::DoNotOptimize(pilots.GetCount());
  }
}

// Benchmarks run in registration order by default, which puts each reader's result right after the
// walk it is compared with.
BENCHMARK(BM_TracksBareWalk);
BENCHMARK(BM_TracksReader);
BENCHMARK(BM_PilotsBareWalk);
BENCHMARK(BM_PilotsReader);

}  // namespace
