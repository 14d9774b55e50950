// ORV::TAnimTrackKeyFramed: the key-framed track over a key type K (see
// AnimKeyFrames.h), and ORV::TAnimTrackEuler, its form for keys whose
// rotations are Euler angles in one of six rotation orders.
//
// The template holds the keys in ascending time and the index where the
// next key search starts (the last-key index). Evaluation clamps the time
// into the track's range, walks from the cached key to the segment holding
// the time and lets the concrete class interpolate within it. The walk is
// bounded by the key array whatever the stored times say, so keys loaded
// from damaged data can give odd poses but never a read outside the keys.
//
// Record (the concrete classes' save functions): the IAnimTrack base part,
// u32 last-key index, u32 key count, the keys as their floats in field
// order; Euler tracks add the u32 rotation order.
//
// Memory image (32 bytes): the track's base part (16), the last-key index
// at 16 and the key array at 20 with its keys as a pointed block (every
// float in field order), so a track read back from an image keeps its keys.
// Euler tracks (44 bytes) add the rotation order at 32; the two conversion
// words at 36 and 40 are chosen again from the order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/anim/AnimKeyFrames.h"
#include "engine/anim/AnimTrack.h"
#include "orv/Archive.h"
#include "orv/ArchiveCollections.h"
#include "orv/GArchive.h"
#include "orv/GEuler.h"
#include "orv/GrowableArray.h"
#include "orv/GQuaternion.h"

namespace ORV {

template <class K, unsigned Align = 4>
class TAnimTrackKeyFramed : public IAnimTrackKeyFramed {
 public:
  using KeyType = K;
  using KeyArray = CGrowableArray<K, Align>;

  struct SInterpolationData {
    const K* k0;
    const K* k1;
    float s;  // fraction between k0 and k1
  };

  ~TAnimTrackKeyFramed() override {}

  void RemoveKeyFrame(unsigned int i) override {
    if (i >= m_aKeys.size()) return;
    m_aKeys.erase(m_aKeys.begin() + i);
    UpdateRangeFromKeys();
    NoteKeysChanged();
  }
  unsigned int GetKeyFramesNumber() const override { return m_aKeys.size(); }
  float GetKeyFrameTime(unsigned int i) const override { return i < m_aKeys.size() ? m_aKeys[i].m_fTime : 0.0f; }

  // Without keys out is left as it is.
  void Evaluate(SAnimSRT& out, float t) const override {
    if (m_aKeys.empty()) return;
    t = ClampToRange(t);
    SInterpolationData data;
    SelectInterpolationData(data, t);
    EvaluateSegment(*data.k0, *data.k1, data.s, t, out);
  }

  void TransformSRT(const SAnimSRT& s) override {
    for (unsigned int i = 0; i < m_aKeys.size(); ++i) TransformKey(m_aKeys[i], s);
    NoteKeysChanged();
  }
  void PreTransformSRT(const SAnimSRT& s) override {
    for (unsigned int i = 0; i < m_aKeys.size(); ++i) PreTransformKey(m_aKeys[i], s);
    NoteKeysChanged();
  }
  void ChangeBasis(const GMatrix& m, const GMatrix& n) override {
    BeginChangeBasis(m);
    for (unsigned int i = 0; i < m_aKeys.size(); ++i) ChangeBasisKey(m_aKeys[i], m, n);
    NoteKeysChanged();
  }

  const KeyArray& GetKeyFrames() const { return m_aKeys; }
  unsigned int GetLastKeyIndex() const { return m_uLastKey; }
  // Every key holds the same pose (all but the time alike, to the bit): the
  // track is that pose at any time.
  bool IsHeld() const { return m_bHeld; }
  // The authoring entry of tools and converters: replaces the keys (which
  // must be in ascending time), takes the range from them and restarts the
  // key search. False (nothing changed) without memory.
  bool SetKeyFrames(const K* keys, unsigned int count) {
    KeyArray fresh;
    if (count && !fresh.reserve(count)) return false;
    for (unsigned int i = 0; i < count; ++i) fresh.push_back(keys[i]);
    m_aKeys.swap(fresh);
    UpdateRangeFromKeys();
    NoteKeysChanged();
    return true;
  }

  // Last-key index, key count and keys.
  void StreamOut(ArchiveStream& stream) const {
    stream << m_uLastKey << static_cast<uint32_t>(m_aKeys.size());
    for (unsigned int i = 0; i < m_aKeys.size() && stream.CanContinue(); ++i) WriteKey(stream, m_aKeys[i]);
  }
  unsigned Serialize(GArchive& archive) override {
    IAnimTrack::Serialize(archive);
    if (archive.GetMode() == GArchive::Mode::Sizing) return 32;
    const bool loading = archive.IsLoading();
    uint32_t last = m_uLastKey;
    KeyArray keys;
    if (!loading) keys = m_aKeys;
    archive.Plain(16, last);
    archive.Array(20, keys, static_cast<unsigned>(sizeof(K)), [](GArchive& a, K& key) {
      unsigned char* bytes = reinterpret_cast<unsigned char*>(&key);
      for (unsigned int f = 0; f < sizeof(K) / sizeof(float); ++f) {
        float value;
        std::memcpy(&value, bytes + f * sizeof(float), sizeof value);
        a.Plain(f * 4, value);
        std::memcpy(bytes + f * sizeof(float), &value, sizeof value);
      }
    });
    if (loading && !archive.WalkFailed()) {
      m_aKeys.swap(keys);
      m_uLastKey = last < m_aKeys.size() ? last : 0;
      NoteKeysChanged();
    }
    return 32;
  }

  // The key buffer grows to exactly the stored count; a stored last-key
  // index past the keys restarts the search at 0.
  void StreamIn(ArchiveStream& stream) {
    uint32_t last = 0;
    stream >> last;
    ArchiveDetail::ReadCounted(stream, m_aKeys, static_cast<unsigned int>(sizeof(K)),
                               [&stream](K& key) { ReadKey(stream, key); });
    m_uLastKey = last < m_aKeys.size() ? last : 0;
    NoteKeysChanged();
  }

 protected:
  TAnimTrackKeyFramed() : m_uLastKey(0), m_bHeld(false) {}

  // Interpolation inside one segment (k0 == k1 and s == 0 at the ends).
  virtual void EvaluateSegment(const K& k0, const K& k1, float s, float t, SAnimSRT& out) const = 0;
  virtual void TransformKey(K& key, const SAnimSRT& s) const = 0;
  virtual void PreTransformKey(K& key, const SAnimSRT& s) const = 0;
  virtual void BeginChangeBasis(const GMatrix&) {}
  virtual void ChangeBasisKey(K& key, const GMatrix& m, const GMatrix& n) const = 0;

  float ClampToRange(float t) const {
    if (t > m_fEndTime) return m_fEndTime;
    if (t < m_fStartTime) return m_fStartTime;
    return t;
  }

  // The two keys around t and the fraction between them. The walk starts
  // at the cached key; the cache then points at k1, one key further, so
  // forward playback finds its segment in a step or two.
  void SelectInterpolationData(SInterpolationData& out, float t) const {
    const unsigned int count = m_aKeys.size();
    unsigned int i = m_uLastKey < count ? m_uLastKey : 0;
    while (i + 1 < count && t > m_aKeys[i].m_fTime) ++i;
    while (i > 0 && t < m_aKeys[i].m_fTime) --i;
    const unsigned int j = i + 1 < count ? i + 1 : i;
    m_uLastKey = j;
    out.k0 = &m_aKeys[i];
    out.k1 = &m_aKeys[j];
    const float span = out.k1->m_fTime - out.k0->m_fTime;
    out.s = (j == i || !(span != 0.0f)) ? 0.0f : (t - out.k0->m_fTime) / span;
  }

  // After any change of the keys: whether they all hold one pose.
  void NoteKeysChanged() {
    m_bHeld = false;
    const unsigned int count = m_aKeys.size();
    if (!count) return;
    const unsigned char* first = reinterpret_cast<const unsigned char*>(&m_aKeys[0]);
    for (unsigned int i = 1; i < count; ++i)
      if (std::memcmp(&m_aKeys[i], first, offsetof(K, m_fTime)) != 0) return;
    m_bHeld = true;
  }

  void UpdateRangeFromKeys() {
    if (m_aKeys.size()) {
      m_fStartTime = m_aKeys[0].m_fTime;
      m_fEndTime = m_aKeys[m_aKeys.size() - 1].m_fTime;
    } else {
      m_fStartTime = m_fEndTime = 0.0f;
    }
    m_uLastKey = 0;
  }

  static void WriteKey(ArchiveStream& stream, const K& key) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&key);
    for (unsigned int f = 0; f < sizeof(K) / sizeof(float); ++f) {
      float value;
      std::memcpy(&value, bytes + f * sizeof(float), sizeof value);
      stream << value;
    }
  }
  static void ReadKey(ArchiveStream& stream, K& key) {
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&key);
    for (unsigned int f = 0; f < sizeof(K) / sizeof(float); ++f) {
      float value = 0.0f;
      stream >> value;
      std::memcpy(bytes + f * sizeof(float), &value, sizeof value);
    }
  }

  mutable uint32_t m_uLastKey;
  bool m_bHeld;
  KeyArray m_aKeys;
};

// Euler-angle tracks: the rotation order selects the pair of conversions
// (angles to quaternion and back) used by evaluation and transforms.
template <class K>
class TAnimTrackEuler : public TAnimTrackKeyFramed<K, 4> {
  using Base = TAnimTrackKeyFramed<K, 4>;

 public:
  uint32_t GetRotationOrder() const { return m_uOrder; }
  // False (nothing changed) for an order outside 0 to 5.
  bool SetRotationOrder(uint32_t order) {
    if (order >= ROTATIONORDER_COUNT) return false;
    m_uOrder = order;
    m_pToQuaternion = g_apEulerToQuaternion[order];
    m_pToEuler = g_apQuaternionToEuler[order];
    return true;
  }

  GQuaternion ToQuaternion(const GVector3& angles) const {
    GQuaternion q;
    (q.*m_pToQuaternion)(angles);
    return q;
  }
  GVector3 ToEuler(const GQuaternion& q) const {
    GVector3 angles;
    (q.*m_pToEuler)(angles);
    return angles;
  }

  unsigned Serialize(GArchive& archive) override {
    Base::Serialize(archive);
    if (archive.GetMode() == GArchive::Mode::Sizing) return 44;
    uint32_t order = m_uOrder;
    archive.Plain(32, order);
    archive.Blank(36);
    archive.Blank(40);
    // An order outside 0 to 5 is refused, as in a record.
    if (archive.IsLoading() && !archive.WalkFailed() && !SetRotationOrder(order)) archive.FailWalk();
    return 44;
  }

  // The keys' record, then the rotation order; an order outside 0 to 5 is
  // refused as a damaged record.
  void StreamOutEuler(ArchiveStream& stream) const {
    Base::StreamOut(stream);
    stream << m_uOrder;
  }
  void StreamInEuler(ArchiveStream& stream) {
    Base::StreamIn(stream);
    uint32_t order = 0;
    stream >> order;
    if (!stream.CanContinue()) return;
    if (!SetRotationOrder(order)) stream.SetError(eARCHIVE_BAD_RECORD);
  }

 protected:
  TAnimTrackEuler() { SetRotationOrder(ROTATIONORDER_XYZ); }

  // Rotation angles e with the pose s applied after them / before them.
  GVector3 TransformAngles(const GVector3& e, const SAnimSRT& s) const {
    return ToEuler(s.m_qRotation * ToQuaternion(e));
  }
  GVector3 PreTransformAngles(const GVector3& e, const SAnimSRT& s) const {
    return ToEuler(ToQuaternion(e) * s.m_qRotation);
  }
  // A position of a key whose rotation angles are e, with s applied before.
  GVector3 PreTransformPosition(const GVector3& p, const GVector3& e, const SAnimSRT& s) const {
    GVector3 shift = s.m_vTranslation;
    shift.Transform(ToQuaternion(e));
    return p + shift;
  }
  static GVector3 TransformPosition(const GVector3& p, const SAnimSRT& s) {
    GVector3 out = p;
    out.Transform(s.m_qRotation);
    return out + s.m_vTranslation;
  }
  static GVector3 RotateVector(const GVector3& v, const SAnimSRT& s) {
    GVector3 out = v;
    out.Transform(s.m_qRotation);
    return out;
  }

  // The new rotation order: the image of the old axis sequence under m.
  void BeginChangeBasis(const GMatrix& m) override {
    static const unsigned char kSequences[ROTATIONORDER_COUNT][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                                                     {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    unsigned char image[3];
    for (int r = 0; r < 3; ++r) image[r] = m.m[r][0] != 0.0f ? 0 : (m.m[r][1] != 0.0f ? 1 : 2);
    const unsigned char* old = kSequences[m_uOrder < ROTATIONORDER_COUNT ? m_uOrder : 0];
    const unsigned char mapped[3] = {image[old[0]], image[old[1]], image[old[2]]};
    uint32_t order = 0;
    for (uint32_t o = 0; o < ROTATIONORDER_COUNT; ++o)
      if (std::memcmp(kSequences[o], mapped, 3) == 0) order = o;
    SetRotationOrder(order);
  }
  static GVector3 Direction(const GVector3& v, const GMatrix& m) { return v.GetTransformedVect(m); }
  // Handle times keep one time per axis: moved by |m|.
  static GVector3 HandleTimes(const GVector3& v, const GMatrix& m) {
    GMatrix a = m;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) a.m[r][c] = a.m[r][c] < 0.0f ? -a.m[r][c] : a.m[r][c];
    return v.GetTransformedVect(a);
  }

  uint32_t m_uOrder = 0;
  EulerToQuaternionFunc m_pToQuaternion = nullptr;
  QuaternionToEulerFunc m_pToEuler = nullptr;
};

}  // namespace ORV
