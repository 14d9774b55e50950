// SKD_AIParams: the computer riders' parameter set, read once per race from
// "DATA\AIParams.xml" and shared by every pilot. It is a record of 102
// 32-bit words: 64 single values, a rubber-band record per difficulty
// (Easy, Normal, Hard, Legend) and two collision-probe records. One field
// list below generates the members, their defaults and the key table the
// loader reads; several keys are only kept (nothing rides on them).
#pragma once

#include <cstdint>

class CKD_AbsXmlElement;

// (member, key, default); "NodesAtSpeedZero" is the one integer.
#define KD_AI_SINGLE_FIELDS(F)                                        \
  F(DefenseDistance, "Defense_Distance", 0.0f)                        \
  F(OvertakeDistance, "Overtake_Distance", 0.0f)                      \
  F(BlockedCheckCount, "BlockedCheck_Count", 0.0f)                    \
  F(RecoverCount, "Recover_Count", 0.0f)                              \
  F(BrakeCount, "Brake_Count", 0.0f)                                  \
  F(LeaveCount, "Leave_Count", 0.0f)                                  \
  F(KOCount, "KO_Count", 0.0f)                                        \
  F(AvoidingDistance, "Avoiding_Distance", 0.0f)                      \
  F(OutOfTrackSelf, "OutOfTrack_Self", 0.0f)                          \
  F(OutOfTrackSelfGuardRail, "OutOfTrack_Self_GuardRail", 0.0f)       \
  F(OutOfTrackOpponent, "OutOfTrack_Opponent", 0.0f)                  \
  F(AttackAfterKO, "Attack_After_KO", 0.0f)                           \
  F(StartAccFreq, "Start_Acc_Freq", 0.0f)                             \
  F(DefSpeedMult, "Def_Speed_Mult", 0.0f)                             \
  F(OvertakeSpeedMult, "Overtake_Speed_Mult", 0.0f)                   \
  F(KOSpeedMult, "KO_Speed_Mult", 0.0f)                               \
  F(FollowDistance, "Follow_Distance", 0.0f)                          \
  F(SplineThrottleMultTreshold, "SplineThrottle_MultTreshold", 0.0f)  \
  F(SplineBrakeMultTreshold, "SplineBrake_MultTreshold", 0.0f)        \
  F(NoCollisionMinSpeed, "NoCollision_MinSpeed", 0.0f)                \
  F(DefSteerMult, "Def_Steer_Mult", 0.0f)                             \
  F(OvertLateralOffs, "Overt_Lateral_Offs", 0.0f)                     \
  F(OvertSteerMult, "Overt_Steer_Mult", 0.0f)                         \
  F(OvertSteerMultHuman, "Overt_Steer_Mult_Human", 0.0f)              \
  F(OvertSteerMultStart, "Overt_Steer_Mult_Start", 0.0f)              \
  F(NoDefenseTime, "NoDefense_Time", 0.0f)                            \
  F(LeaveDefenseDistance, "LeaveDefense_Distance", 0.0f)              \
  F(StartNoBrakeTime, "Start_NoBrakeTime", 0.0f)                      \
  F(OvertOneDirTime, "Overt_OneDirTime", 0.0f)                        \
  F(SpeedReduction, "SpeedReduction", 1.0f)                           \
  F(GetTargetSpeedFactor, "GetTarget_SpeedFactor", 0.0f)              \
  F(AngleSteerFactor, "AngleSteerFactor", 0.0f)                       \
  F(GoDownInvRadiusTreshold, "GoDown_InvRadius_Treshold", 0.0f)       \
  F(FollowSplineTargetTreshold, "FollowSplineTarget_Treshold", 0.0f)  \
  F(SaveTrajOutOfTrackLimit, "SaveTraj_OutOfTrackLimit", 0.0f)        \
  F(SaveTrajNodesMult, "SaveTraj_NodesMult", 0.0f)                    \
  F(PenaltyDistance, "PenaltyDistance", 0.0f)                         \
  F(PenaltySpeedMult, "PenaltySpeedMult", 0.0f)                       \
  F(PenalityDuration, "PenalityDuration", 0.0f)                       \
  F(LeaveAccAngle, "LeaveAccAngle", 0.0f)                             \
  F(NodesAtSpeedZero, "NodesAtSpeedZero", 0.0f)                       \
  F(ThrottleHumanKOCap, "ThrottleHumanKOCap", 1.0f)                   \
  F(BrakeHumanKOCap, "BrakeHumanKOCap", 1.0f)                         \
  F(LowSteerSpeed1, "LowSteer_Speed1", 0.0f)                          \
  F(LowSteerSpeed2, "LowSteer_Speed2", 0.0f)                          \
  F(LowSteerMult, "LowSteer_Mult", 1.0f)                              \
  F(Speed1Brake, "Speed1_Brake", 0.0f)                                \
  F(Speed2Brake, "Speed2_Brake", 0.0f)                                \
  F(MaxBrakeInc, "MaxBrake_Inc", 0.0f)                                \
  F(SteerHelpAmount, "SteerHelpAmount", 0.0f)                         \
  F(ThrottleHelpAmount, "ThrottleHelpAmount", 0.0f)                   \
  F(SteerAdjustmentLimit, "SteerAdjustmentLimit", 0.0f)               \
  F(CreateTailTime, "CreateTailTime", 0.0f)                           \
  F(FormTailSpeedPerc, "FormTailSpeedPerc", 0.0f)                     \
  F(FormTailSpeedInc, "FormTailSpeedInc", 0.0f)                       \
  F(HumanBrakeSpeedDiff, "HumanBrakeSpeedDiff", 0.0f)                 \
  F(AIBrakeSpeedDiff, "AIBrakeSpeedDiff", 0.0f)                       \
  F(HumanMaxSkidTime, "HumanMaxSkidTime", 0.0f)                       \
  F(NoBikeBikeCollisionTime, "NoBikeBikeCollisionTime", 0.0f)         \
  F(SideDistFactorHuman, "SideDistFactorHuman", 0.0f)                 \
  F(SideDistFactorCpu, "SideDistFactorCpu", 0.0f)                     \
  F(IncSteerFactor, "IncSteerFactor", 0.0f)                           \
  F(MaxStartAllineamentTime, "MaxStartAllineamentTime", 0.0f)         \
  F(AllineamentDuration, "AllineamentDuration", 0.0f)

struct SKD_RubberbandParams {
  float m_fDistanceForward = 0.0f;  // kept only
  float m_fDistanceBackMin = 0.0f;
  float m_fDistanceBackMax = 0.0f;
  float m_fLinearity = 1.0f;  // kept only
  float m_fMultMin = 0.0f;
  float m_fMultMax = 0.0f;
  int32_t m_iRefPos = 0;
};

// Sizes are stored squared.
struct SKD_CollisionProbe {
  float m_fFrontDistance = 0.0f;
  float m_fFrontSize2 = 0.0f;
  float m_fLateralX = 0.0f;
  float m_fLateralY = 0.0f;
  float m_fLateralSize2 = 0.0f;
};

struct SKD_AIParams {
  enum { kDifficulties = 4, kSingles = 64, kKeys = 81 };

#define KD_AI_MEMBER(name, key, def) float name = def;
  KD_AI_SINGLE_FIELDS(KD_AI_MEMBER)
#undef KD_AI_MEMBER
  SKD_RubberbandParams m_aoRubberband[kDifficulties];
  // Read from the keys without a suffix; the pilots use it against
  // human-driven vehicles (and the "_Human" record against AI-driven ones).
  SKD_CollisionProbe m_oProbe;
  SKD_CollisionProbe m_oProbeHuman;

  // The look-ahead at standstill, truncated toward zero as the file's float.
  int32_t NodesAtZero() const;

  // Reads a document's sections into the record over its current values;
  // false (nothing changed) when the file cannot be loaded.
  bool Load(const char* path);
  // The same from a loaded document's root element.
  void ReadRoot(CKD_AbsXmlElement* root);
};
