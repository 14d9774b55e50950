// CKD_ZAction and its kinds: the small action language of menu movies.
// DoAction records and buttons' action lists are read into action objects
// (from the player's action pool); a movie queues them and runs them after
// the records of its frame. Game code drives movies with the same objects
// (CKD_ZObjectFactory::NewGoToLabelAction and its siblings). A tiny value
// stack serves "_root", member lookups and the one method call the player
// knows, "gotoAndPlay".
#pragma once

#include <cstdint>

class CKD_ZFlashFile;
class CKD_ZObjectFactory;
struct SKD_ZSpriteState;

// One value of the movie's value stack.
struct SKD_ZValue {
  enum eType : int32_t {
    kString = 0, kFloat = 1, kNull = 2, kUndefined = 3, kRegister = 4, kBoolean = 5, kDouble = 6,
    kInteger = 7, kConstant8 = 8, kConstant16 = 9, kDisplayObject = 10,
  };
  union {
    const char* text;  // points into the movie's file buffer
    float f;
    double d;
    int32_t i;
    uint32_t u;
    void* object;  // a CKD_ZPlacedObj, or the display list when isRoot
  };
  int32_t type = kUndefined;
  int32_t isRoot = 0;  // display objects: 1 for the movie's display list

  SKD_ZValue() : d(0) {}
};

class CKD_ZAction {
 public:
  enum eKind : uint8_t {
    kEnd = 0x00, kNextFrame = 0x04, kPrevFrame = 0x05, kPlay = 0x06, kStop = 0x07, kStopSounds = 0x09,
    kPop = 0x17, kGetVariable = 0x1C, kGetMember = 0x4E, kCallMethod = 0x52, kGoToFrame = 0x81,
    kGetURL = 0x83, kGoToLabel = 0x8C, kPush = 0x96, kReference = 0xFF,
  };

  explicit CKD_ZAction(eKind kind) : m_eKind(kind) {}
  virtual ~CKD_ZAction() {}
  CKD_ZAction(const CKD_ZAction&) = delete;
  CKD_ZAction& operator=(const CKD_ZAction&) = delete;
  // Runs on the update side during the movie's frame; false when the
  // action could not do its work (too few values, unknown method, ...).
  virtual bool DoAction(CKD_ZFlashFile* movie) = 0;

  eKind GetKind() const { return m_eKind; }
  CKD_ZAction* GetNext() const { return m_poNext; }
  void SetNext(CKD_ZAction* next) { m_poNext = next; }
  SKD_ZSpriteState* GetTarget() const { return m_poTarget; }
  void SetTarget(SKD_ZSpriteState* target) { m_poTarget = target; }
  bool IsGoTo() const { return m_uGoTo != 0; }

  // Runs one frame of the target after a move: the timeline keeps the
  // stopped flag it had before the step.
  static void Step(CKD_ZFlashFile* movie, SKD_ZSpriteState* target);

 protected:
  CKD_ZAction* m_poNext = nullptr;
  SKD_ZSpriteState* m_poTarget = nullptr;
  uint8_t m_uGoTo = 0;
  eKind m_eKind;
};

class CKD_ZActionNextFrame : public CKD_ZAction {
 public:
  CKD_ZActionNextFrame() : CKD_ZAction(kNextFrame) { m_uGoTo = 1; }
  bool DoAction(CKD_ZFlashFile* movie) override;
};

class CKD_ZActionPrevFrame : public CKD_ZAction {
 public:
  CKD_ZActionPrevFrame() : CKD_ZAction(kPrevFrame) { m_uGoTo = 1; }
  bool DoAction(CKD_ZFlashFile* movie) override;
};

class CKD_ZActionPlay : public CKD_ZAction {
 public:
  CKD_ZActionPlay() : CKD_ZAction(kPlay) {}
  bool DoAction(CKD_ZFlashFile* movie) override;
};

class CKD_ZActionStop : public CKD_ZAction {
 public:
  CKD_ZActionStop() : CKD_ZAction(kStop) {}
  bool DoAction(CKD_ZFlashFile* movie) override;
};

class CKD_ZActionStopSounds : public CKD_ZAction {
 public:
  CKD_ZActionStopSounds() : CKD_ZAction(kStopSounds) {}
  bool DoAction(CKD_ZFlashFile* movie) override;
};

class CKD_ZActionPop : public CKD_ZAction {
 public:
  CKD_ZActionPop() : CKD_ZAction(kPop) {}
  bool DoAction(CKD_ZFlashFile* movie) override;
};

class CKD_ZActionGetVariable : public CKD_ZAction {
 public:
  CKD_ZActionGetVariable() : CKD_ZAction(kGetVariable) {}
  bool DoAction(CKD_ZFlashFile* movie) override;
};

class CKD_ZActionGetMember : public CKD_ZAction {
 public:
  CKD_ZActionGetMember() : CKD_ZAction(kGetMember) {}
  bool DoAction(CKD_ZFlashFile* movie) override;
};

class CKD_ZActionCallMethod : public CKD_ZAction {
 public:
  CKD_ZActionCallMethod() : CKD_ZAction(kCallMethod) {}
  bool DoAction(CKD_ZFlashFile* movie) override;
};

class CKD_ZActionGoToFrame : public CKD_ZAction {
 public:
  CKD_ZActionGoToFrame() : CKD_ZAction(kGoToFrame) { m_uGoTo = 1; }
  bool DoAction(CKD_ZFlashFile* movie) override;
  void SetFrame(uint16_t frame) { m_uFrame = frame; }
  uint16_t GetFrame() const { return m_uFrame; }

 private:
  uint16_t m_uFrame = 0;
};

class CKD_ZActionGoToLabel : public CKD_ZAction {
 public:
  CKD_ZActionGoToLabel() : CKD_ZAction(kGoToLabel) { m_uGoTo = 1; }
  ~CKD_ZActionGoToLabel() override;
  bool DoAction(CKD_ZFlashFile* movie) override;
  // Copies the label; false (reported) when it cannot.
  bool SetLabel(const char* label);
  const char* GetLabel() const { return m_pszLabel ? m_pszLabel : ""; }

 private:
  char* m_pszLabel = nullptr;
};

class CKD_ZActionGetURL : public CKD_ZAction {
 public:
  CKD_ZActionGetURL() : CKD_ZAction(kGetURL) {}
  ~CKD_ZActionGetURL() override;
  bool DoAction(CKD_ZFlashFile* movie) override;
  bool SetStrings(const char* url, const char* target);
  const char* GetURL() const { return m_pszURL ? m_pszURL : ""; }

 private:
  char* m_pszURL = nullptr;
  char* m_pszTarget = nullptr;
};

class CKD_ZActionPush : public CKD_ZAction {
 public:
  CKD_ZActionPush() : CKD_ZAction(kPush) {}
  bool DoAction(CKD_ZFlashFile* movie) override;
  void SetValue(const SKD_ZValue& value) { m_oValue = value; }
  const SKD_ZValue& GetValue() const { return m_oValue; }

 private:
  SKD_ZValue m_oValue;
};

// Runs its template for its own target (buttons fire their actions so).
class CKD_ZActionReference : public CKD_ZAction {
 public:
  CKD_ZActionReference() : CKD_ZAction(kReference) {}
  bool DoAction(CKD_ZFlashFile* movie) override;
  void SetTemplate(CKD_ZAction* action) { m_poTemplate = action; }

 private:
  CKD_ZAction* m_poTemplate = nullptr;
};

// Actions live in the player's action pool; a movie without a player (tools,
// tests) takes them from the engine allocator.
CKD_ZAction* NewZAction(CKD_ZObjectFactory* factory, uint8_t code);
void DeleteZAction(CKD_ZObjectFactory* factory, CKD_ZAction* action);
