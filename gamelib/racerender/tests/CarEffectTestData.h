// Stages what the bikes' effects and marks read into a scratch data folder,
// as the build writes it: compiled shaders (effect_test::StageShaders), and
// the car-effect pictures painted from the sample data's list.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/StageShaders.h"
#include "engine/render/tests/test_effect_support.h"
#include "gamelib/racerender/effects/CarEffectPictures.h"

namespace RaceRender {

inline void StageCarEffectPictures(ORV::ScratchDataFolder& folder) {
  const std::vector<char> list =
      effect_test::ReadWhole(effect_test::SourceDir() + "/data/Gfx/CarEffects/Pictures.txt");
  std::vector<CarEffects::SKD_PictureLine> pictures;
  std::string error;
  ASSERT_TRUE(CarEffects::ReadPictureList(std::string(list.begin(), list.end()), &pictures, &error)) << error;
  for (const CarEffects::SKD_PictureLine& p : pictures) {
    std::vector<uint8_t> file;
    ASSERT_TRUE(CarEffects::MakePicture(p, &file)) << p.name;
    folder.Write("Gfx/CarEffects/Pictures/" + CarEffects::PictureFileName(p), file);
  }
}

}  // namespace RaceRender
