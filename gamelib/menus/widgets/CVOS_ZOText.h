// CVOS_ZOText: the smallest widget, a text of a menu movie. It waits for
// the movie's text field of its instance name and, once bound, that field
// shows the widget's own value (a dictionary key and column, or a literal
// string) instead of the movie's. The value, the text mode and whether to
// take the movie's text are kept before binding and applied at every bind,
// so a screen sets its texts up in its constructor.
#pragma once

#include "libs/plyxplayer/ZCallbackInterface.h"
#include "libs/plyxplayer/ZTextEntry.h"

// A text value with the way the bound field is to be set up.
class CVOS_ZOTextEntry : public CKD_ZTextEntry {
 public:
  static constexpr int kKeepMovieMode = 4;

  void SetTextMode(int mode, const char16_t* characters = nullptr) {
    m_iTextMode = mode;
    m_pModeCharacters = characters;
  }
  int GetTextMode() const { return m_iTextMode; }
  void SetTakeMovieText(bool take) { m_bTakeMovieText = take; }
  bool GetTakeMovieText() const { return m_bTakeMovieText; }

 protected:
  int m_iTextMode = kKeepMovieMode;
  const char16_t* m_pModeCharacters = nullptr;  // not owned
  bool m_bTakeMovieText = false;
};

class CVOS_ZOText : public CKD_ZMovieInterface, public CVOS_ZOTextEntry {
 public:
  CVOS_ZOText() = default;
  explicit CVOS_ZOText(const char* name) : CKD_ZMovieInterface(name) {}
  CVOS_ZOText(const char* name, const char* key, uint16_t column);
  ~CVOS_ZOText() override;

  bool Bind(CKD_ZPlacedObj* object) override;
  void Unbind() override;

  CKD_ZTextEntry& Value() { return *this; }

 private:
  void LetGo(CKD_ZPlacedObj* object);
};
