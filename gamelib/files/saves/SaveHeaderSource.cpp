/*
 * Keeps the one installed header source as a plain pointer without owning it; null means none.
 */
#include "gamelib/files/saves/SaveHeaderSource.h"

namespace {
IKD_SaveHeaderSource* g_poHeaderSource = nullptr;
}  // namespace

IKD_SaveHeaderSource::~IKD_SaveHeaderSource() = default;

void KD_SetSaveHeaderSource(IKD_SaveHeaderSource* source) { g_poHeaderSource = source; }

IKD_SaveHeaderSource* KD_GetSaveHeaderSource() { return g_poHeaderSource; }
