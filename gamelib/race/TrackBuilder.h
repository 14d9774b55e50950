// TrackBuilder: turns a small readable circuit description into the files
// a race reads: the collision adjacency map, the spline package (a closed
// racing line and an open pit lane, samples a metre apart, with their
// links and the TV camera ids of the stretches), the TV camera file, the
// after-effect script, the guidance text (graph "AIGuidanceSpline" with "CheckPoint"), the
// starting-grid curve (nodes 0 and 1 on the start line, then the grid
// slots two abreast), the drawable world's text and the scene descriptions
// naming them. Each format is
// written by the writer beside its reader; trackbuild (tools/) fronts this.
//
// The description, one statement a line ('#' starts a comment):
//   name <file stem>            width <road metres>
//   kerb <metres>               verge <grass metres each side>
//   elevation <metres: the lap rises and falls once by that much>
//   straight <metres>           arc <degrees, + left> <radius>
//   sectors <distance 1> <distance 2>   (metres from the start line)
//   pit <from> <to> <side: -1 right, 1 left>  (metres; on the verge)
//   grid <slots, at least 27>   scene <.scn stem> ...
//   cone <distance> <offset>    box <distance> <offset>
//     (a mobile object: metres from the start line, metres left (+) or
//     right (-) of the centre line, within the verges; a left turn bends
//     towards +x)
//   tv <id> <from> <to> <side: -1 right, 1 left> <distance> <height>
//                               (a TV camera's stretch, in metres)
//   stand <from> <to> <side>    (a grandstand beyond the verge, in metres;
//                               its seats are the crowd's places)
//   trees <spots>               (places for trees round the lap)
//   sun <x> <y> <z>             (the way the sunlight travels, as the track's
//                               environment file gives it: the sunny
//                               script switches the sun's flare on there)
//   flyer <name> <distance> <offset> <height>
//                               (an animated object above the track, in
//                               metres: the bone <name> of a rig the track's
//                               world animates, where mobile sounds bind)
// Stands are part of the track's drawable world; their seats and the trees'
// places make a scenery world of their own, which the crowd fills at race
// time with the shared scenery models. The grid
// scene's world ("grid_<stem>") is always written: the umbrella girls'
// places beside the slots, the grid camera's views and its flight.
// The lap starts at the start line at the origin heading +z and must come
// back to it: the builder refuses a lap that does not close.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace trackbuild {

struct Output {
  std::string stem;
  std::vector<uint8_t> adjacency;  // <stem>.adj
  std::vector<uint8_t> package;    // <stem>.buf
  std::string guidance;            // <stem>.spl
  std::string grid;                // <stem>_grid.spl
  std::string mobileObjects;       // <stem>.mob; empty without objects
  std::string tvCameras;           // <stem>_tv.cam (XML), empty without tv stretches
  std::string afterEffects;        // <stem>_afx.afl (XML), the after-effect script
  // <stem>_world.txt: the track's drawable world (road, kerbs, grass and
  // gravel as the collision map lays them) in the scene builder's text, which
  // scenebuild turns into <stem>.bin/.res (the scene descriptions name it).
  std::string world;
  // grid_<stem>.txt: the starting grid's scene world in the scene
  // builder's text: "null_start_umb<i>@grid_<stem>" beside slot i, the
  // camera's views "camera<i>@grid_<stem>", its node and its flight.
  std::string gridScene;
  // <stem>_crowd.txt: the scenery's places: the stands' seats and the trees'
  // spots (the children of
  // "crowd_root" and "trees_root"). Without stands and trees
  // it holds the empty roots and the scene descriptions do not name it.
  std::string scenery;
  // (<scene>.scn, text) for each scene named.
  std::vector<std::pair<std::string, std::string>> scenes;
  float lapLength = 0.0f;
  int gridSlots = 0;
};

// The scenery models every track shares (data/Tracks/Scenery.txt, placed
// by Data\TrackScenery.xml): a track with stands has seats for every fan,
// one with trees a place for every tree.
constexpr int kSceneryFans = 96;
constexpr int kSceneryTrees = 16;

// False with "line N: ..." (or a whole-lap message) in error.
bool Build(const std::string& description, Output& out, std::string& error);

}  // namespace trackbuild
