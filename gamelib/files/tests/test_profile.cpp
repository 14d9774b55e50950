// Player profiles and the profile manager.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gamelib/files/saves/Profiles.h"

namespace {

// Drives the profile manager through its singleton, which SetUp fetches and TearDown destroys, so
// that what one test does to accounts, value tables, slots or listeners stays out of the next. The
// tests change state through the manager or a profile's own methods and then read the public
// fields directly, which ties them to exact flag bits and table positions.
class Profiles : public ::testing::Test {
 protected:
  void SetUp() override {
    m = CKD_PCProfileMng::GetInstance();
    ASSERT_NE(m, nullptr);
  }
  void TearDown() override { CKD_PCProfileMng::DestroyInstance(); }
  CKD_PCProfileMng* m = nullptr;
};

TEST_F(Profiles, InstanceHasFourLocalProfilesAndNoMenuDevice) {
  EXPECT_EQ(CKD_PCProfileMng::GetInstance(), m);
  EXPECT_EQ(CKD_ProfileMng::Instance(), m);
  EXPECT_EQ(m->GetInitByte(), 1);
  EXPECT_EQ(m->GetMenuInputDevice(), 255);
  m->SetMenuInputDevice(2);
  EXPECT_EQ(m->GetMenuInputDevice(), 2);
  for (uint32_t i = 0; i < 4; ++i) {
    ASSERT_NE(m->GetPCProfile(i), nullptr);
    EXPECT_EQ(m->GetPCProfile(i)->m_uIndex, i);
    EXPECT_EQ(m->GetPCProfile(i)->m_uActive, 1u);
  }
  EXPECT_EQ(m->GetPCProfile(0)->m_uStateFlags, 1u);
  EXPECT_FALSE(m->HasPendingInvitation());
}

TEST_F(Profiles, AccountIsOnlineOnlyWithAllThreeFields) {
  CKD_PCProfile* p = m->GetPCProfile(0);
  p->SetAccount("rider", "rider@example.org", "secret");
  // Bit 0 is the state profile 0 starts with; the complete account adds bit 31. Emptying the
  // password below clears bit 31 again and leaves bit 0.
  EXPECT_EQ(p->m_uStateFlags, 0x80000001u);
  EXPECT_EQ(p->m_uOnline, 2u);
  EXPECT_STREQ(p->GetPassword(), "secret");
  EXPECT_STREQ(p->GetEMail(), "rider@example.org");

  p->SetAccount("rider", "rider@example.org", "");
  EXPECT_EQ(p->m_uStateFlags, 1u);
  EXPECT_EQ(p->m_uOnline, 0u);
  EXPECT_FALSE(p->IsOnlineEnabled());
}

TEST_F(Profiles, AccountFieldsAreCutToTheirSize) {
  // The settings allow 50 characters for each field.
  std::string fifty(50, 'n');
  CKD_PCProfile* p = m->GetPCProfile(0);
  p->SetAccount(fifty.c_str(), fifty.c_str(), fifty.c_str());
  EXPECT_EQ(std::strlen(p->GetNickname()), 31u);
  EXPECT_EQ(std::strlen(p->GetPassword()), 30u);
  EXPECT_EQ(std::strlen(p->GetEMail()), 50u);
  // Cutting the nickname to 31 and the password to 30 characters still leaves three non-empty
  // fields, so the account counts as online.
  EXPECT_TRUE(p->IsOnlineEnabled());
}

TEST_F(Profiles, ValueTablesReuseKeysAndOverwriteEntryZeroWhenFull) {
  for (uint32_t k = 1; k <= 10; ++k) m->SetProfileValueA(1, k, k * 100, static_cast<uint8_t>(k));
  CKD_Profile* p = m->GetProfile(1);
  EXPECT_EQ(p->m_oTableA.values[9], 1000u);
  // Key 3 already sits in entry 2, so its 300 becomes 7 and no entry is added.
  m->SetProfileValueA(1, 3, 7, 0);
  EXPECT_EQ(p->m_oTableA.values[2], 7u);
  // Ten keys fill the table, so the new key 11 displaces key 1 in entry 0.
  m->SetProfileValueA(1, 11, 1100, 11);
  EXPECT_EQ(p->m_oTableA.keys[0], 11u);
  EXPECT_EQ(p->m_oTableA.values[0], 1100u);

  uint32_t v = 5;
  m->SetProfileValueB(2, 9, 0, &v, 1);
  EXPECT_EQ(m->GetProfile(2)->m_oTableB.keys[0], 9u);
  EXPECT_EQ(m->GetProfile(2)->m_oTableB.values[0], 5u);

  // An inactive profile takes no values; an unknown one is ignored.
  p->m_uActive = 0;
  // The table is still full, so an accepted key 12 would have replaced key 11 in entry 0.
  m->SetProfileValueA(1, 12, 1, 1);
  EXPECT_EQ(p->m_oTableA.keys[0], 11u);
  m->SetProfileValueA(9, 1, 1, 1);
}

struct CListener : IKD_ProfileListener {
  int calls = 0;
  int32_t lastValue = 0;
  uint8_t answer = 0;
  uint8_t OnProfileNotify(uint32_t, int32_t value) override {
    ++calls;
    lastValue = value;
    return answer;
  }
};

TEST_F(Profiles, FullSlotsAreReleasedWithNotificationAndTheFirstReturned) {
  CListener a, b;
  b.answer = 4;
  ASSERT_TRUE(m->AddListener(0x1, &a));
  ASSERT_TRUE(m->AddListener(0x2, &b));
  for (uint32_t i = 0; i < CKD_ProfileMng::SLOTS; ++i) {
    SKD_ProfileSlot* s = m->GetFreeSlot();
    ASSERT_EQ(s, m->GetSlot(i));
    // GetFreeSlot does not claim the slot it returns; without this mark the next call would not
    // move on to slot i + 1.
    s->used = 1;
    s->mask = 0x1;
  }
  // Slot 5 alone carries both mask bits, hence 20 calls for a and one for b.
  m->GetSlot(5)->mask = 0x3;
  SKD_ProfileSlot* s = m->GetFreeSlot();
  EXPECT_EQ(s, m->GetSlot(0));
  EXPECT_EQ(a.calls, 20);
  EXPECT_EQ(a.lastValue, -1);
  EXPECT_EQ(b.calls, 1);
  for (uint32_t i = 0; i < CKD_ProfileMng::SLOTS; ++i) EXPECT_EQ(m->GetSlot(i)->used, 0u);
  EXPECT_EQ(m->NotifyListeners(0x3, 1), 4);
  EXPECT_EQ(m->NotifyListeners(0x4, 1), 0);
}

}  // namespace
