// CKD_BikeMarks: the marks a human rider's bike leaves, worked out on the
// update side once per frame: the dark skid mark behind the rear wheel on
// tarmac, a furrow behind each wheel in sand and grass, and stamps where
// the bike or its rider hits sand during a crash. Each mark kind raises at
// most one pending quad per frame, which the mark job carries to its
// manager. A skid mark fades in over its first half second and runs out
// through an ending state of at most one second; a jump of more than 5 m
// (a respawn) gives a transparent segment instead of a streak.
#pragma once

#include <cstdint>

#include "gamelib/racerender/marks/SKD_MarkQuad.h"
#include "orv/GVector.h"

// One wheel's ground contact as the marks read it.
struct SKD_MarkWheel {
  bool m_bTouching = false;
  int32_t m_iSurface = -1;
  ORV::GVector3 m_vContact{0, 0, 0};    // P
  ORV::GVector3 m_vHubGround{0, 0, 0};  // Q, the tyre point under the hub
  ORV::GVector3 m_vLateral{1, 0, 0};
  ORV::GVector3 m_vMotion{0, 0, 0};
  float m_fTyreWidth = 0.2f;
  float m_fTyreFactor = 1.0f;  // the skid mark's grey
};

// What a frame of the bike gives its marks.
struct SKD_MarkFrame {
  float m_fDt = 0.0f;
  bool m_bSkip = false;  // the component's skip flag
  bool m_bHuman = true;
  bool m_bInView = true;
  bool m_bSkipEffects = false;
  float m_fSpeed = 0.0f;  // m/s
  float m_fRearSkid = 0.0f;
  SKD_MarkWheel m_aWheels[2];  // front, rear
  // Stamps.
  bool m_bCrash = false;
  unsigned m_uContacts = 0;
  ORV::GVector3 m_vFirstContact{0, 0, 0};
  int32_t m_iFirstContactSurface = -1;
  const ORV::GVector3* m_pBodyPoints = nullptr;  // 12 hull points, or null
  bool m_bRiderContact = false;
  int32_t m_iRiderSurface = -1;
  ORV::GVector3 m_vRiderContact{0, 0, 0};
  ORV::GVector2 m_vRiderExtent{0, 0};  // x and z
};

class CKD_BikeMarks {
 public:
  enum eState { kIdle = 0, kStarted, kMarking, kEnding };
  enum { kStampMemory = 32 };

  CKD_BikeMarks() = default;

  void Update(const SKD_MarkFrame& frame);
  // Back to no marks (race set-up or restart).
  void Clear();

  SKD_MarkQuad& GetSkidQuad() { return m_oSkidQuad; }
  SKD_MarkQuad& GetStampQuad() { return m_oStampQuad; }
  const SKD_MarkQuad& GetStampQuad() const { return m_oStampQuad; }
  SKD_MarkQuad& GetFurrowQuad(int wheel) { return m_aFurrowQuad[wheel & 1]; }
  eState GetSkidState() const { return m_aStrip[2].m_eState; }
  eState GetFurrowState(int wheel) const { return m_aStrip[wheel & 1].m_eState; }
  float GetSkidLength() const { return m_aStrip[2].m_fLength; }

  static bool IsSkidSurface(int32_t surface);
  static bool IsGrass(int32_t surface);
  static bool IsSand(int32_t surface);
  // The two edge points of a wheel's mark (factor 0.5 skid, 1.2 furrow).
  static void MarkEdges(const SKD_MarkWheel& wheel, float factor, ORV::GVector3& a, ORV::GVector3& b);

 private:
  struct SStrip {
    eState m_eState = kIdle;
    ORV::GVector3 m_avLast[2] = {{0, 0, 0}, {0, 0, 0}};
    ORV::GVector3 m_vLastDir{0, 0, 0};
    uint32_t m_uLastColour = 0;
    uint32_t m_uGrey = 0;
    float m_fTexL = 0.0f, m_fTexR = 0.0f;
    float m_fLength = 0.0f;
    float m_fStart = 0.0f, m_fEnd = 0.0f;
    bool m_bSand = false;
  };

  void UpdateSkid(const SKD_MarkFrame& frame);
  void UpdateFurrow(const SKD_MarkFrame& frame, int wheel);
  void UpdateStamps(const SKD_MarkFrame& frame);
  bool IsFree(const ORV::GVector3& p) const;
  void PlaceStamp(const ORV::GVector3& centre, ORV::GVector3 k1, ORV::GVector3 k2, float yaw);
  static void Connector(SStrip& s, const ORV::GVector3& a, const ORV::GVector3& b, SKD_MarkQuad& q);

  SStrip m_aStrip[3];  // front furrow, rear furrow, skid mark
  SKD_MarkQuad m_oSkidQuad;
  SKD_MarkQuad m_aFurrowQuad[2];
  SKD_MarkQuad m_oStampQuad;
  ORV::GVector3 m_avStampCentre[kStampMemory];
  float m_afStampRadius2[kStampMemory] = {};
  unsigned m_uStampNext = 0;
  unsigned m_uStampCount = 0;
  float m_fClock = 0.0f;
};
