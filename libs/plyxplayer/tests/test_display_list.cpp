// Placed objects and the double-buffered display list: ordering, instance
// name options, lazy world values, dirty marks and the twin
// synchronisation (a button's enabled state included).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZObjectFactory.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

using namespace plyxtest;

namespace {

ORV::GMatrix Translation(float x, float y) {
  ORV::GMatrix m(ORV::IdentityFlag);
  m.m[3][0] = x;
  m.m[3][1] = y;
  return m;
}

class DisplayList : public ::testing::Test {
 protected:
  CKD_ZPlacedObj* Add(uint16_t depth, CKD_ZPlacedObj* parent = nullptr) {
    return m_list.NewObject(depth, parent, m_list.UpdateBuffer(), false);
  }
  // One synchronisation: the job's index moves on and the new update tree
  // is brought up to date from the render tree.
  void Flip() {
    m_index.store((m_index.load() + 1) & 1);
    m_list.SyncBuffers();
  }
  std::vector<uint16_t> Depths(CKD_ZPlacedObj* first) {
    std::vector<uint16_t> d;
    for (CKD_ZPlacedObj* o = first; o; o = o->GetNextSibling()) d.push_back(o->GetDepth());
    return d;
  }

  std::atomic<int> m_index{0};
  CKD_ZObjectFactory m_factory;
  CKD_ZCharacterMng m_characters;
  CKD_ZDisplayList m_list{nullptr, &m_characters, &m_factory, &m_index};
};

TEST_F(DisplayList, SiblingsKeepDepthOrder) {
  CKD_ZPlacedObj* parent = Add(1);
  CKD_ZPlacedObj* a = Add(5, parent);
  Add(3, parent);
  CKD_ZPlacedObj* c = Add(5, parent);
  EXPECT_EQ(Depths(parent->GetFirstChild()), (std::vector<uint16_t>{3, 5, 5}));
  EXPECT_EQ(parent->GetFirstChild()->GetNextSibling(), a);
  EXPECT_EQ(a->GetNextSibling(), c);
  // The draw order follows depth too when nothing is anchored.
  EXPECT_EQ(parent->GetFirstDrawChild()->GetDepth(), 3);
}

TEST_F(DisplayList, InstanceNameOptions) {
  struct Case {
    const char* name;
    bool visible, active;
    uint8_t vertical, horizontal, options;
  } cases[] = {
      {"XBOX_only", false, true, 0, 0, 0},
      {"HIDE_marker", true, false, 0, 0, 0},
      {"H_marker", true, false, 0, 0, 0},
      {"PC_button", true, true, 0, 0, 0},
      {"TL_title", true, true, 1, 1, 0},
      {"rb_corner", true, true, 2, 2, 0},
      {"BTN_ok", true, true, 0, 0, 0},
      {"O_over", true, true, 0, 0, CKD_ZPlacedObj::kOptionO},
      {"NS_skip", true, true, 0, 0, CKD_ZPlacedObj::kOptionNS},
      {"T_pc_HIDE_x", true, false, 1, 0, 0},
      {"PS3_T_x", false, true, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKD_ZPlacedObj* o = Add(1);
    o->ApplyNameOptions(SKD_ZNameOptions::Parse(c.name), c.name);
    EXPECT_EQ(o->IsVisible(), c.visible);
    EXPECT_EQ(o->IsActive(), c.active);
    EXPECT_EQ(o->GetVerticalAlign(), c.vertical);
    EXPECT_EQ(o->GetHorizontalAlign(), c.horizontal);
    EXPECT_EQ(o->GetFlags2() & (CKD_ZPlacedObj::kOptionO | CKD_ZPlacedObj::kOptionNS), c.options);
    EXPECT_STREQ(o->GetName(), c.name);
    m_list.FreeObject(o);
  }
}

TEST_F(DisplayList, FindByNameIsCaseSensitiveAndShallowest) {
  CKD_ZPlacedObj* a = Add(1);
  CKD_ZPlacedObj* deep = Add(1, a);
  deep->SetName("BTN_x");
  CKD_ZPlacedObj* b = Add(2);
  CKD_ZPlacedObj* shallow = Add(1, b);
  shallow->SetName("BTN_x");
  CKD_ZPlacedObj* deeper = Add(1, deep);
  deeper->SetName("BTN_y");
  EXPECT_EQ(m_list.FindByName("BTN_x"), deep);  // same level: the first in sibling order
  Add(3)->SetName("BTN_x");
  EXPECT_EQ(m_list.FindByName("BTN_x")->GetParent(), nullptr);
  EXPECT_EQ(m_list.FindByName("btn_y"), nullptr);
  EXPECT_EQ(a->FindByName("BTN_y"), deeper);
}

TEST_F(DisplayList, WorldMatrixAndColourAreLazy) {
  CKD_ZPlacedObj* parent = Add(1);
  CKD_ZPlacedObj* child = Add(1, parent);
  parent->SetMatrix(Translation(10, 20));
  child->SetMatrix(Translation(1, 2));
  SKD_ZColorTransform half;
  for (int i = 0; i < 4; ++i) half.mul[i] = 128;
  parent->SetColorTransform(half);
  m_list.CommitFrame();
  EXPECT_EQ(child->GetWorldMatrix().m[3][0], 11.0f);
  EXPECT_EQ(child->GetWorldMatrix().m[3][1], 22.0f);
  EXPECT_EQ(child->GetWorldColor().mul[0], 128);
  EXPECT_FALSE(child->GetFlags() & CKD_ZPlacedObj::kWorldMatrixDirty);
  parent->SetMatrix(Translation(0, 0));
  EXPECT_TRUE(child->GetFlags() & CKD_ZPlacedObj::kWorldMatrixDirty);
  m_list.SetAlpha(64);
  m_list.CommitFrame();
  EXPECT_EQ(child->GetWorldMatrix().m[3][0], 1.0f);
  EXPECT_EQ(child->GetWorldColor().mul[3], 32);
}

TEST_F(DisplayList, DirtyMarksAndSameMatrixTwice) {
  CKD_ZPlacedObj* parent = Add(1);
  CKD_ZPlacedObj* child = Add(1, parent);
  child->SetMatrix(Translation(1, 1));
  Flip();
  Flip();
  CKD_ZPlacedObj* now = m_list.GetUpdateRoot()->GetFirstChild();
  ASSERT_NE(now, nullptr);
  EXPECT_FALSE(now->IsChanged());
  now->SetMatrix(Translation(1, 1));
  EXPECT_FALSE(now->IsChanged());
  EXPECT_FALSE(now->GetParent()->IsChildChanged());
  now->SetMatrix(Translation(2, 1));
  EXPECT_TRUE(now->IsChanged());
  EXPECT_TRUE(now->GetParent()->IsChildChanged());
}

TEST_F(DisplayList, AlignmentCentresOnlyLargerMovies) {
  m_list.SetMovieSize(1000, 600);
  m_list.SetAlignment(0.5f, 0.5f);
  EXPECT_EQ(m_list.GetAlignmentOffset().x, 0.0f);
  EXPECT_EQ(m_list.GetAlignmentOffset().y, 0.0f);
  m_list.SetMovieSize(1400, 800);
  EXPECT_EQ(m_list.GetAlignmentOffset().x, -60.0f);
  EXPECT_EQ(m_list.GetWorldMatrix().m[3][1], -40.0f);
}

void ExpectTwins(CKD_ZPlacedObj* a, CKD_ZPlacedObj* b) {
  for (; a || b; a = a->GetNextSibling(), b = b->GetNextSibling()) {
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetTwin(), b);
    EXPECT_EQ(b->GetTwin(), a);
    EXPECT_NE(a->GetBuffer(), b->GetBuffer());
    EXPECT_EQ(a->GetDepth(), b->GetDepth());
    EXPECT_EQ(a->GetCharacterId(), b->GetCharacterId());
    EXPECT_EQ(std::memcmp(&a->GetMatrix(), &b->GetMatrix(), sizeof(ORV::GMatrix)), 0);
    EXPECT_EQ(a->GetColorTransform(), b->GetColorTransform());
    EXPECT_EQ(a->IsVisible(), b->IsVisible());
    EXPECT_EQ(a->IsActive(), b->IsActive());
    EXPECT_STREQ(a->GetName(), b->GetName());
    ExpectTwins(a->GetFirstChild(), b->GetFirstChild());
  }
}

TEST_F(DisplayList, SynchronisedTreesMatchObjectForObject) {
  CKD_ZPlacedObj* a = Add(1);
  CKD_ZPlacedObj* b = Add(2);
  Add(1, a)->SetMatrix(Translation(5, 5));
  Add(2, a)->SetName("kid");
  b->SetVisible(false);
  Flip();
  ExpectTwins(m_list.GetUpdateRoot(), m_list.GetRenderRoot());
  // Changes on the new update tree: a move deep down, a removal, an
  // addition and a colour.
  CKD_ZPlacedObj* ua = m_list.GetUpdateRoot();
  ua->GetFirstChild()->SetMatrix(Translation(7, 7));
  m_list.FreeObject(ua->GetFirstChild()->GetNextSibling());
  Add(9, ua);
  SKD_ZColorTransform c;
  c.add[0] = 40;
  ua->GetNextSibling()->SetColorTransform(c);
  m_list.FreeObject(Add(4));
  Add(3);
  Flip();
  ExpectTwins(m_list.GetUpdateRoot(), m_list.GetRenderRoot());
  EXPECT_EQ(Depths(m_list.GetRenderRoot()), (std::vector<uint16_t>{1, 2, 3}));
  EXPECT_EQ(Depths(m_list.GetRenderRoot()->GetFirstChild()), (std::vector<uint16_t>{1, 9}));
  Flip();
  ExpectTwins(m_list.GetUpdateRoot(), m_list.GetRenderRoot());
  m_list.ClearBuffers();
  EXPECT_EQ(m_factory.GetPool(CKD_ZObjectFactory::kPlacedObjects).GetUsed(), 0u);
}

// A button switched off or on in the update tree is so in the other tree
// from the next synchronisation on: a click looks it up in whichever tree
// the frame updates.
TEST_F(DisplayList, AButtonsEnabledStateReachesItsTwin) {
  ASSERT_NE(m_list.NewObject(1, nullptr, m_list.UpdateBuffer(), true), nullptr);
  Flip();
  auto updated = [&] { return static_cast<CKD_ZNavigationObj*>(m_list.GetUpdateRoot()); };
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    updated()->SetEnabled(enabled);
    for (int flip = 0; flip < 2; ++flip) {
      Flip();
      EXPECT_EQ(updated()->IsEnabled(), enabled) << "after flip " << flip;
    }
  }
  m_list.ClearBuffers();
}

}  // namespace
