// CKD_ZVPadMessage: the view of a pad message movie, the small notice the
// menu input lays over every page (a pad was disconnected, ...). It binds
// the message text to the one text field the pad dialog names, takes no
// input, has no exit animation and is drawn only while both pad-message
// switches are on. Per-pad texts live in columns 0 to 3 of one key.
#pragma once

#include <cstdint>
#include <string>

#include "libs/plyxplayer/ZPadMessageMng.h"
#include "libs/plyxplayer/ZTextEntry.h"
#include "libs/plyxplayer/ZView.h"

class CKD_ZVPadMessage : public CKD_ZView {
 public:
  explicit CKD_ZVPadMessage(CKD_ZFlashFile* movie);

  // The view factory the menu input opens message movies with.
  static CKD_ZView* Make(CKD_ZFlashFile* movie, const char* name);

  // The movie gives its view back here: the view goes with it.
  void Release() override;
  bool InitWindow(int initParameter) override;
  bool PreFrame(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;

  void SetTextField(const char* name) { m_oTextField = name ? name : ""; }
  // The message's key, column 0, no pad.
  void SetMessage(const CKD_ZPadMessageMng::SMessage& message);
  // The message's key in the pad's column.
  void SetPadMessage(const CKD_ZPadMessageMng::SMessage& message, int pad);

  const CKD_ZTextEntry& GetText() const { return m_oText; }
  int GetPad() const { return m_iPad; }

 private:
  void Show(uint32_t key, int column, int pad);

  std::string m_oTextField;
  CKD_ZTextEntry m_oText;
  int16_t m_iPad = -1;
};
