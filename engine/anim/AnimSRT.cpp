/*
 * Streams a pose sample; the reader takes the fields in the order the writer puts them, so both
 * must change together.
 */
#include "engine/anim/AnimSRT.h"

#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"

namespace ORV {

ArchiveStream& operator<<(ArchiveStream& stream, const SAnimSRT& sample) {
  return stream << sample.m_qRotation << sample.m_vTranslation << sample.m_vScale;
}

ArchiveStream& operator>>(ArchiveStream& stream, SAnimSRT& sample) {
  return stream >> sample.m_qRotation >> sample.m_vTranslation >> sample.m_vScale;
}

}  // namespace ORV
