// libFuzzer: arbitrary bytes as the race audio configuration, read as XML
// source or as its binary cache (the first byte chooses).
#include <cstdint>
#include <cstdio>

#include "gamelib/raceaudio/CKD_SoundManager.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/tests/FakeAudio.h"
#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/fuzz/XmlSeeds.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include <vector>

namespace {

// The project's own configuration, as XML source (first byte odd) and as
// its binary cache (even).
void WriteSeeds(const char* dir) {
  const std::string xml = xmlseeds::SourceFile("data/sfx/AudioConfig.xml");
  std::vector<uint8_t> source(1, 1), cache(1, 0);
  source.insert(source.end(), xml.begin(), xml.end());
  const std::vector<uint8_t> bml = xmlseeds::BmlOf(xml);
  cache.insert(cache.end(), bml.begin(), bml.end());
  fuzzseeds::Write(dir, "config_source", source);
  fuzzseeds::Write(dir, "config_cache", cache);
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static soundtest::FakeAudio* audio = [] {
    auto* a = new soundtest::FakeAudio();
    CKD_AudioManager::InitManager(&a->device, false);
    return a;
  }();
  (void)audio;
  if (size < 1) return 0;
  const bool source = (data[0] & 1) != 0;
  const char* path = source ? "/tmp/fuzz_ra_config.xml" : "/tmp/fuzz_ra_config.bml";
  FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  CKD_XmlMng::Instance().m_uMode = source ? kXmlModeParseSource : 0;
  CKD_SoundManager* m = CKD_SoundManager::GetInstance();
  m->LoadAudioGeneralSettings("/tmp/fuzz_ra_config.xml");
  for (int k = 0; k < 7; ++k) m->GetReverbPreset(k);
  m->SetTunnelAttenuationMode(1);
  CKD_SoundManager::DestroyInstance();
  return 0;
}
