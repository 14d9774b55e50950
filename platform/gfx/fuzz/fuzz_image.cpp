// Image files are outside input: every reader must refuse what it cannot
// read without reading past the data, and what it accepts must convert.
#include <cstddef>
#include <cstdint>

#include "pl/gfx/image.h"
#include "pl/fuzz_seeds.h"
#include <vector>

namespace {

// A small picture in every form the image writer writes.
void WriteSeeds(const char* dir) {
  pl::gfx::Image image;
  pl::gfx::InitImage(&image, pl::gfx::ResourceType::Texture, pl::gfx::Format::A8R8G8B8, 8, 4, 1, 1);
  pl::gfx::Image::Level& level = image.At(0, 0);
  for (size_t i = 0; i < level.data.size(); ++i) level.data[i] = static_cast<uint8_t>(i * 37);
  const struct {
    pl::gfx::ImageFileFormat format;
    const char* name;
  } forms[] = {{pl::gfx::ImageFileFormat::Png, "picture.png"},
               {pl::gfx::ImageFileFormat::Tga, "picture.tga"},
               {pl::gfx::ImageFileFormat::Dds, "picture.dds"},
               {pl::gfx::ImageFileFormat::Bmp, "picture.bmp"}};
  for (const auto& f : forms) {
    std::vector<uint8_t> bytes;
    if (pl::gfx::Succeeded(pl::gfx::WriteImage(image, f.format, &bytes))) plfuzzseeds::Write(dir, f.name, bytes);
  }
}

}  // namespace

PL_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pl::gfx::ImageInfo info;
  pl::gfx::GetImageInfoFromFileInMemory(data, size, &info);
  pl::gfx::Image image;
  if (pl::gfx::Succeeded(pl::gfx::ReadImage(data, size, &image, &info)) && image.width <= 256 && image.height <= 256) {
    pl::gfx::Image converted;
    pl::gfx::ConvertImage(image, pl::gfx::Format::A8R8G8B8, &converted);
  }
  pl::gfx::ReadTga(data, size, &image);
  pl::gfx::ReadDds(data, size, &image);
  return 0;
}
