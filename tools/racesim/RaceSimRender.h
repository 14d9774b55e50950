// The racesim render option: a headless engine (OpenGL through llvmpipe
// without a GPU) with the game's render targets, the race world the race
// makes from its track's scene description, and the frame at a given time
// written as PNG through the race's camera.
#pragma once

#include <string>

class CAbsRace;

class RaceSimRender {
 public:
  ~RaceSimRender() { Stop(); }
  // The engine, its targets and the module's classes; false with a message.
  bool Start(unsigned width, unsigned height);
  // The race makes, loads and sets up its world; then the race has loaded,
  // as the game flow would say.
  bool Attach(CAbsRace& race);
  // The starting grid's scene in the race world, started as the game
  // flow's grid state would; it plays through the frames and stops with
  // the race's world. False when it does not load.
  bool StartGrid();
  // One application frame after the race's update: the world's update, the
  // jobs, the synchronisation point and, when draw is set, the render.
  void Frame(bool draw);
  bool WritePng(const std::string& path);
  // What ground marks the race world holds: quads of the skid mark and of
  // each furrow, stamps, and whether each has its textured look.
  void PrintMarks() const;
  // Where each bike stands in the frame written last: its livery's name,
  // the pixels of its body, of the ground under it, of its sun shadow and
  // of its wheels' contact patches, its level of detail, fade and pose, and
  // how far it has moved since the first frame.
  void PrintBikes() const;
  // The human's cockpit in the frame written last: whether it is shown
  // and how many of its models drew ("cockpit: hidden, 0 of 95 models
  // drawn"); nothing without a cockpit.
  void PrintCockpit() const;
  // Which after-effect sections drew the frame (the race cameras' settings
  // switch them): "after effects: fog on, depth of field off, ...".
  void PrintAfterEffects() const;
  // The race's world goes (before the race does).
  void DetachRace();
  // The resource helper's leftovers go through the engine's queue, then
  // the engine.
  void Stop();
  const std::string& GetError() const { return m_sError; }

 private:
  bool Fail(const char* why);
  struct State;
  State* m_pState = nullptr;
  CAbsRace* m_pRace = nullptr;
  bool m_bGrid = false;
  std::string m_sError;
};
