// A 1280 x 720 movie picture handed to the texture renderer (rows put in
// order, alpha forced to 255 into the upload buffer), beside a plain copy
// of the same bytes: the hand-over should run at least half as fast as the
// copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/runtime/VideoTextureRenderer.h"
#include "pl/gfx/image.h"

namespace {

constexpr uint32_t kWidth = 1280, kHeight = 720;

std::vector<uint8_t> Picture() {
  std::vector<uint8_t> p(size_t(kWidth) * kHeight * 4);
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 31);
  return p;
}

void BM_VideoPictureHandOver(benchmark::State& state) {
  const std::vector<uint8_t> picture = Picture();
  ORV::CVideoTextureRenderer renderer;
  renderer.SetPictureSize(kWidth, kHeight);
  const bool bottomUp = state.range(0) != 0;
  for (auto _ : state) {
    renderer.ReceivePicture(picture.data(), kWidth * 4, kWidth, kHeight, 32, bottomUp);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.size()));
}
BENCHMARK(BM_VideoPictureHandOver)->Arg(0)->Arg(1);

void BM_VideoPictureCopyRows(benchmark::State& state) {
  const std::vector<uint8_t> picture = Picture();
  std::vector<uint8_t> out(picture.size());
  for (auto _ : state) {
    pl::gfx::CopyArgbRows(out.data(), kWidth * 4, picture.data(), kWidth * 4, kWidth, kHeight, pl::gfx::kLoadOpaque);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.size()));
}
BENCHMARK(BM_VideoPictureCopyRows);

void BM_VideoPictureMemcpy(benchmark::State& state) {
  const std::vector<uint8_t> picture = Picture();
  std::vector<uint8_t> out(picture.size());
  for (auto _ : state) {
    std::memcpy(out.data(), picture.data(), picture.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.size()));
}
BENCHMARK(BM_VideoPictureMemcpy);

}  // namespace
