// IKD_BoxCameras: the box camera manager as the front-end scenes drive it.
// The cameras live in the race layer above the scene; the game puts its
// manager behind this interface and hands it to the box manager. Scene
// indices: 0 paddock show, 1 pit box, 2 podium.
#pragma once

#include <cstdint>

class IObject;
namespace ORV {
class CWorld;
}

class IKD_BoxCameras {
 public:
  virtual ~IKD_BoxCameras() = default;
  // The three cameras, their owner (it hears the walk events) and the
  // world whose engine camera they drive; names of the scenes' first
  // models ("Box", "Paddock_show", "Podium").
  virtual void Init(IObject* owner, ORV::CWorld* world, const char* box, const char* paddock,
                    const char* podium) = 0;
  virtual void SetScene(int32_t scene) = 0;
  virtual void Update(float dt) = 0;
  // The current animated camera takes the world's camera, or lets it go.
  virtual void Bind(ORV::CWorld* world) = 0;
  virtual void Unbind() = 0;
  // False without a current animated camera with an active node, or when
  // the camera refuses.
  virtual bool WalkTo(const char* node) = 0;
  virtual bool TeleportTo(const char* node) = 0;
  // The five world values the manager copies every frame, in its order.
  virtual void SetWorldValues(const uint32_t* /*values*/) {}
};
