// ZTK_LabelSwitch: a value chooser over a list model, shown as one label
// between a left and a right arrow; left and right step through the
// model's rows. It tells its listeners every new value (kind 0, the value
// as data) and follows its model's change notification. Unless always
// active it reacts only while its own clip holds the focus; arrow presses
// never reach the game flow.
#pragma once

#include "gamelib/menus/toolkit/ZTK_AbstractObjectSet.h"
#include "gamelib/menus/toolkit/ZTK_DefaultListModel.h"
#include "libs/genericlib/IObject.h"
#include "libs/plyxplayer/ZPlugin.h"

class ZTK_LabelSwitch : public CKD_ZPlugin, public IObject {
 public:
  ZTK_LabelSwitch();
  ZTK_LabelSwitch(const char* label, const char* rightArrow, const char* leftArrow);
  ~ZTK_LabelSwitch() override;

  void Update(float dt) override { m_fSinceChange += dt; }
  bool ViewRegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  // A click on an arrow is left or right on the switch's clip.
  bool OnPointerPress(const CKD_ZPlacedObj* object, SKD_ZPointerAction* action) override;
  int OnTransition(SKD_ZTransition* transition) override;
  void OnEvent(IObject* sender, int32_t kind, int32_t data) override;

  virtual void SetObjectSet(ZTK_AbstractObjectSet* set, const char* rightArrow, const char* leftArrow);
  virtual void SetNames(const char* label, const char* rightArrow, const char* leftArrow);
  virtual void SetValue(int value, bool markChanged);
  virtual void FillLabel();
  virtual void UpdateArrows();
  virtual void StepNext();
  virtual void StepPrev();

  void SetModel(ZTK_ListModel* model);
  ZTK_ListModel* GetModel() const { return m_poModel; }
  int GetValue() const { return m_iValue; }
  bool IsChanged() const { return m_bChanged; }
  void ClearChanged() { m_bChanged = false; }
  float GetTimeSinceChange() const { return m_fSinceChange; }
  void SetAlwaysActive(bool always) { m_bAlwaysActive = always; }
  CKD_ZMovieInterface& LeftArrow() { return m_oLeft; }
  CKD_ZMovieInterface& RightArrow() { return m_oRight; }
  ZTK_AbstractObjectSet& ObjectSet() { return *m_poSet; }

 private:
  void Stepped();
  static bool PressArrow(CKD_ZMovieInterface& arrow);

  bool m_bAlwaysActive = false;
  CKD_ZMovieInterface m_oLeft, m_oRight;
  ZTK_ListModel* m_poModel = nullptr;
  int m_iValue = 0;
  bool m_bChanged = false;
  float m_fSinceChange = 0.0f;
  ZTK_DefaultListModel m_oDefaultModel{0, 100, 1};
  ZTK_TemplatedObjectSet<1, 0, 0> m_oOwnSet{CKD_ZPlugin::kUnusedName};
  ZTK_AbstractObjectSet* m_poSet = &m_oOwnSet;
};
