// A machine of the tests' making for the settings dialog: one adapter the
// renderer can run on (or one it cannot), one sound output that opens.
#pragma once

#include <string>
#include <vector>

#include "devprobe/DevprobeBackend.h"

struct LauncherTestMachine : IDevprobeBackend {
  bool usableAdapter = true;
  bool sound = true;
  // Named outputs in place of the single default one.
  std::vector<std::string> outputNames;
  std::vector<pl::gfx::DisplayMode> modes{{1024, 768, 60, pl::gfx::ModeLayout::XRGB8888},
                                          {800, 600, 60, pl::gfx::ModeLayout::XRGB8888}};

  bool ListAdapters(std::vector<pl::gfx::GLAdapter>* a) override {
    pl::gfx::GLAdapter card;
    card.vendor = "Test vendor";
    card.renderer = usableAdapter ? "Test card" : "Old card";
    card.identified = true;
    card.contextMade = true;
    card.core33 = usableAdapter;
    *a = {card};
    return true;
  }
  bool ListModes(std::vector<pl::gfx::DisplayMode>* m) override {
    *m = modes;
    return true;
  }
  bool ListOutputs(std::vector<pl::audio::AudioOutput>* o) override {
    o->clear();
    if (sound && outputNames.empty()) o->push_back({true, "Speakers"});
    if (sound)
      for (const std::string& n : outputNames) o->push_back({false, n});
    return sound;
  }
  bool OpenOutput(const pl::audio::AudioOutput&) override { return sound; }
  std::string OutputError() override { return sound ? std::string() : "ALSA: cannot find card '0'"; }
};
