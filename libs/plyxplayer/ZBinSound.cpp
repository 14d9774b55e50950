/*
 * Turns sound records into calls on the movie's character and sound managers. DefineSound
 * registers a sound character under its id, and StartSound later finds it by that id, so the
 * definition has to be read first. StartSound passes the rest of its record through ReadSoundInfo,
 * which builds the play settings. The stream head creates no character; it only sets values on the
 * sound manager.
 */
#include "libs/plyxplayer/ZBinSound.h"

#include <cstring>
#include <new>

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZSound.h"
#include "libs/plyxplayer/ZSoundMng.h"
#include "orv/Memory.h"
#include "orv/Report.h"

// True means the tag belongs to this reader, not that its body was good: a rejected record still
// counts as handled.
bool CKD_ZBinSound::ReadTag(const SKD_ZTagRecord* record) {
  switch (record->tag) {
    case kTagDefineSound: DefineSound(record); return true;
    case kTagStartSound: StartSound(record); return true;
    case kTagSoundStreamHead2: StreamHead(record); return true;
    default: return false;
  }
}

void CKD_ZBinSound::DefineSound(const SKD_ZTagRecord* record) {
  CKD_ZCharacterMng* characters = m_poMovie ? m_poMovie->GetCharacterMng() : nullptr;
  // Five bytes are the least a record can hold: two for the id, two that are skipped, and at least
  // the terminator of the name at offset 4.
  if (record->length < 5 || !characters) {
    if (record->length < 5) ORV::Report("CKD_ZBinSound::DefineSound: the record is too short");
    return;
  }
  const uint16_t id = MwfU16(record->body);
  if (id == 0 || characters->FindCharacter(id)) return;
  const char* name = reinterpret_cast<const char*>(record->body + 4);
  // The terminator must lie within the record, because SetName gets a bare pointer and no length.
  if (!std::memchr(name, 0, record->length - 4)) {
    ORV::Report("CKD_ZBinSound::DefineSound: the sound name runs past its record");
    return;
  }
  CKD_ZSound* sound =
      ORV::GMemNew<CKD_ZSound>(ORV::gmem, __FILE__, __LINE__, __func__, id, characters, m_poMovie->GetSoundMng());
  if (!sound) {
    ORV::Report("CKD_ZBinSound::DefineSound: Unable to allocate a new character!");
    return;
  }
  // The constructor was given the manager. If the manager does not hold the new sound, nothing
  // else owns it, so it is deleted here.
  if (!characters->Holds(sound)) {
    ORV::GMemDelete(ORV::gmem, sound);
    return;
  }
  sound->SetName(name);
  // Sound characters are ready when read, not when first placed.
  sound->AddRef();
}

SKD_ZSoundInfo* CKD_ZBinSound::ReadSoundInfo(const uint8_t* data, uint32_t size) {
  // The optional fields carry no offsets. Each is present only if its flag is set, so they must be
  // read in exactly this order.
  CMwfCursor c(data, size);
  const uint8_t flags = c.U8();
  uint32_t inPoint = 0, outPoint = 0;
  uint16_t loops = 0;
  if (flags & SKD_ZSoundInfo::kHasInPoint) inPoint = c.U32();
  if (flags & SKD_ZSoundInfo::kHasOutPoint) outPoint = c.U32();
  if (flags & SKD_ZSoundInfo::kHasLoops) loops = c.U16();
  uint8_t count = 0;
  const uint8_t* points = nullptr;
  if (flags & SKD_ZSoundInfo::kHasEnvelope) {
    count = c.U8();
    // An envelope that runs past the record ends it: the points that are
    // there are kept.
    const uint32_t fit = c.Left() / 8;
    // With a count of 5 and 20 bytes left, fit is 2, so two points (16 bytes) are taken. The cast
    // loses nothing because fit is below a one-byte count here.
    if (count > fit) count = static_cast<uint8_t>(fit);
    c.Take(count * 8u, &points);
  }
  // One check covers all the reads above, so nothing is allocated for a cut record.
  if (!c.Ok()) {
    ORV::Report("CKD_ZBinSound::ReadSoundInfo: the sound info runs past its record");
    return nullptr;
  }
  SKD_ZSoundInfo* info = ORV::GMemNew<SKD_ZSoundInfo>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (!info) {
    ORV::Report("CKD_ZBinSound::ReadSoundInfo: Unable to allocate the SoundInfo structure");
    return nullptr;
  }
  info->flags = flags;
  info->inPoint = inPoint;
  info->outPoint = outPoint;
  info->loops = loops;
  if (count) {
    info->envelope = static_cast<SKD_ZSoundInfo::SEnvelopePoint*>(
        ORV::GMemAlignedAlloc(sizeof(SKD_ZSoundInfo::SEnvelopePoint) * count, 16));
    // The count is set only together with the buffer. If this allocation fails, the info is still
    // returned, just without its points.
    if (info->envelope) {
      info->envelopeCount = count;
      for (uint8_t i = 0; i < count; ++i) {
        info->envelope[i].position = MwfU32(points + i * 8);
        info->envelope[i].left = MwfU16(points + i * 8 + 4);
        info->envelope[i].right = MwfU16(points + i * 8 + 6);
      }
    }
  }
  return info;
}

void CKD_ZBinSound::StartSound(const SKD_ZTagRecord* record) {
  if (m_poParser && m_poParser->IsSeeking()) return;
  if (record->length < 3) {
    ORV::Report("CKD_ZBinSound::StartSound: the record is too short");
    return;
  }
  CKD_ZCharacterMng* characters = m_poMovie ? m_poMovie->GetCharacterMng() : nullptr;
  CKD_ZCharacter* c = characters ? characters->FindCharacter(MwfU16(record->body)) : nullptr;
  if (!c) {
    ORV::Report("CKD_ZBinSound::StartSound: Sound not found!");
    return;
  }
  if (c->GetType() != kCharSound) {
    ORV::Report("CKD_ZBinSound::StartSound: The Id doesn't match with a Sound!");
    return;
  }
  // The length check above leaves at least the flags byte after the two-byte id.
  SKD_ZSoundInfo* info = ReadSoundInfo(record->body + 2, record->length - 2);
  static_cast<CKD_ZSound*>(c)->Play(info, true);
}

void CKD_ZBinSound::StreamHead(const SKD_ZTagRecord* record) {
  CKD_ZSoundMng* sounds = m_poMovie ? m_poMovie->GetSoundMng() : nullptr;
  if (record->length < 9) {
    ORV::Report("CKD_ZBinSound::SoundStreamHead2: the record is too short");
    return;
  }
  const uint8_t* b = record->body;
  // A value of 2 here adds one byte to the end of the record, which raises the least length from 9
  // to 10.
  const bool latency = b[4] == 2;
  if (latency && record->length < 10) {
    ORV::Report("CKD_ZBinSound::SoundStreamHead2: the record is too short");
    return;
  }
  if (!sounds) return;
  // The flag bytes become plain numbers: b[2] = 1 and b[3] = 0 give 16 and 1.
  const uint8_t format[6] = {b[1], uint8_t(b[2] ? 16 : 8), uint8_t(b[3] ? 2 : 1),
                             b[5], uint8_t(b[6] ? 16 : 8), uint8_t(b[7] ? 2 : 1)};
  sounds->SetStreamFormat(format);
  sounds->SetStreamCounts(static_cast<int8_t>(b[8]), latency ? static_cast<int8_t>(b[9]) : 0);
}
