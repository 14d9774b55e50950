// SKD_RiderAnimParams: the process-wide tuning of the rider animation, read
// from "Data\AnimationParams.xml" — gains and smoothing rates that turn the
// bike's values into animation weights, the timings of the stop, look-back,
// finish and fall animations, and the table of animation alternatives that
// gives each rider a style of his own. The first rider reset for a race
// reads it; once a file of the right version was read it is never read
// again.
#pragma once

#include <cstdint>

struct SKD_RiderAnimBlock {
  float Steering_Amplify;
  float Steering_Damper;
  float Elevation_Damper;
  float Merge_Elevation_Steering_Damper;
  float Min_Elevation_Reduction_When_Merging;
  float Max_Elevation_Reduction_When_Merging;
  float Throttle_Damper;
  float ChangeGear_Damper;
  float FrontBrake_Damper;
  float RearBrake_Damper;
  float Vel_Anim_Prepare_Curve;
};

struct SKD_RiderAnimParams {
  enum { kVersion = 15, kMaxAlternativeEntries = 64, kMaxAlternatives = 16, kAnimationIds = 89 };

  struct SAlternatives {
    uint16_t m_uOriginal;
    uint16_t m_uCount;
    uint16_t m_auIds[kMaxAlternatives];
  };

  bool m_bLoaded;
  float Max_Vel_Stop;
  float Wheelie_Damper;
  float Wheelie_Amplify;
  float Lean_Limit;
  float Fall_Max_Vel_Stop;
  float PreImpact_Time;
  float Fall_Align_Time;
  float Burnout_Vel_Animation_Amplify;
  float Burnout_360_Vel_Animation_Amplify;
  float Time_For_Blending_Down_Leg_With_Reverse_Walk;
  float Vel_Animation_Amplify_ReverseWalk;
  float Vel_Animation_Amplify_Head_In_ReverseWalk;
  float Vel_Animation_Amplify_Fall_Finale;
  float Vel_Animation_Amplify_Fall_Rolled;
  float Vel_Animation_Amplify_Fall_Slide;
  float Vel_Limit_ToSlowDown_Animation_Rolled;
  float Vel_Limit_ToSlowDown_Animation_Slide;
  float Val_Of_Lean_For_Flank_Anim;
  float LookBack_Animation_Amplify;
  float Minimum_Time_Before_New_LookBack;
  float Max_Duration_LookBack;
  float Min_TimeElapsed_When_Finish_Before_Anim_WinOrLose;
  float Max_DiffTime_From_First_For_AnimLose;
  float Amplify_Vel_Anim_WinLose;
  float Amplify_Vel_Anim_Scroll_HiSide;
  float Amplify_Vel_Anim_Scroll_Collision;
  float Amplify_Vel_Anim_Angry;
  float Time_Before_New_Anim_Scroll;
  float Elevation_Damper_With_Help;
  float Limit_Under_Start_Anim_Lean_Velocity;
  float Vel_Animation_Amplify_Lean_Velocity;
  float Blending_Time_To_Different_Anim;
  float Upper_Limit_For_Fora_Gamba;
  float Max_Dist_From_Curve_For_Fora_Gamba;
  float Min_Inv_Radius_For_Gamba_Fora;
  SKD_RiderAnimBlock m_oAI;
  SKD_RiderAnimBlock m_oPlayer;
  SAlternatives m_aAlternatives[kMaxAlternativeEntries];
  int32_t m_iAlternatives;

  // The one record of the process.
  static SKD_RiderAnimParams& Instance();
  // Everything back to 0 and not loaded (tests, and a new process).
  void Reset();
  // Reads the file: false when it cannot be opened or filled, or when its
  // "Ver" is not 15 (the values read stay, the flag stays clear). Each read
  // rebuilds the alternatives table, so a re-read never lengthens it.
  bool Load(const char* path);
  // The style-th (1-based) alternative of an animation, or the animation
  // itself when it has none that far.
  int16_t Alternative(int16_t animation, int style) const;
  const SKD_RiderAnimBlock& Block(bool human) const { return human ? m_oPlayer : m_oAI; }
};
