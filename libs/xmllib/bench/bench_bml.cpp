// Loading a database-sized document (about 2 MB of XML, a few thousand
// elements) from its binary cache, against libxml2 parsing the XML text.
// The cache exists to be fast: the goal is at least 30x (as
// scripts/bench.sh judges it).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/XmlToBml.h"

namespace {

struct Fixture {
  std::filesystem::path dir;
  std::string xmlPath;
  std::string text;
  Fixture() {
    dir = std::filesystem::temp_directory_path() / ("bml_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    xmlPath = (dir / "DB_Bench.xml").string();
    text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Database version=\"3\">\n";
    for (int i = 0; text.size() < 2 * 1024 * 1024; ++i) {
      char rec[1024];
      snprintf(rec, sizeof rec,
               "  <Rider name=\"Rider_%05d\" team=\"Team_%03d\" bike=\"Bike_%02d\" number=\"%d\" "
               "nation=\"ITA\" colour=\"%d, %d, %d\">\n"
               "    <Skill>%d</Skill><Aggression>%f</Aggression><Consistency>%f</Consistency>\n"
               "    <Description>\"Rider number %d of the championship, with a long description text "
               "that makes the record about the size of a real one.\"</Description>\n"
               "  </Rider>\n",
               i, i % 40, i % 12, i % 99, i % 256, (i * 7) % 256, (i * 13) % 256, i % 100, i * 0.01, i * 0.02, i);
      text += rec;
    }
    text += "</Database>\n";
    std::ofstream(xmlPath, std::ios::binary) << text;
    XmlLib::ConvertXmlFileToBml(xmlPath.c_str());
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

void BM_LoadFromBinaryCache(benchmark::State& state) {
  Fixture& f = Data();
  CKD_AbsXmlMng& mng = CKD_AbsXmlMng::Instance();
  for (auto _ : state) {
    CKD_AbsXmlDoc* doc = mng.Open(f.xmlPath.c_str(), true);
    if (!mng.Load(doc, false)) state.SkipWithError("cache did not load");
    benchmark::DoNotOptimize(doc->m_poRoot);
    mng.Close(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_LoadFromBinaryCache)->Unit(benchmark::kMillisecond);

void BM_ParseXmlTextWithLibxml2(benchmark::State& state) {
  Fixture& f = Data();
  CKD_AbsXmlMng::Instance();  // same libxml2 settings and file hooks as the game
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadFile(f.xmlPath.c_str(), nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NONET);
    if (!doc) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_ParseXmlTextWithLibxml2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
