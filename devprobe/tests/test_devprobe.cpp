// Device enumeration over a machine of the test's making, and once over
// the real one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "devprobe/Devprobe.h"

namespace {

using pl::gfx::ModeLayout;

// The three flags steer CKD_VideoInfo::Init: identified decides whether the adapter is listed,
// context and core33 together whether it is usable.
pl::gfx::GLAdapter MakeAdapter(const char* renderer, bool identified, bool context, bool core33) {
  pl::gfx::GLAdapter a;
  a.vendor = "Test vendor";
  a.renderer = renderer;
  a.identified = identified;
  a.contextMade = context;
  a.core33 = core33;
  return a;
}

// A backend whose answers are plain fields, so a test changes the machine by assigning to them
// before Init runs. The probe keeps a pointer to it, so it must outlive the probe.
struct FakeMachine : IDevprobeBackend {
  bool graphics = true, sound = true;
  std::vector<pl::gfx::GLAdapter> adapters;
  std::vector<pl::gfx::DisplayMode> modes;
  std::vector<pl::audio::AudioOutput> outputs;
  std::vector<std::string> openable;  // names that open; "" is the default
  int modeReads = 0;

  bool ListAdapters(std::vector<pl::gfx::GLAdapter>* a) override {
    *a = graphics ? adapters : std::vector<pl::gfx::GLAdapter>{};
    return graphics;
  }
  bool ListModes(std::vector<pl::gfx::DisplayMode>* m) override {
    ++modeReads;
    *m = modes;
    return true;
  }
  bool ListOutputs(std::vector<pl::audio::AudioOutput>* o) override {
    *o = sound ? outputs : std::vector<pl::audio::AudioOutput>{};
    return sound;
  }
  bool OpenOutput(const pl::audio::AudioOutput& o) override {
    // The default output is looked up under the empty name even if it has a name of its own.
    for (const auto& n : openable)
      if (n == (o.isDefault ? std::string() : o.name)) return true;
    return false;
  }
};

// One usable adapter, six modes and three outputs. The modes are out of format order, one has a
// layout that is not listed and none is XRGB1555; the last output is missing from openable. Tests
// start from this and break one part at a time.
FakeMachine WorkingMachine() {
  FakeMachine m;
  m.adapters = {MakeAdapter("Good card", true, true, true)};
  m.modes = {{640, 480, 60, ModeLayout::XRGB8888},  {800, 600, 60, ModeLayout::RGB565},
             {1024, 768, 75, ModeLayout::ARGB8888}, {1024, 768, 60, ModeLayout::Other},
             {640, 480, 60, ModeLayout::ARGB1555},  {1280, 720, 0, ModeLayout::ARGB2101010}};
  pl::audio::AudioOutput def;
  def.isDefault = true;
  pl::audio::AudioOutput card;
  card.name = "Card output";
  pl::audio::AudioOutput dead;
  dead.name = "Unplugged output";
  m.outputs = {def, card, dead};
  m.openable = {"", "Card output"};
  return m;
}

TEST(Devprobe, WorkingMachineListsModesInFormatOrderAndOpenableOutputs) {
  FakeMachine m = WorkingMachine();
  CDevprobe probe(&m);
  // The info objects are made by Init, not by the constructor.
  EXPECT_EQ(probe.GetVideoInfo(), nullptr);
  ASSERT_EQ(probe.Init(), DEVPROBE_OK);
  CKD_VideoInfo* video = probe.GetVideoInfo();
  ASSERT_EQ(video->GetVideoAdaptersNumber(), 1u);
  const SKD_VideoAdapter* a = video->GetVideoAdapter(0);
  EXPECT_EQ(a->m_Description, "Good card");
  EXPECT_EQ(a->m_ShaderModelInsufficient, 0);
  EXPECT_EQ(a->m_CapsFailed, 0);
  // ARGB1555, 10-bit ARGB, ARGB, RGB565, XRGB1555, XRGB; others skipped.
  const struct {
    // Five rows from six modes, as the Other layout is dropped. 640 x 480 at 60 Hz appears twice,
    // first as 16-bit format 25 and last as 32-bit format 22, which shows that the format decides
    // the order and not the size or the order of reading.
    uint32_t w, h, rate, format, bpp;
  } kExpected[] = {{640, 480, 60, 25, 16}, {1280, 720, 0, 35, 32}, {1024, 768, 75, 21, 32},
                   {800, 600, 60, 23, 16}, {640, 480, 60, 22, 32}};
  // Stops the test on a wrong count, since GetVideoMode answers null past the end and the loop
  // reads through the pointer.
  ASSERT_EQ(a->GetVideoModesNumber(), std::size(kExpected));
  for (size_t i = 0; i < std::size(kExpected); ++i) {
    const SKD_VideoMode* mode = a->GetVideoMode(static_cast<uint32_t>(i));
    EXPECT_EQ(mode->Width, kExpected[i].w) << i;
    EXPECT_EQ(mode->Height, kExpected[i].h) << i;
    EXPECT_EQ(mode->RefreshRate, kExpected[i].rate) << i;
    EXPECT_EQ(mode->Format, kExpected[i].format) << i;
    EXPECT_EQ(mode->Bpp, kExpected[i].bpp) << i;
  }
  EXPECT_EQ(a->GetVideoMode(a->GetVideoModesNumber()), nullptr);
  EXPECT_EQ(video->GetVideoAdapter(1), nullptr);

  CKD_AudioInfo* audio = probe.GetAudioInfo();
  // Three outputs are listed, but the unplugged one does not open and is not kept.
  ASSERT_EQ(audio->GetAudioDevicesNumber(), 2u);
  EXPECT_FALSE(audio->GetAudioDevice(0)->m_HasId);
  EXPECT_FALSE(audio->GetAudioDevice(0)->m_Description.empty());
  EXPECT_EQ(audio->GetAudioDevice(1)->m_Id, "Card output");
  EXPECT_EQ(audio->GetAudioDevice(1)->m_Caps, 0u);
  EXPECT_EQ(audio->GetAudioDevice(2), nullptr);
  EXPECT_TRUE(probe.Uninit());
}

// Runs Init over different adapter sets. One usable adapter is enough for success, and an unusable
// one stays in the list without modes as long as it was identified.
TEST(Devprobe, VideoOutcomesByAdapterSet) {
  const struct {
    const char* name;
    std::vector<pl::gfx::GLAdapter> adapters;
    bool graphics;
    int32_t result;
    uint32_t listed;
    // One entry for each listed adapter, so its length has to equal listed; the loop below indexes
    // it by adapter.
    std::vector<uint32_t> modesPerAdapter;
  } kCases[] = {
      {"only adapter below the test", {MakeAdapter("Old card", true, true, false)}, true, -1, 1, {0}},
      {"no context at all", {MakeAdapter("", true, false, false)}, true, -1, 1, {0}},
      {"no graphics", {}, false, -1, 0, {}},
      {"unopenable adapter is not listed",
       {MakeAdapter("Ghost", false, false, false), MakeAdapter("Good", true, true, true)}, true, 0, 1, {1}},
      {"old and new", {MakeAdapter("Old", true, true, false), MakeAdapter("New", true, true, true)}, true, 0, 2, {0, 1}},
  };
  for (const auto& c : kCases) {
    FakeMachine m = WorkingMachine();
    m.graphics = c.graphics;
    m.adapters = c.adapters;
    // With a single mode in a listed layout, a usable adapter must end up with exactly 1 mode and
    // an unusable one with 0.
    m.modes = {{800, 600, 60, ModeLayout::XRGB8888}};
    CDevprobe probe(&m);
    EXPECT_EQ(probe.Init(), c.result) << c.name;
    // Init stores the video object before it reads the machine, so it is there even when reading
    // failed.
    ASSERT_NE(probe.GetVideoInfo(), nullptr) << c.name;
    EXPECT_EQ(probe.GetVideoInfo()->GetVideoAdaptersNumber(), c.listed) << c.name;
    for (uint32_t i = 0; i < c.listed; ++i) {
      const SKD_VideoAdapter* a = probe.GetVideoInfo()->GetVideoAdapter(i);
      EXPECT_EQ(a->GetVideoModesNumber(), c.modesPerAdapter[i]) << c.name << " adapter " << i;
      // In these cases an adapter lacks modes exactly when it is not usable, so the flag is
      // checked against the mode count.
      EXPECT_EQ(a->m_ShaderModelInsufficient != 0, c.modesPerAdapter[i] == 0) << c.name;
    }
    // A video failure stops before sound is tried.
    if (c.result == -1) {
      EXPECT_EQ(probe.GetAudioInfo(), nullptr) << c.name;
    }
  }
}

TEST(Devprobe, NoSoundKeepsTheVideoList) {
  // Covers both roads to the sound failure: with false the listing itself fails, with true the
  // outputs are listed but none opens. Both must give the same result code and an empty device
  // list.
  for (bool soundStarts : {false, true}) {
    FakeMachine m = WorkingMachine();
    m.sound = soundStarts;
    m.openable.clear();  // where sound starts, nothing opens
    CDevprobe probe(&m);
    EXPECT_EQ(probe.Init(), DEVPROBE_AUDIO_FAILED);
    // Video was read before sound was tried, and its results must survive the sound failure.
    EXPECT_EQ(probe.GetVideoInfo()->GetVideoAdaptersNumber(), 1u);
    EXPECT_GT(probe.GetVideoInfo()->GetVideoAdapter(0)->GetVideoModesNumber(), 0u);
    // Unlike after a video failure, the sound object exists here, so GetFailure can be asked for
    // the reason.
    ASSERT_NE(probe.GetAudioInfo(), nullptr);
    EXPECT_EQ(probe.GetAudioInfo()->GetAudioDevicesNumber(), 0u);
    EXPECT_EQ(probe.GetAudioInfo()->GetAudioDevice(0), nullptr);
  }
}

// Equal names must give equal bytes, and a change in the renderer alone must change them.
TEST(Devprobe, IdentifierIsStableAndTellsAdaptersApart) {
  uint8_t a[16], b[16], c[16];
  DevprobeAdapterIdentifier("V", "R one", a);
  DevprobeAdapterIdentifier("V", "R one", b);
  DevprobeAdapterIdentifier("V", "R two", c);
  EXPECT_EQ(std::memcmp(a, b, 16), 0);
  EXPECT_NE(std::memcmp(a, c, 16), 0);
  SKD_VideoAdapter adapter;
  // A null mode must leave the list as it was.
  adapter.AddVideoMode(nullptr);
  EXPECT_EQ(adapter.GetVideoModesNumber(), 0u);
}

// The machine the tests run on: software rendering and SDL's dummy or
// offscreen drivers in CI. Prints what it found.
TEST(Devprobe, ThisMachine) {
  // Without an argument the info classes fall back to the system backend, so the results depend on
  // the machine.
  CDevprobe probe;
  int32_t result = probe.Init();
  // The findings are printed before the result is checked, so a failing run still shows what was
  // found.
  std::printf("Devprobe::Init answered %d\n", result);
  CKD_VideoInfo* video = probe.GetVideoInfo();
  ASSERT_NE(video, nullptr);
  for (uint32_t i = 0; i < video->GetVideoAdaptersNumber(); ++i) {
    const SKD_VideoAdapter* a = video->GetVideoAdapter(i);
    std::printf("adapter %u: %s%s\n", i, a->m_Description.c_str(), a->m_ShaderModelInsufficient ? " (not usable)" : "");
    for (uint32_t k = 0; k < a->GetVideoModesNumber(); ++k) {
      const SKD_VideoMode* mode = a->GetVideoMode(k);
      std::printf("  %u x %u @ %u Hz, format %u, %u bits\n", mode->Width, mode->Height, mode->RefreshRate,
                  mode->Format, mode->Bpp);
    }
  }
  // Null when video failed, because Init then returns before it makes the sound object.
  if (CKD_AudioInfo* audio = probe.GetAudioInfo()) {
    for (uint32_t i = 0; i < audio->GetAudioDevicesNumber(); ++i)
      std::printf("sound %u: %s\n", i, audio->GetAudioDevice(i)->m_Description.c_str());
  }
  EXPECT_EQ(result, DEVPROBE_OK);
  ASSERT_GE(video->GetVideoAdaptersNumber(), 1u);
  // One adapter that is both usable and has modes is enough; others in the list may lack either.
  bool usableWithModes = false;
  for (uint32_t i = 0; i < video->GetVideoAdaptersNumber(); ++i)
    usableWithModes |= !video->GetVideoAdapter(i)->m_ShaderModelInsufficient &&
                       video->GetVideoAdapter(i)->GetVideoModesNumber() > 0;
  EXPECT_TRUE(usableWithModes);
  ASSERT_NE(probe.GetAudioInfo(), nullptr);
  ASSERT_GE(probe.GetAudioInfo()->GetAudioDevicesNumber(), 1u);
  // The default output, which has no id, must come first among the outputs that opened.
  EXPECT_FALSE(probe.GetAudioInfo()->GetAudioDevice(0)->m_HasId);
}

}  // namespace
