// A movie page with texts for the tests: the test font under two names, a
// dictionary in the page's Text folder and the movie opened through the
// test player with its first frame run.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <utility>

#include "libs/plyxplayer/MwfTextWriter.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZEditText.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZtdWriter.h"
#include "libs/plyxplayer/tests/FontTestSupport.h"

namespace plyxtest {

// Builds a page of text fields in memory and runs its first frame, so that tests can look at its
// characters and placed objects. SetUp makes the Text folder and points the player's fonts at the
// test fonts and device. A test then writes its dictionary, describes fields with Field and hands
// the timeline to Open, after which Character and Placed look things up in the open movie.
class TextPage : public DeviceFixture {
 public:
  void SetUp() override {
    DeviceFixture::SetUp();
    // A skip in the base's SetUp merely returns here, so this override has to stop by itself.
    if (IsSkipped()) return;
    ASSERT_EQ(0, mkdir((m_dir + "/Text").c_str(), 0700));
    Player().GetFonts().SetFolder(m_fontDir.c_str());
    Player().GetFonts().SetDevice(m_device);
    WriteTestFont("Menu_Font");
    WriteTestFont("PlyxDefaultFont");
  }
  void TearDown() override {
    m_movie.reset();
    // The dictionary goes before its folder, and the folder before the base removes the scratch
    // folder around it: rmdir refuses a folder that still holds something.
    std::remove((m_dir + "/Text/page.ztd").c_str());
    rmdir((m_dir + "/Text").c_str());
    DeviceFixture::TearDown();
  }
  void WriteDictionary(std::initializer_list<std::pair<const char*, const char16_t*>> texts) {
    CZtdWriter w;
    for (const auto& t : texts) w.Add(t.first, t.second);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(w.Build(&bytes, nullptr));
    Write("Text/page.ztd", bytes);
  }
  CKD_ZFlashFile* Open(const CMwfTimelineWriter& main) {
    m_bytes = CMwfWriter::Movie(SMwfHeader(), main);
    // Emptied first, since reset(new ...) alone would construct the new movie while the old one
    // still lived.
    m_movie.reset();
    m_movie.reset(new CKD_ZFlashFile(&Player(), 1));
    // No page.mwf is written: the path just tells the movie its folder and name, beside which
    // Text/page.ztd lies.
    EXPECT_TRUE(m_movie->OpenFromMemory((m_dir + "/page.mwf").c_str(), m_bytes.data(),
                                        static_cast<uint32_t>(m_bytes.size())));
    m_movie->GetParser()->Parse(nullptr);
    return m_movie.get();
  }
  template <class T>
  T* Character(uint16_t id) {
    // The cast is unchecked, so T must be the class of the character defined under this id.
    return m_movie ? static_cast<T*>(m_movie->GetCharacterMng()->FindCharacter(id)) : nullptr;
  }
  CKD_ZPlacedObj* Placed(const char* name) { return m_movie->GetDisplayList()->FindByName(name); }

  // An edit text at (0, 0)-(w, h) in the test font, showing key.
  static SMwfEditText Field(uint16_t id, int32_t w, int32_t h, const char* key, uint8_t align = 0) {
    SMwfEditText t;
    t.id = id;
    t.x1 = w;
    t.y1 = h;
    t.hasFont = true;
    t.font = "Menu Font";
    t.fontHeight = 240;
    t.hasLayout = true;
    t.align = align;
    if (key) {
      t.hasKey = true;
      t.key = key;
    }
    return t;
  }

  std::vector<uint8_t> m_bytes;
  std::unique_ptr<CKD_ZFlashFile> m_movie;
};

}  // namespace plyxtest
