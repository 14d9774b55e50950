// effect_test::StageShaders: copies the project's compiled effect files of
// the given names into a scratch data folder's Media/Shaders, where the
// resource cache looks for them. A missing file fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/test_effect_support.h"

namespace effect_test {

inline void StageShaders(ORV::ScratchDataFolder& folder, const std::vector<const char*>& names) {
  for (const char* name : names) {
    const std::vector<char> fx = ReadWhole(ShadersDir() + name);
    ASSERT_FALSE(fx.empty()) << name;
    folder.Write(std::string("Media/Shaders/") + name, std::vector<uint8_t>(fx.begin(), fx.end()));
  }
}

}  // namespace effect_test
