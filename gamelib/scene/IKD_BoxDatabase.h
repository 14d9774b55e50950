// IKD_BoxDatabase: the records the front-end scenes read: the rider list,
// the race selection's rider, a team's riders in table order, the first
// track and the shop's cups. CKD_BoxDatabase answers from the game's
// database; tests give their own records.
#pragma once

#include <cstdint>
#include <vector>

class CDB_Pilot;
class CDB_Team;
class CDB_Track;

class IKD_BoxDatabase {
 public:
  struct SCup {
    const char* model = nullptr;  // the cup's object in the paddock show
    bool locked = true;
  };
  virtual ~IKD_BoxDatabase() = default;
  virtual uint32_t GetRiderCount() const = 0;
  // Null beyond the list.
  virtual CDB_Pilot* GetRider(uint32_t index) const = 0;
  virtual CDB_Pilot* GetSelectedRider() const = 0;
  virtual void GetTeamRiders(const CDB_Team* team, std::vector<CDB_Pilot*>& riders) const = 0;
  virtual CDB_Track* GetFirstTrack() const = 0;
  virtual void GetCups(std::vector<SCup>& cups) const = 0;
  // The render values every scene load copies into the world.
  virtual void GetRenderValues(uint32_t values[3]) const {
    values[0] = values[1] = values[2] = 0;
  }
};

class CKD_BoxDatabase : public IKD_BoxDatabase {
 public:
  uint32_t GetRiderCount() const override;
  CDB_Pilot* GetRider(uint32_t index) const override;
  CDB_Pilot* GetSelectedRider() const override;
  void GetTeamRiders(const CDB_Team* team, std::vector<CDB_Pilot*>& riders) const override;
  CDB_Track* GetFirstTrack() const override;
  void GetCups(std::vector<SCup>& cups) const override;
};
