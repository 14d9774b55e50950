// libFuzzer: the string tables over arbitrary documents.
//
// Seeds (ORV_FUZZ_SEEDS): excerpts of the tables built into the library
// (the first texts of a few languages each), so that the seeds stay small
// and hold what the real document holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Setupbox/EmbeddedData.h"
#include "Setupbox/Localizator.h"
#include "Setupbox/SetupboxApi.h"
#include "pl/fuzz_seeds.h"

namespace {
void FuzzTablesQuiet(const char*, const char*) {}

// The built-in document with its first `languages` languages, each cut to
// its first `texts` texts; every other line (declaration, comment, root)
// as it stands.
std::string Excerpt(int languages, int texts) {
  const sbx::EmbeddedBytes doc = sbx::StringTablesDocument();
  std::istringstream in(std::string(reinterpret_cast<const char*>(doc.data), doc.size));
  std::string out, line;
  int language = 0, text = 0;
  bool inLanguage = false;
  while (std::getline(in, line)) {
    const size_t first = line.find_first_not_of(' ');
    const std::string trimmed = first == std::string::npos ? "" : line.substr(first);
    if (trimmed.rfind("<Language", 0) == 0) {
      inLanguage = true;
      ++language;
      text = 0;
    }
    const bool keep = !inLanguage || (language <= languages && (trimmed.rfind("<String", 0) != 0 || text++ < texts));
    if (trimmed.rfind("</Language>", 0) == 0) inLanguage = false;
    if (keep) out += line + "\n";
  }
  return out;
}

void Keep(const char* dir, const char* name, const std::string& text) {
  CKD_Localizator tables;
  if (!tables.Load(text.data(), text.size()) || !tables.HasTable() || tables.GetString("PLAY") == u"PLAY") {
    std::fprintf(stderr, "seed %s: the excerpt gives no table\n", name);
    std::exit(1);
  }
  plfuzzseeds::Write(dir, name, std::vector<uint8_t>(text.begin(), text.end()));
}

void WriteSeeds(const char* dir) {
  SetupboxSetMessageHook(FuzzTablesQuiet);
  Keep(dir, "english.xml", Excerpt(1, 8));
  Keep(dir, "three_languages.xml", Excerpt(3, 5));
}

}  // namespace

PL_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetupboxSetMessageHook(FuzzTablesQuiet);
  CKD_Localizator tables;
  tables.Load(data, size);
  tables.GetString("PLAY");
  for (uint32_t id : {9u, 12u, 21u}) tables.SwitchLanguage(id);
  return 0;
}
