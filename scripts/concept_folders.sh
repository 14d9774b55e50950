#!/usr/bin/env bash
# Splits the five flat game areas (gamelib/hud, shell, database, racerender,
# vehicles) into concept sub-folders inside each area's one build component.
#
# Usage: bash move_folders.sh [TREE]     (TREE defaults to the current git tree)
#
# What it does, in order:
#   1. refuses to run if any of the sub-folders below already exists (the
#      split has been done) or if the tree has unmerged files;
#   2. for every stem in the table, `git mv`s gamelib/<area>/<stem>.{h,cpp,c}
#      into gamelib/<area>/<sub>/ (a .h/.cpp pair moves together; files the
#      table does not name stay where they are, and are listed at the end);
#   3. rewrites every path that names a moved file ("gamelib/<area>/<stem>.h",
#      ".cpp", ".c") in *.h *.cpp *.c *.cmake CMakeLists.txt *.sh *.md under the
#      tree (build/ and .git/ excluded) to its new place. Nothing else in a
#      file changes: only those path strings (include lines, CMake and doc
#      paths) are touched, and files without such a path are not rewritten.
# tests/, bench/ and fuzz/ stay where they are (orv_tests globs
# <folder>/tests/*.cpp; components glob their sources recursively).
set -euo pipefail

tree=${1:-.}
cd "$tree"
top=$(git rev-parse --show-toplevel)
cd "$top"

# area/sub: stems. One line per sub-folder; a stem moves all of its files.
table=$(cat <<'EOF'
hud/gadgets: CKD_HudContext CKD_HudListener CKD_HudShowCycle CKD_HudVehicleAdapter HudClip
hud/gadgets: IKD_HudDatabase IKD_HudOnlineSession IKD_HudRace IKD_HudVehicle
hud/gadgets: CKD_ZOGOAccelBrakeBar CKD_ZOGOBestLapTime CKD_ZOGOBestSplitTime CKD_ZOGOBreakingBar
hud/gadgets: CKD_ZOGOCheckSpeedBar CKD_ZOGOColorInterpolator CKD_ZOGOCurrentLapTime CKD_ZOGODamageItem
hud/gadgets: CKD_ZOGODifference CKD_ZOGODifferenceQual CKD_ZOGODifferenceTimeAttack CKD_ZOGOFlag
hud/gadgets: CKD_ZOGOGhostLapTime CKD_ZOGOGhostSplitTime CKD_ZOGOIndicatorLight CKD_ZOGOLapCount
hud/gadgets: CKD_ZOGONamedSplitTime CKD_ZOGOPoleDifference CKD_ZOGOPoleTime CKD_ZOGOPosition
hud/gadgets: CKD_ZOGOPreviousRiderFlag CKD_ZOGORecordLapTime CKD_ZOGORemainingTime CKD_ZOGOSemaphore
hud/gadgets: CKD_ZOGOSplitTime CKD_ZOGOTime CKD_ZOGOTimeCountDown CKD_ZOGOTireEfficiency
hud/gadgets: CKD_ZOGOTrackMap SKD_ZOGOTrackMapData CKD_TrackMapWriter
hud/gadgets: CKD_ZOGO_AcrobBox CKD_ZOGO_Autodrive CKD_ZOGO_BlackFade CKD_ZOGO_DamageStatus
hud/gadgets: CKD_ZOGO_FlagMng CKD_ZOGO_Gear CKD_ZOGO_GenericChallengeObject CKD_ZOGO_InvalidLap
hud/gadgets: CKD_ZOGO_MainMessage CKD_ZOGO_SignMng CKD_ZOGO_SpeedDisplay CKD_ZOGO_WrongWay
hud/overprints: CKD_Layout CKD_Layout_EnableDrawThreadsync CKD_RaceOverprint CKD_ChallengeOverprint
hud/overprints: CKD_OverprintAction CKD_ZOChangeScene HudChallengeData HudOptions
hud/overprints: CKD_ZVGOQualifications CKD_ZVGOQuickRace CKD_ZVGOSuperpole CKD_ZVGOVsClock
hud/overprints: CKD_ZVGO_Challenge_AccBrake CKD_ZVGO_Challenge_Acrob CKD_ZVGO_Challenge_Time
hud/overprints: CKD_ZVGOGaugeDynamicRPM CVOS_ZVGOAttract
hud/pages: CKD_RaceView CreateRaceView CKD_RacePageContext CKD_RacePageRaceLink
hud/pages: IKD_RacePageFiles IKD_RacePageInput IKD_RacePageRace
hud/pages: CKD_GameMain CKD_PrestartingGrid CKD_ZVGOStartingGrid CKD_ZVGOStartingGridItem
hud/pages: CVOS_ZVGOStopStart CKD_ZVGOChangeScene CKD_ZVOrbit CRXAfterRaceCamera
hud/pages: CVOS_ZVAttract CVOS_ZVEndRace CKD_ZVEndRaceChallenge CVOS_ZVGOSResults
hud/pages: CVOS_ZVInGameRaceResults CVOS_ZVInGameResultsQual CVOS_ZVInGameResultsSPole
hud/pages: CVOS_ZVHighlights CVOS_ZHighlightBox CVOS_ZVReplay
hud/telemetry: CKD_TelemetryExport CKD_TelemetryLap CKD_ZOTelemetryAccelBrakeGraph
hud/telemetry: CKD_ZOTelemetryGraph CKD_ZOTelemetryScreen CKD_ZOTelemetrySpeedGraph CVOS_ZVTelemetryData

shell/app: AppBehaviour CQRB09App CGameToolInterface PluginEntry ModuleRegistrations ShellEngine
shell/app: CKD_FrameCountdown CKD_FrameStepClock CKD_AudioClock CKD_WindowAppBridge CKD_InstanceLock
shell/app: CKD_SystemCursor CReboot CSkipFrame FatalError GameArchives QaMarker ShellReport
shell/app: IKD_GameApp IKD_LauncherSettings LauncherAccount CKD_MenuScript
shell/input: CKD_EngineInputActions CKD_InputDeviceSwitcher GameActions IKD_InputActions
shell/input: CKD_RacePageEngineInput
shell/flow: CGDController CGDControllerStates CKD_GDController CKD_GDControllerStates CQRB09Flow
shell/flow: CGDControllerBoxGroups CGDControllerMenuGroups CGDControllerModeGroups
shell/flow: CGDControllerOnlineGroups CGDControllerRaceGroups FlowGroupTable
shell/flow: GameFlowConditions GameFlowFlags CVOS_GameModel LeaveBoxDispatcher
shell/flow: OnlineFlowConditions OnlineFlowStates OnlineErrorStates
shell/flow: CKD_AppTransitionBehaviour CKD_ZFSMTransitionBehaviour IKD_ZTransitionBehaviour
shell/flow: CKD_PlyxPreloader CKD_PreloadedResourceInfoArray
shell/dialogs: CZDialog CZDialogKinds CVOS_ZVDialog CKD_ZVDialogPage IKD_ZDialogMovie
shell/saves: CGDControllerSaveGroups CGDControllerStorageStates CVOSSettings
shell/background: CKD_Background3D CKD_BackgroundFMV CKD_BackgroundMng CKD_BackgroundPage
shell/background: CKD_BackgroundPicture CKD_BackgroundVideoLink CKD_Menu2DLink IDrawable2D
shell/adapters: ShellNeighbours ShellStandIns CKD_PageNeighbours
shell/adapters: CKD_BoxMenuLink CKD_DatabaseAdapter IKD_GameDatabase CKD_FrontServicesLink
shell/adapters: CKD_OptionsServicesLink CKD_MenuPlayerLink IKD_MenuPlayer CKD_MenuScreensLink
shell/adapters: IKD_MenuScreens IKD_Menu2D CKD_OLBaseViewHelper
shell/adapters: CKD_OnlineManagerAdapter IKD_OnlineManager OnlineManagerLink OnlinePlayStart
shell/adapters: IKD_OnlineServices CKD_OnlineRaceLink CKD_OnlineSessionAdapter IKD_OnlineSession
shell/adapters: CKD_RacePagesLink CKD_RaceSceneAdapter IKD_RaceScene CKD_RaceSessionAdapter
shell/adapters: IKD_RaceSession CKD_RaceSoundBridge CKD_RaceWorldLink CKD_RamDriveAdapter IKD_RamDrive
shell/adapters: CKD_SoundLibraryAdapter IKD_SoundLibrary CKD_VideoSystemLink IKD_VideoPlayer
shell/jobs: CKD_MultithreadManager ThreadSyncCallback ThreadSyncFactory
shell/jobs: CThreadGhost CFMVResourceHelper

database/master: CDB_QRBDatabase CDB_BasicManager DBArray DBReaders DBRegistry DBTypes SDB_Key
database/master: CDB_TextEntry CDB_GameConfig CDB_LoadingSet CurrentTrack CDB_Date CDB_Weekday
database/roster: CDB_Track CDB_TrackMng SDB_RecordsMng SKD_TrackRecord
database/roster: CDB_Pilot CDB_PilotMng SDB_PilotAI CDB_DifficultyLevel CDB_Team CDB_TeamMng
database/roster: CDB_Vehicle CDB_VehicleMng CDB_VehicleSettings CDB_VehicleSettingsMng
database/roster: CDB_Ghost CDB_GhostStaffList
database/racekinds: CDB_GenericRace CDB_RaceMng CDB_QuickRace CDB_TimeAttack CDB_AttractMode
database/racekinds: SKD_RaceParameters SKD_RaceTimeRecord SKD_VehicleEntry IKD_RaceSide
database/racekinds: CDB_Ranking CDB_RankingItem DBRandom
database/weekend: CDB_WeekEndMng CDB_WeekEndSession IDB_TimedSession CDB_FreePractice
database/weekend: CDB_Qualifying CDB_Superpole CDB_WarmUp CDB_Race CDB_TechnicalMeetingTree
database/weekend: CDB_Championship CDB_ChampionshipEvent CDB_EventHistory
database/weekend: CDB_RaceAdvice CDB_RaceAdviceCategoryList CDB_RaceAdviceMng
database/challenges: CDB_Challenge CDB_ChallengeCategory CDB_ChallengeMng CDB_ChallengeRace
database/telemetry: CDB_TelemetryMng CVOS_GhostManager CVOS_ReplayInfo
database/unlocks: CDB_LockableItem CDB_GameCondition CDB_Award CDB_AwardItems CDB_AwardMng CDB_Deck
database/unlocks: CDB_MediaItem CDB_ShopCups CDB_ShopSection CDB_VirtualShop
database/unlocks: CDB_Cheat CDB_CheatActionMng CDB_CheatList IDB_CheatInput
database/unlocks: DB_Achievement DB_AchievementMng DB_ComposedAchievement DB_SimpleAchievement
database/unlocks: DB_SpecialAchievement SDB_RaceSummary
database/options: CDB_Options CKD_OptionsRealism CKD_VideoOptions
database/online: CDB_OLChampionship CDB_OLPlayer CDB_OLQuickRace CDB_OLRankingItem CDB_ELOMng
database/online: CKD_OLMatchOptions

racerender/worlds: CGameWorld CMenuWorld CRaceGridWorld RaceGridHooks RaceSceneHooks
racerender/worlds: RaceRenderClassIds RaceRenderRegistration SKD_BoxSceneSettings RaceSharedOps
racerender/worlds: RaceAidDrawing CKD_DrawableLine CKD_DrawableSpline
racerender/jobs: CRaceJob CreateThreadSync CThreadCamera CThreadWorldData CThreadWorldHelper
racerender/jobs: CVBSync CGC_SyncThread CCockpitSyncThread CDoubleBufferedParticleSystem
racerender/bikes: CKD_GraphicsManager CKD_GraphicsComponent GraphicsComponentFrame
racerender/bikes: GraphicsComponentRider GraphicsComponentSuspension CKD_RaceBikeHooks
racerender/bikes: CKD_BikeDamagePictures CKD_MaterialSet SKD_DetailBudgets SKD_DrawOrderList
racerender/bikes: BikeCollisionShape
racerender/cockpit: CKD_3DCockpit CKD_3DNeedle CKD_Digital3DDisplay CKD_Digital3DNumber
racerender/cockpit: CKD_RPM_DigitalBar CockpitInstrumentOps SKD_CockpitInputs SKD_InstrumentReadings
racerender/effects: CKD_BikeEffects CKD_CarEffectTable CarEffectIniText CarEffectPictures
racerender/effects: CarEffectRules SKD_ParticleSystemFile SKD_ParticleTypeFile RaceParticleMaintenance
racerender/effects: ORV_ExhaustParticleAffector ORV_LocalParticleAffector ORV_SmokeAffector
racerender/effects: ORV_SparksParticleAffector ORV_WaterParticleAffector
racerender/marks: CKD_BikeMarks CKD_MarkDrawable ORV_MarkRing ORV_SkidManager ORV_StampManager
racerender/marks: SKD_MarkQuad CKD_TyreTintRecord CKD_LinearInterpolator RaceGroundContacts

vehicles/vehicle: CKD_Vehicle CKD_VehicleManager CKD_GenericManager IKD_VehicleRace IKD_VehicleGraphics
vehicles/vehicle: VehicleGhosts VehicleGraphicsHull VehicleHighlights VehicleSimulation
vehicles/vehicle: CKD_PlayComponent PlayComponentFeedback PlayComponentLaps PlayComponentSound
vehicles/vehicle: SKD_RaceStats IKD_PadMotors CRumbleManager OwnLodMaterials
vehicles/physics: CKD_PhysicsComponent PhysicsComponentCrash PhysicsComponentHull
vehicles/physics: PhysicsComponentParams IKD_PhysicsRace IKD_RaceVehicle SKD_PhysicsEntry
vehicles/physics: CKD_ObstacleManager ObstacleContacts ObstacleHull ObstacleTerrains CollisionManager
vehicles/ai: CKD_AIManager CKD_AIPilot AIPilotDriving AIPilotPractice AIPilotStates AIPilotTraffic
vehicles/ai: SKD_AIParams IKD_TrackFollower IKD_TrackGuide
vehicles/ai: CKD_CurveFollower CKD_SampledSpline SampledSplinePackageWriter SKD_SpeedTable
vehicles/ai: CKD_HermiteCurveGraph
vehicles/mobobj: CKD_MobObj CKD_MobObjCone CKD_MobObjDist CKD_MobObjMngr MobObjHits SKD_MobObjDummy
vehicles/rider: CKD_RiderComponent RiderFall RiderLimbs RiderLivery RiderPose RiderRequests
vehicles/rider: RiderLimbMask RiderXml RiderSample RiderCharacter CKD_RiderTrackGround
vehicles/rider: IKD_RiderGround IKD_RiderHost IKD_RiderResources
vehicles/rider: CKD_AnimationSet CKD_SkelAnimPlayer CKD_SkelAnimation SKD_RiderAnimParams Character3D
vehicles/replay: CKD_Backup CKD_Replay CKD_VehicleReplay CKD_HighlightList
EOF
)

# ---- parse the table -------------------------------------------------------
declare -A dest      # "area/stem" -> sub
declare -A subs      # "area/sub" -> 1
while IFS= read -r line; do
  [ -z "$line" ] && continue
  key=${line%%:*}
  area=${key%%/*}
  sub=${key#*/}
  subs[$key]=1
  for stem in ${line#*:}; do
    if [ -n "${dest[$area/$stem]:-}" ]; then
      echo "move_folders: table names $area/$stem twice" >&2
      exit 2
    fi
    dest[$area/$stem]=$sub
  done
done <<<"$table"

# ---- refuse to run twice, or on a tree in the middle of a merge -------------
for key in "${!subs[@]}"; do
  if [ -e "gamelib/$key" ]; then
    echo "move_folders: gamelib/$key already exists; the split has been done here, refusing to run again." >&2
    exit 1
  fi
done
if [ -n "$(git diff --name-only --diff-filter=U)" ]; then
  echo "move_folders: the tree has unmerged files; finish the merge first." >&2
  exit 1
fi

# ---- moves -------------------------------------------------------------------
# One `git mv` per sub-folder (many sources into one folder).
declare -A moved     # "gamelib/area/stem.ext" -> "gamelib/area/sub/stem.ext"
declare -A batch     # "area/sub" -> newline-separated sources
missing=()
for key in $(printf '%s\n' "${!dest[@]}" | sort); do
  area=${key%%/*}
  stem=${key#*/}
  sub=${dest[$key]}
  found=0
  for ext in h cpp c; do
    from="gamelib/$area/$stem.$ext"
    [ -f "$from" ] || continue
    moved[$from]="gamelib/$area/$sub/$stem.$ext"
    batch[$area/$sub]+="$from"$'\n'
    found=1
  done
  [ $found = 1 ] || missing+=("gamelib/$area/$stem")
done
# Every source must be known to git before anything moves, so that a
# refusal leaves the tree as it was.
declare -A tracked
while IFS= read -r f; do tracked[$f]=1; done < <(git ls-files -- gamelib/hud gamelib/shell gamelib/database \
  gamelib/racerender gamelib/vehicles)
untracked=()
for from in "${!moved[@]}"; do
  [ -n "${tracked[$from]:-}" ] || untracked+=("$from")
done
if [ ${#untracked[@]} -gt 0 ]; then
  echo "move_folders: these files are not tracked by git; add or remove them first (nothing was moved):" >&2
  printf '  %s\n' "${untracked[@]}" >&2
  exit 1
fi
for key in $(printf '%s\n' "${!batch[@]}" | sort); do
  mkdir -p "gamelib/$key"
  mapfile -t sources < <(printf '%s' "${batch[$key]}")
  git mv -- "${sources[@]}" "gamelib/$key/"
done

# ---- rewrite paths tree-wide -------------------------------------------------
map=$(mktemp)
list=$(mktemp)
trap 'rm -f "$map" "$list"' EXIT
for from in "${!moved[@]}"; do
  printf '%s\t%s\n' "$from" "${moved[$from]}"
done >"$map"

pattern='gamelib/(hud|shell|database|racerender|vehicles)/[A-Za-z0-9_]+\.(h|cpp|c)([^A-Za-z0-9_]|$)'
mapfile -t candidates < <(
  find . \( -path ./build -o -path ./.git \) -prune -o -type f \
    \( -name '*.h' -o -name '*.cpp' -o -name '*.c' -o -name '*.cmake' \
       -o -name CMakeLists.txt -o -name '*.sh' -o -name '*.md' \) -print0 |
  xargs -0 -r grep -l -E "$pattern" || true)

# One perl pass over the candidates: only path strings naming a moved file
# change, and a file whose content comes out identical is not written (its
# time stamp stays). A changed file is written beside itself, then renamed.
printf '%s\0' "${candidates[@]}" | MAP="$map" perl -0 -ne '
    BEGIN {
      local $/ = "\n";
      open(my $m, "<", $ENV{MAP}) or die "map: $!";
      while (my $l = <$m>) { $l =~ s/\n\z//; my ($k, $v) = split /\t/, $l; $main::to{$k} = $v; }
      close $m;
    }
    chomp(my $f = $_);
    next if $f eq "";
    open(my $in, "<", $f) or die "$f: $!";
    my $text = do { local $/; <$in> };
    close $in;
    my $new = $text;
    $new =~ s{(?<![A-Za-z0-9_.\-])(gamelib/(?:hud|shell|database|racerender|vehicles)/[A-Za-z0-9_]+\.(?:cpp|h|c))(?![A-Za-z0-9_])}
             {exists $main::to{$1} ? $main::to{$1} : $1}ge;
    next if $new eq $text;
    my $mode = (stat $f)[2] & 07777;
    open(my $out, ">", "$f.move_folders") or die "$f.move_folders: $!";
    print $out $new or die "$f: $!";
    close $out or die "$f: $!";
    chmod $mode, "$f.move_folders";
    rename("$f.move_folders", $f) or die "$f: $!";
    (my $shown = $f) =~ s{^\./}{};
    print "$shown\n";' >"$list"
mapfile -t rewritten <"$list"

# ---- report ------------------------------------------------------------------
echo "move_folders: moved ${#moved[@]} files into $(printf '%s\n' "${!subs[@]}" | wc -l) sub-folders:"
for key in $(printf '%s\n' "${!subs[@]}" | sort); do
  n=$(find "gamelib/$key" -maxdepth 1 -type f 2>/dev/null | wc -l)
  printf '  gamelib/%-22s %3d files\n' "$key/" "$n"
done
echo "move_folders: rewrote paths in ${#rewritten[@]} files."
if [ ${#rewritten[@]} -gt 0 ]; then
  printf '  %s\n' "${rewritten[@]:0:20}"
fi
if [ ${#rewritten[@]} -gt 20 ]; then
  echo "  ... and $(( ${#rewritten[@]} - 20 )) more"
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "move_folders: named in the table but not in this tree (skipped):"
  printf '  %s\n' "${missing[@]}"
fi
left=$(find gamelib/hud gamelib/shell gamelib/database gamelib/racerender gamelib/vehicles \
         -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort)
if [ -n "$left" ]; then
  echo "move_folders: left where they were (not in the table):"
  printf '%s\n' "$left" | sed 's/^/  /'
fi
stale=$(find . \( -path ./build -o -path ./.git \) -prune -o -type f \
          \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 |
        xargs -0 -r grep -n -E '#include[[:space:]]*"gamelib/(hud|shell|database|racerender|vehicles)/[A-Za-z0-9_]+\.h"' |
        while IFS=: read -r file lineno rest; do
          [[ $rest =~ \"(gamelib[^\"]+)\" ]] || continue
          [ -f "${BASH_REMATCH[1]}" ] || echo "${file#./}:$lineno: ${BASH_REMATCH[1]}"
        done || true)
if [ -n "$stale" ]; then
  echo "move_folders: includes naming a flat path that no longer exists:"
  printf '%s\n' "$stale" | sed 's/^/  /'
fi
echo "move_folders: done. Review with 'git status', then build and commit."
