// The adapter and mode lists on the machine the tests run on (software
// rendering through EGL, SDL's dummy video driver when there is no display).
#include <gtest/gtest.h>

#include <cstdio>

#include "pl/audio/outputs.h"
#include "pl/gfx/adapters.h"

// Adapters without core 3.3 may appear in the list and are only printed; the test passes when at
// least one has it and meets the demands below.
TEST(Adapters, ThisMachineHasAUsableRenderer) {
  auto list = pl::gfx::ListGLAdapters();
  ASSERT_FALSE(list.empty());
  bool usable = false;
  for (const auto& a : list) {
    std::printf("adapter: '%s' by '%s', GL %d.%d, GLSL %d.%02d, textures up to %d, core 3.3: %d\n",
                a.renderer.c_str(), a.vendor.c_str(), a.limits.majorVersion, a.limits.minorVersion,
                a.limits.glslMajor, a.limits.glslMinor, a.limits.maxTextureSize, a.core33);
    if (a.core33) {
      usable = true;
      EXPECT_FALSE(a.renderer.empty());
      EXPECT_GE(a.limits.maxTextureSize, 1024);
      EXPECT_TRUE(a.contextMade);
    }
  }
  EXPECT_TRUE(usable);
  // The probe leaves no context current behind it.
  auto again = pl::gfx::ListGLAdapters();
  // A second listing has to give the same count and the same first renderer, so a first probe that
  // upset later ones would show here.
  ASSERT_EQ(again.size(), list.size());
  EXPECT_EQ(again[0].renderer, list[0].renderer);
}

// Every listed mode needs a size above zero. Refresh rate and layout are printed for the log but
// not checked.
TEST(Adapters, ModesOfTheFirstDisplay) {
  std::vector<pl::gfx::DisplayMode> modes;
  ASSERT_TRUE(pl::gfx::ListDisplayModes(&modes));
  ASSERT_FALSE(modes.empty());
  for (const auto& m : modes) {
    std::printf("mode: %u x %u @ %u Hz, layout %d\n", m.width, m.height, m.refreshRate, static_cast<int>(m.layout));
    EXPECT_GT(m.width, 0u);
    EXPECT_GT(m.height, 0u);
  }
  pl::gfx::DisplayMode desk;
  ASSERT_TRUE(pl::gfx::GetDesktopMode(&desk));
  EXPECT_GT(desk.width, 0u);
}

// Relies on the order of the list: the default output has to be entry 0, and that entry is the one
// opened.
TEST(AudioOutputs, DefaultOutputIsListedFirstAndOpens) {
  std::vector<pl::audio::AudioOutput> outs;
  ASSERT_TRUE(pl::audio::ListAudioOutputs(&outs));
  ASSERT_FALSE(outs.empty());
  EXPECT_TRUE(outs[0].isDefault);
  for (const auto& o : outs) std::printf("sound output: '%s'%s\n", o.name.c_str(), o.isDefault ? " (default)" : "");
  EXPECT_TRUE(pl::audio::TryOpenAudioOutput(outs[0]));
  // An output with a name that no device should have must fail to open, rather than fall back to
  // the default one.
  pl::audio::AudioOutput missing;
  missing.name = "no such output device";
  EXPECT_FALSE(pl::audio::TryOpenAudioOutput(missing));
}
