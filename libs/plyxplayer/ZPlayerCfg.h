// CKD_ZPlayerCfg: the menu player's options, read once at start-up from
// "Data\ZOptions.xml" before the player runs. They set the mouse cursor's
// fade and standby times, the pad-disconnection pages (layouts, dialogs,
// messages) and the dialog models: the dialog movies the view factory
// turns into dialog pages, with the instance names of their texts and
// buttons, and the sizes and default texts of their text fields read from
// the movies themselves.
//
// The tables are process-wide; a failed read leaves the defaults and empty
// tables, so nothing half-read is ever used.
#pragma once

#include <cstddef>
#include <cstdint>

class CKD_AbsXmlDoc;
class CKD_AbsXmlElement;
class CKD_ZPadDialogMng;
class CKD_ZPadLayoutMng;
class CKD_ZPadMessageMng;

// One text field of a dialog movie, as the movie defines it.
struct SKD_ZDialogField {
  uint16_t character = 0;  // the placed character; 0 when the movie has none
  float width = 0.0f;
  float height = 0.0f;
  char defaultText[64] = {};  // the field's initial text (a dictionary key)
  char font[64] = {};         // the field's font; "" when it names none
};

// One "Model" of the "Dialog" section.
struct SKD_ZDialogModel {
  char name[201] = {};
  int32_t buttons = 0;
  char startLabel[256] = {};
  int32_t exitAnimation = 0;
  int32_t attrib = 0;
  char mainText[64] = {};
  char title[64] = {};
  char subTitle[64] = {};
  char buttonPrefix[64] = {};
  // From the movie.
  SKD_ZDialogField mainField, titleField, subTitleField;
  int32_t placedButtons = 0;
};

class CKD_ZPlayerCfg {
 public:
  static constexpr int kMaxDialogModels = 20;
  static constexpr float kDefaultFadeIn = 0.1f;
  static constexpr float kDefaultFadeOut = 0.3f;
  static constexpr float kDefaultStandby = 15.0f;

  static bool LoadOptions(const char* fileName);
  // The same over the options' binary image in memory (the game reads it
  // from its archives).
  static bool LoadOptionsImage(const void* data, size_t size);
  static bool LoadDialogData(CKD_AbsXmlElement* element);
  static bool LoadPadConnectionData(CKD_AbsXmlElement* element);
  static bool LoadPadDialogs(CKD_AbsXmlElement* element);
  // Fills every model's movie-derived fields from its dialog movie.
  static void ProcessDialogData();
  // The same for one model over a movie's bytes (false when they are not a
  // movie).
  static bool ProcessMWFDialogData(SKD_ZDialogModel* model, const uint8_t* data, uint32_t size);
  // Back to the defaults and empty tables.
  static void Reset();

  static int GetDialogCount();
  static const SKD_ZDialogModel* GetDialog(int index);
  // The model whose movie is this file (folders and extension aside,
  // without regard to case); -1 when none.
  static int FindDialog(const char* movieFile);

  static float GetFadeInTime();
  static float GetFadeOutTime();
  static float GetStandbyTime();

  static const CKD_ZPadLayoutMng* GetPadLayouts();
  static const CKD_ZPadDialogMng* GetPadDialogs();
  static const CKD_ZPadMessageMng* GetPadMessages();

 private:
  static bool LoadMouse(CKD_AbsXmlElement* element);
  static bool ReadOptions(CKD_AbsXmlDoc* doc);
};
