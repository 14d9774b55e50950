// Save slots: selection, slot save and load, the manager image and its
// layout check.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gamelib/files/saves/SlotMng.h"
#include "gamelib/files/tests/test_save_util.h"

namespace {

// Two types: id 10 with 3 slots, id 20 with 2 slots, plain headers.
struct CTwoTypes : CKD_SaveMngBase {
  // Registers ids and slot counts only; headers and the data object are attached in
  // CreateSlotObjects.
  CTwoTypes(CKD_SaveObj* data) : m_poData(data) {
    AddSlotType(10, 3, nullptr, nullptr);
    AddSlotType(20, 2, nullptr, nullptr);
  }
  // Named with its class because a virtual call from a destructor would not reach a derived
  // override anyway.
  ~CTwoTypes() override { CTwoTypes::FreeSlotObjects(); }
  void CreateSlotObjects() override {
    // Makes a second call do nothing, so existing headers are neither leaked nor replaced.
    if (m_h[0]) return;
    m_h[0] = CreateHeaders<CKD_SlotHeader>(3);
    m_h[1] = CreateHeaders<CKD_SlotHeader>(2);
    SetSlotTypeObjects(10, 3, m_h[0], m_poData);
    SetSlotTypeObjects(20, 2, m_h[1], m_poData);
    // Comes last, when both types have their headers and data object. FreeSlotObjects goes the
    // other way round, base part first.
    CKD_SlotMng::CreateSlotObjects();
  }
  void FreeSlotObjects() override {
    CKD_SlotMng::FreeSlotObjects();
    FreeHeaders(m_h[0], 3);
    FreeHeaders(m_h[1], 2);
  }
  int GetSaveKind() override { return 1; }
  const char16_t* GetSaveName() override { return u"two"; }
  // Shared by both types, which it tells apart by the id it is given. It is not owned, so it must
  // outlive the manager.
  CKD_SaveObj* m_poData;
  CKD_SlotHeader** m_h[2] = {};
};

std::vector<uint8_t> Image(CKD_SlotMng& m) {
  std::vector<uint8_t> image(m.GetSize(0));
  uint32_t written = 0;
  EXPECT_TRUE(m.Save(0, image.data(), static_cast<uint32_t>(image.size()), &written));
  EXPECT_EQ(written, image.size());
  return image;
}

uint32_t U32(const std::vector<uint8_t>& v, size_t at) {
  // Reads the lowest byte first. The top byte is made unsigned before the shift, since a value of
  // 0x80 or more would otherwise reach the sign bit of an int.
  return v[at] | (v[at + 1] << 8) | (v[at + 2] << 16) | (static_cast<uint32_t>(v[at + 3]) << 24);
}

TEST(SlotMng, NewManagerHasNoSelectionNoTableAndNoUsedSlots) {
  CFakeSlotData data;
  CTwoTypes m(&data);
  EXPECT_EQ(m.GetCurrentTypeId(), KD_NO_SLOT_TYPE);
  EXPECT_EQ(m.GetLoadedSlot(), -1);
  EXPECT_EQ(m.CountUsedSlots(), 0u);
  EXPECT_FALSE(m.IsInitialized());
  EXPECT_TRUE(m.IsEnabled());

  m.CreateSlotObjects();
  // An unknown id leaves no type selected rather than the previous one.
  EXPECT_EQ(m.SelectType(99), KD_NO_SLOT_TYPE);
  EXPECT_EQ(m.GetCurrentSlot(), -1);
  EXPECT_EQ(m.SelectSlot(20, 1), 1);
  EXPECT_EQ(m.GetCurrentTypeId(), 20);
  EXPECT_EQ(m.GetCurrentTypeSlotCount(), 2);
  m.SelectSlot(10, 3);  // beyond the type's slots
  EXPECT_FALSE(m.SaveCurrentSlot());
  EXPECT_FALSE(m.ClearCurrentSlot());
}

TEST(SlotMng, SaveAndLoadOfASlotMoveTheDataObjectsState) {
  CFakeSlotData data;
  CTwoTypes m(&data);
  m.CreateSlotObjects();
  m.SelectSlot(10, 2);
  data.Fill(10, 0xAB);
  ASSERT_TRUE(m.SaveCurrentSlot());
  EXPECT_TRUE(m.IsInitialized());
  EXPECT_EQ(m.GetLoadedSlot(), 2);
  EXPECT_TRUE(m.IsCurrentSlotUsed());
  EXPECT_EQ(m.CountUsedSlots(), 1u);
  CKD_SlotHeader* h = m.GetCurrentSlotHeader();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->m_bUsed);
  // Nothing here sets a date, so saving the slot must itself have stamped the header.
  EXPECT_GE(h->m_iYear, 2000);

  data.Fill(10, 0);
  // Both the data and the loaded mark are dropped, so the load below has to bring back each of
  // them.
  m.ForgetLoadedSlot(10);
  EXPECT_EQ(m.GetLoadedSlot(), -1);
  ASSERT_TRUE(m.LoadCurrentSlot());
  EXPECT_EQ(m.GetLoadedSlot(), 2);
  EXPECT_EQ(data.Block(10)[7], 0xAB);

  ASSERT_TRUE(m.ClearCurrentSlot());
  // The header object stays in place when a slot is cleared, so h is still valid and just reads as
  // unused.
  EXPECT_FALSE(h->m_bUsed);
  EXPECT_FALSE(m.LoadCurrentSlot());
  EXPECT_EQ(m.GetLoadedSlot(), -1);

  // A data object that cannot store itself leaves the slot as it was.
  m.SelectSlot(20, 0);
  data.m_bRefuseSave = true;
  EXPECT_FALSE(m.SaveCurrentSlot());
  EXPECT_FALSE(m.IsCurrentSlotUsed());
  EXPECT_EQ(m.GetLoadedSlot(), -1);
}

TEST(SlotMng, ImageCarriesTheLayoutAndLoadsIntoAFreshManager) {
  // Six is no multiple of four, which makes the padding of the data image visible: 4 + 6 = 10,
  // stored as 12.
  CFakeSlotData data(6);
  CTwoTypes m(&data);
  m.CreateSlotObjects();
  m.SelectSlot(20, 1);
  data.Fill(20, 7);
  ASSERT_TRUE(m.SaveCurrentSlot());
  auto image = Image(m);

  // total, type count, then id 10: id, count, header size, data size.
  EXPECT_EQ(U32(image, 0), image.size());
  EXPECT_EQ(image[4] | (image[5] << 8), 2);
  EXPECT_EQ(image[6] | (image[7] << 8), 10);
  EXPECT_EQ(image[8] | (image[9] << 8), 3);
  // The slot count ends at offset 10, and two bytes of padding bring this 4-byte size to 12.
  EXPECT_EQ(U32(image, 12), 28u);  // used + six values
  EXPECT_EQ(U32(image, 16), 12u);  // 4-byte length + 6 bytes, padded

  // A second data object, so the sevens can reach it only by way of the image.
  CFakeSlotData data2(6);
  CTwoTypes fresh(&data2);
  fresh.CreateSlotObjects();
  ASSERT_TRUE(fresh.Load(0, image.data(), static_cast<uint32_t>(image.size()), nullptr));
  fresh.SelectSlot(20, 1);
  EXPECT_TRUE(fresh.IsCurrentSlotUsed());
  EXPECT_TRUE(fresh.GetCurrentSlotHeader()->m_bUsed);
  // Loading the manager image fills the slots; this second step moves one slot into the data
  // object.
  ASSERT_TRUE(fresh.LoadCurrentSlot());
  EXPECT_EQ(data2.Block(20), std::vector<uint8_t>(6, 7));
}

TEST(SlotMng, ImageOfAnotherLayoutIsRefusedWithoutTouchingAnySlot) {
  // The image's second type has a data image one word larger.
  CFakeSlotData other(8);
  // Its image grows from 4 + 8 to 4 + 12 bytes. Type 10 still matches, so a loader that filled
  // slots while checking would overwrite that type before meeting the difference.
  other.Block(20).resize(12);
  CTwoTypes writer(&other);
  writer.CreateSlotObjects();
  for (int16_t s = 0; s < 3; ++s) {
    writer.SelectSlot(10, s);
    other.Fill(10, 0x55);
    ASSERT_TRUE(writer.SaveCurrentSlot());
  }
  auto image = Image(writer);

  CFakeSlotData data(8);
  CTwoTypes m(&data);
  m.CreateSlotObjects();
  m.SelectSlot(10, 0);
  data.Fill(10, 0x11);
  ASSERT_TRUE(m.SaveCurrentSlot());
  auto before = Image(m);

  std::vector<std::vector<uint8_t>> bad = {image, before};
  bad[1][0] ^= 1;                   // wrong total size
  bad.push_back(before);
  // Offset 6 is the low byte of the first type id, which turns 10 into 11.
  bad.back()[6] = 11;               // wrong type id
  bad.push_back(before);
  bad.back().pop_back();            // truncated
  for (auto& b : bad) {
    EXPECT_FALSE(m.Load(0, b.data(), static_cast<uint32_t>(b.size()), nullptr));
    // Saving again and comparing the whole image covers each header, used mark and data byte at
    // once.
    EXPECT_EQ(Image(m), before);
  }
  m.SelectSlot(10, 1);
  // Slot 1 is used in the writer's image, so any part of it let in would show here.
  EXPECT_FALSE(m.IsCurrentSlotUsed());
  m.SelectSlot(10, 0);
  ASSERT_TRUE(m.LoadCurrentSlot());
  EXPECT_EQ(data.Block(10)[0], 0x11);
}

TEST(SlotMng, SizeIsCachedPerIdAndResetEmptiesEverything) {
  CFakeSlotData data;
  CTwoTypes m(&data);
  m.CreateSlotObjects();
  uint32_t first = m.GetSize(0);
  int walks = data.m_iWalks;
  EXPECT_EQ(m.GetSize(0), first);
  // The data object counts its walks; an unchanged count proves that the second size came from the
  // cache.
  EXPECT_EQ(data.m_iWalks, walks);

  m.SelectSlot(10, 1);
  ASSERT_TRUE(m.SaveCurrentSlot());
  m.SetEnabled(false);
  EXPECT_EQ(m.Reset(), -1);
  EXPECT_TRUE(m.IsEnabled());
  EXPECT_EQ(m.GetLoadedSlot(), -1);
  EXPECT_FALSE(m.IsCurrentSlotUsed());
  // The selection and the headers outlast a reset, so this pointer can still be followed.
  EXPECT_FALSE(m.GetCurrentSlotHeader()->m_bUsed);
  EXPECT_EQ(m.GetSize(0), first);
}

}  // namespace
