// devprobe: what the settings dialog will find on this machine.
//
//   devprobe
//
// Prints Init's answer, every graphics adapter with its modes and whether
// the renderer can use it, and the sound outputs that open. Exits with 0
// when both lists could be read, 1 otherwise.
#include <cstdio>

#include "devprobe/Devprobe.h"

int main() {
  CDevprobe probe;
  const int32_t result = probe.Init();
  std::printf("Init: %d\n", result);
  if (const CKD_VideoInfo* video = probe.GetVideoInfo()) {
    for (uint32_t i = 0; i < video->GetVideoAdaptersNumber(); ++i) {
      const SKD_VideoAdapter* a = video->GetVideoAdapter(i);
      std::printf("adapter %u: %s (%s; OpenGL %d.%d, GLSL %d.%02d)\n", i, a->m_Description.c_str(),
                  a->m_ShaderModelInsufficient ? "not usable" : "usable", a->m_Caps.majorVersion,
                  a->m_Caps.minorVersion, a->m_Caps.glslMajor, a->m_Caps.glslMinor);
      for (uint32_t k = 0; k < a->GetVideoModesNumber(); ++k) {
        const SKD_VideoMode* m = a->GetVideoMode(k);
        std::printf("  %u x %u, %u Hz, format %u, %u bits\n", m->Width, m->Height, m->RefreshRate, m->Format,
                    m->Bpp);
      }
    }
  }
  if (const CKD_AudioInfo* audio = probe.GetAudioInfo()) {
    for (uint32_t i = 0; i < audio->GetAudioDevicesNumber(); ++i)
      std::printf("sound %u: %s\n", i, audio->GetAudioDevice(i)->m_Description.c_str());
  }
  return result == DEVPROBE_OK ? 0 : 1;
}
