/*
 * Holds the installed sound system in one atomic pointer, null until it is set.
 */
#include "libs/plyxplayer/ZSoundLibrary.h"

#include <atomic>

namespace {
std::atomic<IKD_ZSoundSystem*> g_zSoundSystem{nullptr};
}

void SetZSoundSystem(IKD_ZSoundSystem* system) { g_zSoundSystem.store(system); }

IKD_ZSoundSystem* GetZSoundSystem() { return g_zSoundSystem.load(); }
