/*
 * Ties a bike model to the nodes of its parts and serves them to the race and the rider. Init
 * resolves each part name to a node once and keeps its rest matrix; the part getters, the matrix
 * reset and the rider's node search then work from those tables. After DetachFromWorld, finish
 * poses are ignored until a queue is set again.
 */
#include "gamelib/racerender/CKD_GraphicsComponent.h"

#include "engine/scene/Object3d.h"
#include "gamelib/race/CKD_RiderSyncQueue.h"
#include "gamelib/scene/CModelNames.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "orv/Hash.h"

namespace {
IKD_BikeGraphics* MakeGraphicsComponent() { return new CKD_GraphicsComponent(); }
}  // namespace

void CKD_GraphicsComponent::InstallMaker() { CRaceResourceHelper::SetBikeGraphicsMaker(&MakeGraphicsComponent); }

CKD_GraphicsComponent::~CKD_GraphicsComponent() {
  DetachFromWorld();
  if (m_pModel) m_pModel->Release();
}

void CKD_GraphicsComponent::Init(uint64_t key, ORV::CObject3d* model, const ModelDefinition::CVehicleNames& names,
                                 int32_t) {
  m_uKey = key;
  // The new model is referenced before the old one is released, so passing the same model again
  // cannot drop its last reference.
  if (model) model->AddRef();
  if (m_pModel) m_pModel->Release();
  m_pModel = model;
  m_oModelName = names.GetModelQualifier();
  for (int32_t p = 0; p < kParts; ++p) {
    m_aPartNames[p] = names.GetEntry(p).GetQualifiedName();
    m_apParts[p] = (model && !m_aPartNames[p].IsEmpty())
                       ? CRaceResourceHelper::FindObject3dInTreeByHash(model, ORV::Hash64(m_aPartNames[p].c_str()))
                       : nullptr;
    // A part without a node keeps an identity matrix as filler; ResetPartMatrices skips it.
    m_amRest[p] = m_apParts[p] ? m_apParts[p]->GetLocalMatrix() : ORV::GMatrix(ORV::IdentityFlag);
  }
}

const char* CKD_GraphicsComponent::GetPartName(int32_t part) const {
  return part >= 0 && part < kParts ? m_aPartNames[part].c_str() : "";
}

ORV::CObject3d* CKD_GraphicsComponent::GetPart(int32_t part) const {
  return part >= 0 && part < kParts ? m_apParts[part] : nullptr;
}

void CKD_GraphicsComponent::ResetPartMatrices() {
  for (int32_t p = 0; p < kParts; ++p)
    if (m_apParts[p]) m_apParts[p]->SetLocalMatrix(m_amRest[p]);
}

// Clears the job lists without deleting the jobs; model, parts and rider stay.
void CKD_GraphicsComponent::DetachFromWorld() {
  for (auto& list : m_aJobs) list.clear();
  m_pSyncQueue = nullptr;
  m_pVehicle = nullptr;
}

void CKD_GraphicsComponent::ReadInputs(SKD_RiderInputs& out) {
  out = SKD_RiderInputs();
  if (m_pModel) out.m_mVehicle = m_pModel->GetWorldMatrix();
  // A bike faded to 0 counts as hidden even while its visible flag is set.
  out.m_bBikeVisible = m_bVisible && m_uFade > 0;
}

// Model 1 searches below the handle, 2 below the chassis, and other values the whole bike.
ORV::CObject3d* CKD_GraphicsComponent::FindBikeNode(int model, uint64_t nameHash) {
  ORV::CObject3d* root = m_pModel;
  if (model == 1) root = m_apParts[ModelDefinition::CVehicleNames::kHandle];
  if (model == 2) root = m_apParts[ModelDefinition::CVehicleNames::kChassis];
  return CRaceResourceHelper::FindObject3dInTreeByHash(root, nameHash);
}

void CKD_GraphicsComponent::QueueFinishPose(CKD_RiderComponent& rider) {
  if (m_pSyncQueue) m_pSyncQueue->Queue(rider);
}
