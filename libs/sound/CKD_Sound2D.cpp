/*
 * Ties the 2-D sound type to the engine's 2-D voice class.
 */
#include "libs/sound/CKD_Sound2D.h"

#include "engine/runtime/XSound2D.h"
#include "libs/sound/CKD_AudioManager.h"

CKD_Sound2D::CKD_Sound2D() : CKD_Sound(KD_SOUNDOBJ_SOUND2D, ORV::CXSound2D::kClassId) {}
