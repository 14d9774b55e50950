// The per-frame animation work of a race (27 riders are animated every
// frame): one animator with 30 quaternion-cubic tracks evaluated and
// written to 30 bones (goal: at most 1.5x a loop of 30 squad evaluations
// and 30 matrix builds from rotation and translation), and a 60-bone skin
// palette compiled after the root moved (goal: at most 1.5x as many plain
// matrix products).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/anim/AnimTrackQuaternion.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/anim/SkeletonManager.h"
#include "orv/GMathLib.h"

namespace {

using namespace ORV;

// Two pairs of benchmarks, each setting an engine path against plain maths of the same size.
// BenchKeys feeds both the animator and the squad loop, so the two interpolate the same keys. In
// the palette pair the bones form one chain, so moving the root changes the world matrix of every
// bone below it, and the reference repeats that chain with bare matrix products.
constexpr unsigned kTracks = 30;
constexpr unsigned kKeys = 40;
constexpr unsigned kBones = 60;

// The track number shifts both axis and angle, so no two tracks share a curve: track 2 at key 3
// has axis x 0.32 and angle 0.05 * 5 = 0.25 radians.
GQuaternion BenchRotation(unsigned i, unsigned k) {
  GQuaternion q;
  q.BuildRotationRad(GVector3(0.3f + 0.01f * i, 1.0f, 0.2f), 0.05f * float(k + i));
  return q;
}

std::vector<SQuaternionCubicKeyFrame> BenchKeys(unsigned i) {
  std::vector<SQuaternionCubicKeyFrame> keys(kKeys);
  for (unsigned k = 0; k < kKeys; ++k) {
    const GQuaternion q = BenchRotation(i, k);
    // For the last key, k + 1 is 40, which is fine because BenchRotation computes from the number
    // and indexes nothing. Keys lie 1/30 s apart, so key 39 sits at 1.3 s.
    keys[k] = SQuaternionCubicKeyFrame{q, q, BenchRotation(i, k + 1), GVector3(float(k), 0, 0), GVector3(1, 0, 0),
                                       float(k) / 30.0f};
  }
  return keys;
}

void BM_AnimatorThirtyCubicTracks(benchmark::State& state) {
  CAnimation* animation = CAnimationManager::Create();
  for (unsigned i = 0; i < kTracks; ++i) {
    auto* track = static_cast<CAnimTrackQuaternionCubic*>(CAnimTrackQuaternionCubic::Create());
    const std::vector<SQuaternionCubicKeyFrame> keys = BenchKeys(i);
    track->SetKeyFrames(keys.data(), kKeys);
    animation->AddAnimTrack(track, i);
    // Drops the creator's reference once the animation has the track.
    track->Release();
  }
  CAnimator* animator = CAnimatorManager::Create();
  animator->AddAnimation(animation, 1.0f);
  std::vector<CBone*> bones;
  for (unsigned i = 0; i < kTracks; ++i) {
    bones.push_back(static_cast<CBone*>(CBone::Create()));
    // The index ties bone i to the track added under the same number above.
    animator->SetTarget(i, bones.back());
  }
  // Steps of 1/60 s pass the last key at 1.3 s after 78 updates, so the benchmark needs looping to
  // keep evaluating tracks.
  animator->Play(CAnimator::PLAY_LOOP);
  for (auto _ : state) {
    animator->Update(1.0f / 60.0f);
    benchmark::DoNotOptimize(bones[kTracks - 1]->GetLocalMatrix());
  }
  for (CBone* bone : bones) bone->Release();
  animator->Release();
  animation->Release();
}
BENCHMARK(BM_AnimatorThirtyCubicTracks);

void BM_ReferenceThirtySquadsAndMatrices(benchmark::State& state) {
  std::vector<std::vector<SQuaternionCubicKeyFrame>> keys;
  for (unsigned i = 0; i < kTracks; ++i) keys.push_back(BenchKeys(i));
  std::vector<GMatrix> out(kTracks);
  const GVector3 one(1, 1, 1);
  float t = 0.0f;
  for (auto _ : state) {
    t += 1.0f / 60.0f;
    // Keeps t at or below 1, so k is at most 30 and key k + 1 stays inside the 40 keys.
    if (t > 1.0f) t -= 1.0f;
    const unsigned k = static_cast<unsigned>(t * 30.0f);
    // Fraction between the two keys: t = 0.55 gives 16.5, so k = 16 and s = 0.5.
    const float s = t * 30.0f - float(k);
    for (unsigned i = 0; i < kTracks; ++i) {
      const SQuaternionCubicKeyFrame& a = keys[i][k];
      const SQuaternionCubicKeyFrame& b = keys[i][k + 1];
      GQuaternion q;
      GMathQuaternionSquad(q, a.m_qRotation, a.m_qControlA, a.m_qControlB, b.m_qRotation, s);
      const GVector3 p = a.m_vPosition + (b.m_vPosition - a.m_vPosition) * s;
      GMathMatrixTransformation(out[i], &one, &q, &p);
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ReferenceThirtySquadsAndMatrices);

void BM_SkinPaletteSixtyBonesAfterRootMoved(benchmark::State& state) {
  CSkeleton* skeleton = CSkeletonManager::Create();
  CBone* parent = nullptr;
  for (unsigned i = 0; i < kBones; ++i) {
    CBone* bone = static_cast<CBone*>(CBone::Create());
    GMatrix m(IdentityFlag);
    m.SetTranslation(GVector3(0.1f, 0, 0));
    bone->SetLocalMatrix(m);
    skeleton->AddBone(bone, m);
    if (parent) parent->AddChild(bone);
    parent = bone;
    // The parent pointer is still used in the next round, which relies on the skeleton holding the
    // bone after this release.
    bone->Release();
  }
  CGrowableArray<GMatrix> palette(kBones);
  GMatrix root(IdentityFlag);
  float x = 0.0f;
  for (auto _ : state) {
    // A new x each time gives the root a different matrix, so a palette from the previous round is
    // out of date.
    x += 0.001f;
    root.SetTranslation(GVector3(x, 0, 0));
    skeleton->GetBone(0)->SetLocalMatrix(root);
    skeleton->CompileSkinMatrixPalette(palette, 0);
    benchmark::DoNotOptimize(palette.data());
  }
  skeleton->Release();
}
BENCHMARK(BM_SkinPaletteSixtyBonesAfterRootMoved);

void BM_ReferenceSixtyMatrixProducts(benchmark::State& state) {
  std::vector<GMatrix> local(kBones, GMatrix(IdentityFlag)), world(kBones), skin(kBones);
  for (GMatrix& m : local) m.SetTranslation(GVector3(0.1f, 0, 0));
  float x = 0.0f;
  for (auto _ : state) {
    x += 0.001f;
    local[0].SetTranslation(GVector3(x, 0, 0));
    world[0] = local[0];
    // Ascending order matters, since each bone needs its parent's finished world matrix: world[2]
    // ends up at x + 0.2. With the 60 skin products below, one round makes 59 + 60 = 119 products.
    for (unsigned i = 1; i < kBones; ++i) world[i] = local[i] * world[i - 1];
    for (unsigned i = 0; i < kBones; ++i) skin[i] = local[i] * world[i];
    benchmark::DoNotOptimize(skin.data());
  }
}
BENCHMARK(BM_ReferenceSixtyMatrixProducts);

}  // namespace
