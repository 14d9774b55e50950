// CVOS_ZOBitmap: one picture chosen at run time from a list (faces, bikes,
// tracks, flags, cards) shown in a movie shape with a picture fill. The
// screen gives a list of items naming pictures of the movie's graphic
// libraries and selects one by number; the selection reaches the render
// side through the two-copy buffer, and the draw object puts the picture
// into the shape just before the shape draws. Every item and buffer copy
// holding a picture holds its own reference, given back on unbinding.
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZCallbackInterface.h"
#include "libs/plyxplayer/ZMTDataTemplate.h"

class CKD_ZTextureDependencyList;
struct SKD_ZGfxSprite;

class CVOS_ZOBitmap : public CKD_ZMovieInterface {
 public:
  class CKD_ZOBitmapData {
   public:
    CKD_ZOBitmapData() = default;
    ~CKD_ZOBitmapData() { Release(); }
    CKD_ZOBitmapData(const CKD_ZOBitmapData&) = delete;
    CKD_ZOBitmapData& operator=(const CKD_ZOBitmapData&) = delete;

    // The picture by name (null: none); a new name gives the old picture back.
    void SetTextureName(const char* name);
    // A reference of its own from library (nothing without one, or when held).
    void Take(CKD_ZTextureDependencyList* library);
    void Release();
    // Becomes a copy of other, with a reference of its own.
    void Assign(const CKD_ZOBitmapData& other);

    uint32_t id = 0;
    SKD_ZGfxSprite* sprite = nullptr;
    CKD_ZTextureDependencyList* library = nullptr;
  };

  class CKD_ZOBitmapBuffers : public TKD_ZMTDataTemplate<CKD_ZOBitmapData> {};

  class CKD_ZOBitmapDraw : public CKD_ZDrawInterface {
   public:
    explicit CKD_ZOBitmapDraw(CKD_ZOBitmapBuffers* buffers) : m_poBuffers(buffers) {}
    bool PreDraw(float dt) override;
    void PostDraw(float /*dt*/) override {}

   private:
    CKD_ZOBitmapBuffers* m_poBuffers;
  };

  CVOS_ZOBitmap() : m_oDraw(&m_oBuffers) {}
  explicit CVOS_ZOBitmap(const char* name) : CKD_ZMovieInterface(name), m_oDraw(&m_oBuffers) {}
  ~CVOS_ZOBitmap() override;

  IKD_ZInterfaceD* GetDrawInterface() override { return &m_oDraw; }
  void OnBind() override;
  void OnUnbind() override;

  // The screen's items (they outlive the widget's use of them).
  void SetMaxItemNr(CKD_ZOBitmapData* items, uint32_t count);
  void ShowItem(uint32_t n);
  uint32_t GetCurrentItem() const { return m_uCurrent; }
  uint32_t GetItemCount() const { return m_uCount; }
  // The library pictures come from: the bound movie's; tools and tests may
  // give one before binding.
  void SetLibrary(CKD_ZTextureDependencyList* library) { m_poLibrary = library; }
  CKD_ZOBitmapBuffers& Buffers() { return m_oBuffers; }

 private:
  void TakeAll();
  void Publish();

  CKD_ZOBitmapBuffers m_oBuffers;
  CKD_ZOBitmapDraw m_oDraw;
  uint32_t m_uCurrent = 0;
  uint32_t m_uCount = 0;
  CKD_ZOBitmapData* m_pItems = nullptr;
  CKD_ZTextureDependencyList* m_poLibrary = nullptr;
};
