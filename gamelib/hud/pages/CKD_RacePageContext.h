// CKD_RacePageContext: the module-wide facts of the race pages: the race
// they run over and the movies the game model names (both null between
// races; set by the shell when it makes the race), the player view the
// next layout movie is loaded for, the pause owner and the pad-message
// permission the menu player reads.
#pragma once

#include <cstdint>

class IKD_RacePageFiles;
class IKD_RacePageInput;
class IKD_RacePageRace;

struct SKD_RacePageContext {
  IKD_RacePageRace* race = nullptr;
  IKD_RacePageFiles* files = nullptr;
  // The players' game actions (null: the overprints poll nothing).
  IKD_RacePageInput* input = nullptr;
  // Set by the start page before each layout load, read by the layout.
  int32_t currentPlayerIndex = 0;
  // The player whose pause opened the pause menu; -2 the system, -1 none.
  int32_t pauseOwner = -1;
  // While clear the menu player keeps its pad-disconnected message back.
  bool padMessageAllowed = true;
  // The game mode of the race (database numbering).
  int32_t gameMode = 1;
  // The current track's map ("<name>.map" and its library).
  const char* trackMap = "no_map";
  // Seconds the end-of-race overlay waits (the game configuration's).
  float endRaceWait = 4.0f;
  // The applied settings' replay audio (music over replays and highlights).
  bool replayAudio = true;
};

class CKD_RacePageContext {
 public:
  static SKD_RacePageContext& Get();
  static IKD_RacePageRace* Race() { return Get().race; }
  static IKD_RacePageFiles* Files() { return Get().files; }
};

class CKD_ZFlashFile;
class IObject;

// A page's registration with the current race's notifications. The race
// may already have gone when a page closes (its link is destroyed with
// it): the registration is taken back only while that race is still the
// current one.
void KD_RacePageListen(IObject* page, IObject*& listened);
void KD_RacePageStopListening(IObject* page, IObject*& listened);

// Places a loaded layout movie for a player view: with room in the half
// screen, view 0 ends at the middle and view 1 starts there; otherwise
// the movie is centred.
void PlaceLayoutMovie(int32_t view, CKD_ZFlashFile* movie);
