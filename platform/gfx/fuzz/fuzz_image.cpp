// Image files are outside input: every reader must refuse what it cannot
// read without reading past the data, and what it accepts must convert.
#include <cstddef>
#include <cstdint>

#include "pl/gfx/image.h"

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
