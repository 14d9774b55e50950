// Loading a database-sized document (about 2 MB of XML, a few thousand
// elements) from its binary cache, against libxml2 parsing the XML text.
// The cache exists to be fast: the goal is at least 30x (as
// scripts/bench.sh judges it). BM_CacheLoadFloor shows the ceiling: what
// any load of the cache must do.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "libs/xmllib/XmlElement.h"
#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/XmlFileIo.h"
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

// The floor of a cache load, what any load must do with this document: the
// image read into fresh memory through the same file hooks, and one
// element constructed per chunk (the tree the load hands out; an element
// is 120 bytes), with no checks and no links. The load is memory-bound:
// these copies and writes, not its instructions, set its time.
void BM_CacheLoadFloor(benchmark::State& state) {
  Fixture& f = Data();
  std::string cache = f.xmlPath;
  cache.replace(cache.size() - 3, 3, "bml");
  XmlLib::XmlFileHooks& io = XmlLib::FileHooks();
  uint32_t chunks = 0;
  for (auto _ : state) {
    void* file = io.open(cache.c_str(), "rb");
    const int64_t size = file ? XmlLib::FileSize(file) : -1;
    std::unique_ptr<unsigned char[]> image(size > 12 ? new unsigned char[size] : nullptr);
    if (!image || io.read(image.get(), 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
      if (file) io.close(file);
      state.SkipWithError("cache did not read");
      return;
    }
    io.close(file);
    std::memcpy(&chunks, image.get() + 8, 4);
    std::unique_ptr<CKD_XmlElement[]> elements(new CKD_XmlElement[chunks]);
    benchmark::DoNotOptimize(elements.get());
    benchmark::DoNotOptimize(image.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.text.size()));
  state.counters["chunks"] = chunks;
}
BENCHMARK(BM_CacheLoadFloor)->Unit(benchmark::kMillisecond);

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
