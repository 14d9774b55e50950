/*
 * Works out which buffers play the roles of position, normal, source and destination, shortens the
 * vertex count to what they can hold, locks them, and then either whitens or tints each vertex.
 * Buffers named in the parameters win over those found in the mesh's streams. All checks and locks
 * come before the first write, and the lock set's destructor undoes the locks on each way out.
 */
#include "engine/render/ColorPainter.h"

#include <cmath>

#include "engine/render/VertexBuffer.h"

namespace ORV {

namespace {

ColorPaintMeshAccess s_meshAccess = nullptr;

// The buffers the painter locks, each once, with the mode its strongest use
// needs.
struct SLockSet {
  // Four slots suffice because ProcessSoftware adds four roles at most, and a buffer with several
  // roles takes one slot.
  IVertexBuffer* buffers[4] = {};
  bool write[4] = {};
  unsigned count = 0;

  void Add(IVertexBuffer* b, bool forWriting) {
    if (!b) return;
    for (unsigned i = 0; i < count; ++i) {
      if (buffers[i] == b) {
        write[i] = write[i] || forWriting;
        return;
      }
    }
    buffers[count] = b;
    write[count] = forWriting;
    ++count;
  }
  // Counts the locks that succeeded, so after a failure part way the destructor unlocks those
  // buffers and no others.
  unsigned locked = 0;
  bool LockAll(bool separateDest) {
    for (; locked < count; ++locked) {
      // A destination of its own is locked for writing, a shared one for
      // reading and writing, the others read-only.
      const eBUFFERLOCKMODE mode =
          !write[locked] ? BUFFERLOCK_READONLY : (separateDest ? BUFFERLOCK_WRITE : BUFFERLOCK_READWRITE);
      if (!buffers[locked]->Lock(mode)) return false;
    }
    return true;
  }
  ~SLockSet() {
    for (unsigned i = 0; i < locked; ++i) buffers[i]->Unlock();
  }
};

IVertexBuffer* FirstWith(const SColorPaintMeshView& view, bool (IVertexBuffer::*has)() const) {
  if (!view.streams) return nullptr;
  for (unsigned i = 0; i < view.streams->size(); ++i) {
    IVertexBuffer* b = (*view.streams)[i];
    if (b && (b->*has)()) return b;
  }
  return nullptr;
}

}  // namespace

void CColorVBPainter::SetMeshAccess(ColorPaintMeshAccess access) { s_meshAccess = access; }

bool CColorVBPainter::ProcessSoftware(const SParams& p) {
  SColorPaintMeshView view{0, nullptr};
  const bool haveMesh = p.mesh && s_meshAccess && s_meshAccess(p.mesh, &view);

  IVertexBuffer* position = p.position ? p.position : FirstWith(view, &IVertexBuffer::HasXYZ);
  IVertexBuffer* normal = p.normal ? p.normal : FirstWith(view, &IVertexBuffer::HasN);
  IVertexBuffer* source = p.sourceColor ? p.sourceColor : FirstWith(view, &IVertexBuffer::HasC);
  IVertexBuffer* dest = p.destColor ? p.destColor : source;
  const bool reset = (p.flags & FLAG_RESET) != 0;
  const bool facing = (p.flags & FLAG_FACING) != 0;
  if (!dest) return false;
  // A reset writes a constant and needs only a destination; painting also needs positions and
  // source colours, and normals when facing is tested.
  if (!reset && (!position || !source || (facing && !normal))) return false;

  // Never walk past the end of a buffer in use.
  unsigned count = haveMesh ? view.vertexCount : dest->GetNumElements();
  auto bound = [&count](IVertexBuffer* b) {
    if (b && b->GetNumElements() < count) count = b->GetNumElements();
  };
  bound(dest);
  if (!reset) {
    bound(position);
    bound(source);
    if (facing) bound(normal);
  }

  SLockSet locks;
  locks.Add(position, false);
  locks.Add(normal, false);
  locks.Add(source, false);
  locks.Add(dest, true);
  if (!locks.LockAll(source != dest)) return false;

  if (reset) {
    for (unsigned i = 0; i < count; ++i) dest->SetC(i, 1.0f, 1.0f, 1.0f, 1.0f);
    return true;
  }
  for (unsigned i = 0; i < count; ++i) {
    GVector3 pos;
    position->GetXYZ(i, pos.x, pos.y, pos.z);
    const float d = (pos - p.centre).Length() / p.radius;
    // Written as a negated comparison so that a NaN is skipped too: with radius 0, a vertex
    // exactly at the centre gives 0 / 0.
    if (!(d < 1.0f)) continue;
    if (facing) {
      GVector3 n;
      normal->GetN(i, n.x, n.y, n.z);
      if (p.centre * n < 0.0f) continue;
    }
    float s[4];
    // The whole colour is read before anything is written, which lets source and destination be
    // the same buffer.
    source->GetC(i, s[0], s[1], s[2], s[3]);
    float out[4];
    for (int c = 0; c < 4; ++c) {
      const float m = s[c] * p.multiplier[c];
      // Blends from the multiplied colour at the centre to the source colour at the radius. With s
      // = 0.5, multiplier 2 and d = 0.25, m is 1.0 and the result is 1.0 + 0.25 * (0.5 - 1.0) =
      // 0.875.
      out[c] = m + d * (s[c] - m);
      // The minimum is applied after the fade, so it can lift a colour even near the edge of the
      // sphere. No upper limit is applied here.
      if ((p.flags & FLAG_CLAMP) && out[c] < p.minimum[c]) out[c] = p.minimum[c];
    }
    dest->SetC(i, out[0], out[1], out[2], out[3]);
  }
  return true;
}

}  // namespace ORV
