// The settings' edit operations the options screens use (backups, commit
// and revert with their changed flags, the audio bytes), the controller
// layout marker's own byte in the settings save, and the options link
// that carries them to the menus.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gamelib/shell/input/CKD_InputDeviceSwitcher.h"
#include "gamelib/shell/adapters/CKD_OptionsServicesLink.h"
#include "gamelib/shell/saves/CVOSSettings.h"
#include "gamelib/shell/tests/ShellTestEnv.h"

namespace {

class SettingsEdit : public shelltest::ShellEnv {
 protected:
  void SetUp() override {
    shelltest::ShellEnv::SetUp();
    CKD_InputDeviceSwitcher::GetInstance().SwapDevice(0);
  }
  std::vector<uint8_t> Save(CVOSSettings& s) {
    std::vector<uint8_t> image(s.GetSize(0));
    uint32_t written = 0;
    EXPECT_TRUE(s.Save(0, image.data(), static_cast<uint32_t>(image.size()), &written));
    return image;
  }
};

TEST_F(SettingsEdit, CommitMarksWhatChangedAndRevertPutsTheBackupsBack) {
  enum eEdit { kNothing, kVolume, kBlock };
  const struct {
    eEdit edit;
    bool commit;
    bool wantChanged, wantAudioChanged;
    uint8_t wantMusic;
  } cases[] = {
      {kNothing, true, false, false, 6},
      {kVolume, true, true, true, 9},
      {kBlock, true, true, false, 6},
      {kVolume, false, false, false, 6},
      {kBlock, false, false, false, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.edit << " " << c.commit);
    auto s = std::make_unique<CVOSSettings>();
    s->SetVolume(0, 6);
    s->Commit();
    CVOSSettings::SAudioBlock audio = s->BeginAudioEdit();
    EXPECT_EQ(6, audio.m_aBytes[0]);
    if (c.edit == kVolume) {
      audio.m_aBytes[0] = 9;
      audio.m_aBytes[8] = 1;  // the changed byte is not the editor's to write
      s->SetAudioBlock(audio);
      EXPECT_EQ(9, s->GetVolume(0));
      EXPECT_FALSE(s->HaveExtrasChanged());
    }
    if (c.edit == kBlock) s->GetCurrent().m_iOption16 = 3;
    if (c.commit)
      s->CommitEdit();
    else
      s->RevertEdit();
    EXPECT_EQ(c.wantChanged, s->IsChanged());
    EXPECT_EQ(c.wantAudioChanged, s->HaveExtrasChanged());
    EXPECT_EQ(c.wantMusic, s->GetVolume(0));
    EXPECT_EQ(c.wantAudioChanged ? 1 : 0, s->GetAudioBlock().m_aBytes[8]);
    if (!c.commit) {
      EXPECT_EQ(0, s->GetCurrent().m_iOption16);
    }
  }
}

TEST_F(SettingsEdit, ARevertKeepsAChangeConfirmedBeforeTheEditWaitingForItsSave) {
  auto s = std::make_unique<CVOSSettings>();
  s->Commit();
  CVOSSettings::SAudioBlock audio = s->BeginAudioEdit();
  audio.m_aBytes[1] = 2;
  s->SetAudioBlock(audio);
  s->CommitEdit();
  ASSERT_TRUE(s->IsChanged());
  // A second visit that is backed out of.
  audio = s->BeginAudioEdit();
  audio.m_aBytes[1] = 8;
  s->SetAudioBlock(audio);
  s->RevertEdit();
  EXPECT_EQ(2, s->GetVolume(1));
  EXPECT_TRUE(s->IsChanged());
  EXPECT_TRUE(s->HaveExtrasChanged());
}

TEST_F(SettingsEdit, TheLayoutMarkerHasItsOwnByteAndSurvivesTheSave) {
  const struct {
    uint8_t written, digit, wantLayout;
  } cases[] = {{255, 0, 255}, {0, 0, 0}, {255, 2, 255}, {7, 1, 0}};
  for (const auto& c : cases) {
    auto a = std::make_unique<CVOSSettings>();
    a->LoadControllerScripts(3);
    CVOSSettings::SControllerConfig* first = a->GetCurrent().m_oControllers.GetConfig(0);
    first->m_uLayout = c.written;
    first->m_uScriptDigit = c.digit;
    const std::vector<uint8_t> image = Save(*a);
    auto b = std::make_unique<CVOSSettings>();
    b->LoadControllerScripts(3);
    ASSERT_TRUE(b->Load(0, image.data(), static_cast<uint32_t>(image.size()), nullptr));
    const CVOSSettings::SControllerConfig* got = b->GetCurrent().m_oControllers.GetConfig(0);
    EXPECT_EQ(c.wantLayout, got->m_uLayout) << int{c.written};
    // The marker never touches the digit that names the game script.
    EXPECT_EQ(c.digit, got->m_uScriptDigit) << int{c.written};
    EXPECT_EQ(c.wantLayout, b->GetApplied().m_oControllers.GetConfig(0)->m_uLayout);
  }
}

TEST_F(SettingsEdit, TheOptionsLinkCarriesTheLiveSettings) {
  CKD_OptionsServicesLink& link = CKD_OptionsServicesLink::Instance();
  auto s = std::make_unique<CVOSSettings>();
  s->SetVolume(1, 4);
  s->Commit();
  SKD_OptionsAudio audio = link.BeginAudioEdit();
  EXPECT_EQ(4, audio.bytes[SKD_OptionsAudio::kEffects]);
  audio.bytes[SKD_OptionsAudio::kEffects] = 7;
  link.WriteAudio(audio);
  EXPECT_EQ(7, s->GetVolume(1));
  EXPECT_EQ(4, link.RevertEdit().bytes[SKD_OptionsAudio::kEffects]);
  EXPECT_FALSE(link.IsSettingsChanged());
  link.SetSettingsChanged();
  EXPECT_TRUE(s->IsChanged());
  link.SetLayout(IKD_OptionsServices::kLayoutCustom);
  EXPECT_EQ(IKD_OptionsServices::kLayoutCustom, s->GetCurrent().m_oControllers.GetConfig(0)->m_uLayout);
  EXPECT_EQ(IKD_OptionsServices::kLayoutCustom, link.GetLayout());
  link.SetLayout(3);
  EXPECT_EQ(IKD_OptionsServices::kLayoutDefault, link.GetLayout());
  // The system's key names arrive as UTF-16, and only when they fit.
  char16_t name[16];
  ASSERT_TRUE(link.GetSystemKeyName(29, name, 16));  // KEYB_A
  EXPECT_EQ(std::u16string(u"A"), std::u16string(name));
  EXPECT_FALSE(link.GetSystemKeyName(29, name, 1));
  EXPECT_FALSE(link.GetSystemKeyName(99, name, 16));  // no such key on this system
  // The driving device is the switcher's.
  link.SwapInputDevice(4);
  EXPECT_EQ(4, CKD_InputDeviceSwitcher::GetInstance().GetDevice());
  EXPECT_EQ(4, link.GetInputDevice());
}

// The centre-screen page's offset: written through the link into the
// option block, marked changed by the commit, kept by the settings save.
TEST_F(SettingsEdit, TheScreenOffsetGoesThroughTheLinkIntoTheSettingsSave) {
  CKD_OptionsServicesLink& link = CKD_OptionsServicesLink::Instance();
  auto a = std::make_unique<CVOSSettings>();
  a->LoadControllerScripts(3);
  a->Commit();
  link.BeginEdit();
  link.SetScreenOffset(-12, 30);
  EXPECT_EQ(-12, a->GetCurrent().m_iScreenOffsetX);
  EXPECT_EQ(30, a->GetCurrent().m_iScreenOffsetY);
  link.CommitEdit();
  EXPECT_TRUE(link.IsSettingsChanged());
  const std::vector<uint8_t> image = Save(*a);
  a.reset();
  auto b = std::make_unique<CVOSSettings>();
  b->LoadControllerScripts(3);
  ASSERT_TRUE(b->Load(0, image.data(), static_cast<uint32_t>(image.size()), nullptr));
  int16_t x = 0, y = 0;
  link.GetScreenOffset(&x, &y);
  EXPECT_EQ(-12, x);
  EXPECT_EQ(30, y);
  // Going back from the page reverts the edit.
  link.BeginEdit();
  link.SetScreenOffset(4, 4);
  link.RevertEdit();
  link.GetScreenOffset(&x, &y);
  EXPECT_EQ(-12, x);
  EXPECT_EQ(30, y);
}

}  // namespace
