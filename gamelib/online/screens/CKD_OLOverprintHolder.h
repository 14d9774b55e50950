// CKD_OLOverprintHolder: keeps the online overlay page loaded from login
// to logout. The page's movie is locked in the menu player so that pages
// unloaded around it leave it, and its view is made here, not by the view
// factory.
#pragma once

class CKD_ZPlayer;
class OLOverprint;

namespace ONLINE {
class OnlineManagerBase;
}

class CKD_OLOverprintHolder {
 public:
  CKD_OLOverprintHolder() = default;
  ~CKD_OLOverprintHolder() { Unload(); }
  CKD_OLOverprintHolder(const CKD_OLOverprintHolder&) = delete;
  CKD_OLOverprintHolder& operator=(const CKD_OLOverprintHolder&) = delete;

  // False when there is no player or the movie does not load; a page
  // already held stays.
  bool Load(CKD_ZPlayer* player, const char* movieName, ONLINE::OnlineManagerBase* manager);
  void Unload();
  OLOverprint* GetOverprint() const { return m_poOverprint; }
  int GetMovieId() const { return m_iMovieId; }

 private:
  CKD_ZPlayer* m_poPlayer = nullptr;
  OLOverprint* m_poOverprint = nullptr;
  int m_iMovieId = 0;
};
