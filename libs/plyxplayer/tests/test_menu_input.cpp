// Menu input: presses, repeats at 60 updates a second and releases, the
// conflict filter of one frame, the press counts, held buttons at a page's
// pad set-up, missing actions and pads, the default pad.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "libs/plyxplayer/tests/MenuInputFake.h"

using namespace plyxtest;

namespace {

class MenuInput : public ::testing::Test {
 public:
  void SetUp() override {
    m_input.SetSource(&m_fake);
    m_input.OnEvent(nullptr, 0, 0);
  }
  // The queue as "pad:action[r][u]" words.
  std::string Queue() {
    std::string s;
    m_input.Lock();
    for (int i = 0; i < m_input.GetMessageCount(); ++i) {
      const SInputMessage& m = m_input.GetMessage(i);
      if (!s.empty()) s += ' ';
      s += std::to_string(m.pad) + ":" + std::to_string(m.action) + (m.repeat ? "r" : "") + (m.released ? "u" : "");
    }
    m_input.Unlock();
    return s;
  }
  std::string Step(float dt = 1.0f / 60.0f) {
    m_input.Update(dt);
    return Queue();
  }

  FakeMenuInput m_fake;
  CKD_ZInputMng m_input;
};

TEST_F(MenuInput, AHeldDirectionPressesRepeatsAndReleasesAtSixtyUpdatesASecond) {
  m_fake.Set(0, CKD_ZInputMng::kPovDown, 127);
  std::vector<int> presses, repeats;
  for (int update = 1; update <= 24; ++update) {
    const std::string q = Step();
    if (q == "0:1") presses.push_back(update);
    else if (q == "0:1r") repeats.push_back(update);
    else EXPECT_EQ("", q) << update;
  }
  // 0.15 s counted down in steps of 1/60 reaches zero or below after ten
  // steps; 0.05 s after four.
  EXPECT_EQ(std::vector<int>({1}), presses);
  EXPECT_EQ(std::vector<int>({12, 16, 20, 24}), repeats);
  EXPECT_EQ(1u, m_input.GetPressCount(0, CKD_ZInputMng::kPovDown));  // repeats are not presses
  m_fake.Set(0, CKD_ZInputMng::kPovDown, 0);
  EXPECT_EQ("0:1u", Step());
  EXPECT_EQ("", Step());
}

// What happens between two reads, as the count and the level show it: a
// press reaches the queue once, whichever saw it first, on the page that
// was set up when it went down.
TEST_F(MenuInput, EveryPressBetweenTwoReadsIsQueuedOnce) {
  // Before each read, in order: v OK goes down (the engine counts it), ^
  // OK goes up, t OK is tapped (down and up: only the count shows it), l
  // OK's level goes up before the engine counts it, c the engine counts it
  // then, a OK's value is a stick's 20, S the page's pad set-up, T CANCEL
  // is tapped, x the first stick's X axis is pushed left and let go. "/"
  // ends a read; the queues of the reads follow.
  const struct {
    const char* what;
    const char* timeline;
    std::vector<std::string> queues;
    uint32_t presses;  // of OK, as GetPressCount tells them
  } cases[] = {
      {"a tap between two reads", "t/ /", {"0:22 0:22u", ""}, 1},
      {"two taps between two reads", "tt/ / /", {"0:22 0:22u", "0:22 0:22u", ""}, 2},
      {"a press across two reads", "v/ /^/ /", {"0:22", "", "0:22u", ""}, 1},
      {"a level read before its count", "l/c/^/ /", {"0:22", "", "0:22u", ""}, 1},
      {"let go and pressed again while held", "v/^v/^/", {"0:22", "0:22u 0:22", "0:22u"}, 2},
      {"a tap after a held press's release", "v/^t/ /", {"0:22", "0:22u 0:22 0:22u", ""}, 2},
      {"an axis pushed and let go", "x/ /", {"", ""}, 0},
      {"held at set-up, let go, pressed", "vS/ /^/v/^/", {"", "", "", "0:22", "0:22u"}, 1},
      {"held at set-up, pressed again between reads", "vS/^v/^/", {"", "0:22", "0:22u"}, 1},
      {"held at set-up, tapped again between reads", "vS/^t/ /", {"", "0:22 0:22u", ""}, 1},
      {"held at set-up, another key tapped", "vS/T/^/", {"", "0:23 0:23u", ""}, 0},
      {"pressed after the set-up", "Sv/^/", {"0:22", "0:22u"}, 1},
      {"two keys tapped between two reads", "tT/ / /", {"0:22 0:22u", "0:23 0:23u", ""}, 1},
      {"a stick short of the threshold", "a/^/a/", {"", "", ""}, 0},
      {"a stick short of the threshold, then past it", "a/l/^/t/ /", {"", "0:22", "0:22u", "0:22 0:22u", ""}, 2},
      // The engine's count of a press can come a read or more after its
      // level (a menu read from the drawing thread beside the engine's
      // update): it is the same press, on this page or the last.
      {"a count later than a read after its level", "l/ /c/^/", {"0:22", "", "", "0:22u"}, 1},
      {"a level's late count across a set-up", "l/S/c/ /^/", {"0:22", "", "", "", ""}, 1},
      {"pressed before the set-up, counted after it", "lSc/ /^/ /", {"", "", "", ""}, 0},
      {"pressed before the set-up, counted a read after", "lS/c/^/v/^/", {"", "", "", "0:22", "0:22u"}, 1},
      // Presses the engine counted before the set-up were the last page's.
      {"tapped before the set-up", "tS/ /", {"", ""}, 0},
      {"a tap waiting its turn at the set-up", "tT/S/ /", {"0:22 0:22u", "", ""}, 1},
      {"held through a set-up, pressed again after it", "v/S/^v/^/", {"0:22", "", "0:22", "0:22u"}, 2},
  };
  for (const auto& c : cases) {
    FakeMenuInput fake;
    CKD_ZInputMng input;
    input.SetSource(&fake);
    input.OnEvent(nullptr, 0, 0);
    std::vector<std::string> queues;
    for (const char* op = c.timeline; *op; ++op) {
      switch (*op) {
        case 'v': fake.Set(0, CKD_ZInputMng::kOk, 127); break;
        case '^': fake.Set(0, CKD_ZInputMng::kOk, 0); break;
        case 't': fake.Tap(0, CKD_ZInputMng::kOk); break;
        case 'l': fake.SetUncounted(0, CKD_ZInputMng::kOk, 127); break;
        case 'c': fake.Count(0, CKD_ZInputMng::kOk); break;
        case 'a': fake.Set(0, CKD_ZInputMng::kOk, 20); break;
        case 'S': input.RefreshPadActions(0); break;
        case 'T': fake.Tap(0, CKD_ZInputMng::kCancel); break;
        case 'x':
          fake.Set(0, CKD_ZInputMng::kJoy1X, -127);
          fake.Set(0, CKD_ZInputMng::kJoy1X, 0);
          break;
        case '/': {
          input.Update(1.0f / 60.0f);
          std::string q;
          input.Lock();
          for (int i = 0; i < input.GetMessageCount(); ++i) {
            const SInputMessage& m = input.GetMessage(i);
            if (m.pad != 0) continue;  // the other pads' maps are not touched
            q += (q.empty() ? "" : " ") + std::to_string(m.pad) + ":" + std::to_string(m.action) +
                 (m.repeat ? "r" : "") + (m.released ? "u" : "");
          }
          input.Unlock();
          queues.push_back(q);
          break;
        }
        default: break;
      }
    }
    EXPECT_EQ(c.queues, queues) << c.what;
    EXPECT_EQ(c.presses, input.GetPressCount(0, CKD_ZInputMng::kOk)) << c.what;
  }
}

// A key held down repeats as ever, and a let-go-and-press-again between
// two reads starts its repeats over.
TEST_F(MenuInput, APressAgainWhileHeldStartsTheRepeatsOver) {
  const float slowFrame = 0.1f;
  m_fake.Set(0, CKD_ZInputMng::kPovDown, 127);
  EXPECT_EQ("0:1", Step(slowFrame));
  EXPECT_EQ("", Step(slowFrame));  // 0.15 s to the first repeat
  EXPECT_EQ("", Step(slowFrame));
  EXPECT_EQ("0:1r", Step(slowFrame));
  m_fake.Set(0, CKD_ZInputMng::kPovDown, 0);
  m_fake.Set(0, CKD_ZInputMng::kPovDown, 127);
  EXPECT_EQ("0:1u 0:1", Step(slowFrame));
  EXPECT_EQ("", Step(slowFrame));
  EXPECT_EQ("", Step(slowFrame));
  EXPECT_EQ("0:1r", Step(slowFrame));
  EXPECT_EQ(2u, m_input.GetPressCount(0, CKD_ZInputMng::kPovDown));
}

TEST_F(MenuInput, ConflictingMessagesOfOneFrameCancelOut) {
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> pressed;  // pad, action
    std::string queue;
  } cases[] = {
      {"up and down on one pad", {{0, 0}, {0, 1}}, ""},
      {"up on pad 0, down on pad 1", {{0, 0}, {1, 1}}, "0:0 1:1"},
      {"two ups of one group", {{0, 0}, {0, 6}}, "0:0"},
      {"a direction after an axis", {{0, 4}, {0, 7}}, ""},  // messages come in action order
      {"an axis after a direction", {{0, 1}, {0, 4}}, "0:1"},
      {"OK and START", {{0, 22}, {0, 24}}, "0:22 0:24"},
      {"CANCEL and BACK", {{0, 23}, {0, 25}}, "0:23 0:25"},
      {"OK and BACK", {{0, 22}, {0, 25}}, ""},
      {"two numbered buttons", {{0, 27}, {0, 28}}, ""},
      {"a direction and a button", {{0, 2}, {0, 22}}, "0:2 0:22"},
  };
  for (const auto& c : cases) {
    for (const auto& p : c.pressed) m_fake.Set(p.first, p.second, 100);
    std::vector<uint32_t> before;
    for (const auto& p : c.pressed) before.push_back(m_input.GetPressCount(p.first, p.second));
    EXPECT_EQ(c.queue, Step()) << c.what;
    // Cancelled messages were still presses.
    for (size_t i = 0; i < c.pressed.size(); ++i)
      EXPECT_EQ(before[i] + 1, m_input.GetPressCount(c.pressed[i].first, c.pressed[i].second)) << c.what;
    for (const auto& p : c.pressed) m_fake.Set(p.first, p.second, 0);
    Step();  // the releases
  }
}

// A key held through a page (the throttle through the pause dialog)
// repeats in nearly every frame at a low frame rate: a press of another
// key in such a frame still acts, and so does one in the frame the held
// key is let go.
TEST_F(MenuInput, AHeldKeyNeverCancelsAFreshPress) {
  const float slowFrame = 0.2f;  // five frames a second: a held key repeats every other frame
  const struct {
    const char* what;
    int held, pressed;
    std::string queue;
  } cases[] = {
      {"down while up repeats", CKD_ZInputMng::kPovUp, CKD_ZInputMng::kPovDown, "0:1"},
      {"OK while up repeats", CKD_ZInputMng::kPovUp, CKD_ZInputMng::kOk, "0:0r 0:22"},
      {"BACK while OK is held", CKD_ZInputMng::kOk, CKD_ZInputMng::kBack, "0:25"},
      {"left while an axis repeats", CKD_ZInputMng::kJoy1X, CKD_ZInputMng::kPovLeft, "0:2"},
  };
  for (const auto& c : cases) {
    m_fake.Set(0, c.held, 127);
    EXPECT_EQ(std::to_string(c.held), Step(slowFrame).substr(2)) << c.what;
    EXPECT_EQ("", Step(slowFrame)) << c.what;  // the first repeat's timer runs out
    m_fake.Set(0, c.pressed, 127);
    EXPECT_EQ(c.queue, Step(slowFrame)) << c.what;
    m_fake.Set(0, c.pressed, 0);
    m_fake.Set(0, c.held, 0);
    const int first = std::min(c.held, c.pressed), second = std::max(c.held, c.pressed);
    EXPECT_EQ("0:" + std::to_string(first) + "u 0:" + std::to_string(second) + "u", Step(slowFrame)) << c.what;
  }
  // Up let go and Down pressed in one frame: both reach the page.
  m_fake.Set(0, CKD_ZInputMng::kPovUp, 127);
  Step();
  m_fake.Set(0, CKD_ZInputMng::kPovUp, 0);
  m_fake.Set(0, CKD_ZInputMng::kPovDown, 127);
  EXPECT_EQ("0:0u 0:1", Step());
  m_fake.Set(0, CKD_ZInputMng::kPovDown, 0);
  Step();
  // Two held keys still cancel each other's repeats.
  m_fake.Set(0, CKD_ZInputMng::kPovUp, 127);
  m_fake.Set(0, CKD_ZInputMng::kPovDown, 127);
  EXPECT_EQ("", Step(slowFrame));
  EXPECT_EQ("", Step(slowFrame));
  EXPECT_EQ("", Step(slowFrame));
}

TEST_F(MenuInput, ButtonsHeldAtThePadSetUpWaitForTheirRelease) {
  m_fake.Set(0, CKD_ZInputMng::kOk, 127);
  m_input.RefreshPadActions(0);
  EXPECT_EQ("", Step());
  EXPECT_EQ("", Step());
  m_fake.Set(0, CKD_ZInputMng::kOk, 0);
  EXPECT_EQ("", Step());  // no release for a press never reported
  m_fake.Set(0, CKD_ZInputMng::kOk, 32);  // exactly 32 is released
  EXPECT_EQ("", Step());
  EXPECT_EQ(0u, m_input.GetPressCount(0, CKD_ZInputMng::kOk));
  m_fake.Set(0, CKD_ZInputMng::kOk, 33);
  EXPECT_EQ("0:22", Step());
  EXPECT_EQ(1u, m_input.GetPressCount(0, CKD_ZInputMng::kOk));
  // A refresh of the pad's actions keeps the count; no pad or action
  // outside the ranges counts anything.
  m_fake.Set(0, CKD_ZInputMng::kOk, 0);
  m_input.RefreshPadActions(0);
  EXPECT_EQ(1u, m_input.GetPressCount(0, CKD_ZInputMng::kOk));
  for (const auto& [pad, action] : {std::pair{-1, 22}, {4, 22}, {0, -1}, {0, CKD_ZInputMng::kActions}})
    EXPECT_EQ(0u, m_input.GetPressCount(pad, action)) << pad << ' ' << action;
}

TEST_F(MenuInput, MissingActionsPadsAndMapsStaySilent) {
  m_fake.Remove(0, CKD_ZInputMng::kStart);
  m_input.RefreshPadActions(0);
  EXPECT_FLOAT_EQ(0.0f, m_input.GetAnalogValue(0, CKD_ZInputMng::kStart));
  m_fake.Set(0, CKD_ZInputMng::kJoy1X, 127);
  EXPECT_FLOAT_EQ(1.0f, m_input.GetAnalogValue(0, CKD_ZInputMng::kJoy1X));
  m_fake.Set(0, CKD_ZInputMng::kJoy1X, 0);
  // A disconnected pad gives nothing; a pad without its map keeps its entries.
  m_fake.Set(2, CKD_ZInputMng::kOk, 127);
  EXPECT_EQ("", Step());
  m_fake.hasMap[1] = false;
  m_input.RefreshPadActions(1);
  m_fake.Set(1, CKD_ZInputMng::kCancel, 127);
  EXPECT_EQ("1:23", Step());
  EXPECT_TRUE(m_input.IsPadConnected(1));
  EXPECT_FALSE(m_input.IsPadConnected(2));
}

TEST_F(MenuInput, OnlyOneDefaultPad) {
  EXPECT_TRUE(m_input.IsDefaultPad(0));
  m_input.SetEnabledOnlyDefPad(2);
  EXPECT_FALSE(m_input.IsDefaultPad(0));
  EXPECT_TRUE(m_input.IsDefaultPad(2));
  m_input.SetEnabledOnlyDefPad(4);
  for (int pad = 0; pad < 4; ++pad) EXPECT_FALSE(m_input.IsDefaultPad(pad));
}

}  // namespace
