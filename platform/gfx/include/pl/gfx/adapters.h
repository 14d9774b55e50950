// What the machine offers for graphics, read once before the game starts:
// the OpenGL adapters (one per EGL device, or the default display where
// the driver cannot list devices), whether each can run the renderer, and
// the full-screen modes of the display the game will use.
//
// Nothing here keeps a context: each adapter is tried with a context of
// its own that is destroyed before the call returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pl/export.h"

namespace pl::gfx {

// The limits of an adapter's OpenGL context that the renderer cares about.
struct GLLimits {
  int32_t majorVersion = 0, minorVersion = 0;
  int32_t glslMajor = 0, glslMinor = 0;
  int32_t maxTextureSize = 0;
  int32_t maxCubeMapSize = 0;
  int32_t max3DTextureSize = 0;
  int32_t maxTextureUnits = 0;      // combined image units
  int32_t maxVertexAttributes = 0;
  int32_t maxColorAttachments = 0;
  int32_t maxSamples = 0;
  float maxAnisotropy = 0;          // 0 without the extension
};

struct GLAdapter {
  std::string vendor;      // GL_VENDOR, empty when no context could be made
  std::string renderer;    // GL_RENDERER, the adapter's description
  bool identified = false; // the adapter could be opened and named at all
  bool contextMade = false;// a context could be made and its limits read
  bool core33 = false;     // an OpenGL 3.3 core context with GLSL 3.30 or better
  GLLimits limits;
};

// Every adapter, in the driver's order. Each entry says how far it could be
// opened; an empty list means EGL itself cannot start.
PL_API std::vector<GLAdapter> ListGLAdapters();

// Pixel layouts of a display mode, as far as a mode list distinguishes them.
enum class ModeLayout : uint8_t { Other, XRGB8888, ARGB8888, ARGB2101010, RGB565, XRGB1555, ARGB1555 };

struct DisplayMode {
  uint32_t width = 0, height = 0, refreshRate = 0;  // hertz, 0 when unknown
  ModeLayout layout = ModeLayout::Other;
};

// The full-screen modes of the first display, as the video driver lists
// them. False when the video system cannot start or has no display.
PL_API bool ListDisplayModes(std::vector<DisplayMode>* modes);

// The desktop's current mode of the first display; false without one.
PL_API bool GetDesktopMode(DisplayMode* mode);

}  // namespace pl::gfx
