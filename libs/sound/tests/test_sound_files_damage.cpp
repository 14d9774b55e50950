// The sound library's XML files as the game reads them (binary caches),
// truncated at every length and with every byte flipped: each load ends
// with an answer, never a crash or a read past the data.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "SoundFixture.h"
#include "libs/sound/CKD_JukeBox.h"
#include "libs/sound/CWavePack.h"
#include "libs/sound/SoundDataWriter.h"
#include "libs/xmllib/XmlToBml.h"

namespace soundtest {
namespace {

class SoundFilesDamageTest : public SoundFixture {
 protected:
  // The cache of the XML text, as bytes.
  std::string Cache(const std::string& name, const std::string& xml) {
    const std::string path = Save(name + ".xml", xml);
    std::string error;
    EXPECT_TRUE(XmlLib::ConvertXmlFileToBml(path.c_str(), &error)) << error;
    std::ifstream in(Path(name + ".bml"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Every truncation and every flipped byte of the cache through load.
  template <class Load>
  void Damage(const std::string& name, const std::string& image, Load load) {
    CKD_XmlMng::Instance().m_uMode = 0;  // the caches only, as the game
    auto run = [&](const std::string& bytes) {
      Save(name + ".bml", bytes);
      load(Path(name + ".xml"));
    };
    for (size_t n = 0; n < image.size(); ++n) run(image.substr(0, n));
    for (size_t i = 0; i < image.size(); ++i) {
      std::string bytes = image;
      bytes[i] = static_cast<char>(bytes[i] ^ 0xA5);
      run(bytes);
    }
  }
};

TEST_F(SoundFilesDamageTest, DamagedWavePacksAndJukeBoxesLoadSafely) {
  const std::string pack = Cache("Pack", SoundLib::WriteWavePackXml({{"A", "a.wav", 0.5f, 1, true, 2}}));
  World().banks[LowerStem(Path("Pack.xml"))] = {"A", "B"};
  int whole = 0;
  Damage("Pack", pack, [&](const std::string& path) {
    CWavePack p;
    if (p.Load(path.c_str(), true) && p.GetWaveCount() == 1) ++whole;
    for (int i = 0; i < p.GetWaveCount(); ++i) ASSERT_NE(p.GetWave(i), nullptr);
  });
  EXPECT_GT(whole, 0);  // some flips land in values only

  World().files.insert(Path("Music/x.ogg"));
  Save("Music/A.alb", SoundLib::WriteAlbumText(1.0f, {{"T", "", "x.ogg", ""}}));
  // The album's player reads its file relative to the scratch folder.
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(m_dir);
  const std::string box = Cache("Box", SoundLib::WriteJukeBoxXml({{"Music/A.alb", "Menu", 0.5f, 2, false, 1}}));
  Damage("Box", box, [&](const std::string& path) {
    CKD_JukeBox jukebox;
    jukebox.Load(path.c_str(), true);
    ASSERT_LE(jukebox.GetPresetCount(), CKD_JukeBox::kMaxPresets);
    jukebox.SetUsage(KD_USAGE_MENU, -1);
    Manager()->Update(16);
    jukebox.StopAll();
    // The players belong to the manager: each load starts from an empty table.
    for (int i = 0; i < CKD_JukeBox::kMaxPresets; ++i) Manager()->DestroyStreamPlayer(jukebox.GetPlayer(i));
  });
  std::filesystem::current_path(cwd);
}

}  // namespace
}  // namespace soundtest
