/*
 * Describes the camera and behaviour records to the XML reader as type tables, and uses them to
 * turn a file or an element into a tree of records. The tables are built once, on first use: Build
 * registers the fields with their offsets and default texts, then chains the concrete types behind
 * two roots, Behaviour and Camera. Both read functions run the reader on the Camera root and then
 * FixUpCamera, which walks the tree to fill in name hashes and set capacities. The caller owns the
 * returned tree and gives it back through FreeCameraSetFile.
 */
#include "libs/camera/CameraSetFile.h"

#include <cstddef>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "libs/camera/CKD_AnimatedCamera.h"
#include "libs/camera/CKD_BehavAnticipation.h"
#include "libs/camera/CKD_BehavCollision.h"
#include "libs/camera/CKD_BehavTargetNoise.h"
#include "libs/camera/CKD_BehavVibration.h"
#include "libs/camera/CKD_BehavZoom.h"
#include "libs/camera/CKD_CameraReferenceSet.h"
#include "libs/camera/CKD_CameraSet.h"
#include "libs/camera/CKD_FallCamera.h"
#include "libs/camera/CKD_GameCamera.h"
#include "libs/camera/CKD_InternalCamera.h"
#include "libs/camera/CKD_OrbitCamera.h"
#include "libs/camera/CKD_Qrb2001Camera.h"
#include "libs/camera/CKD_RearCamera.h"
#include "libs/camera/CKD_StillCamera.h"
#include "libs/camera/CKD_TvCamera.h"
#include "libs/camera/CKD_TvCameraSet.h"
#include "libs/camera/CameraClassIds.h"
#include "libs/xmllib/XmlMetadata.h"
#include "orv/Hash.h"

// The records extend their heads by inheritance; their fields still lie at
// fixed offsets, which is all the type tables need.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace cameralib {

namespace {

constexpr float kRadToDeg = 57.295776f;

const SKD_XmlMetaEnum kCameraModes[] = {
    {"MODE_NONE", CKD_Camera::MODE_NONE},         {"MODE_TV", CKD_Camera::MODE_TV},
    {"MODE_REAR_NEAR", CKD_Camera::MODE_REAR_NEAR}, {"MODE_REAR_FAR", CKD_Camera::MODE_REAR_FAR},
    {"MODE_INSIDE", CKD_Camera::MODE_INSIDE},     {"MODE_RIDER_FELL", CKD_Camera::MODE_RIDER_FELL},
    {"MODE_COUNT", CKD_Camera::MODE_COUNT},
};

// Builds the type tables once. Defaults are the text of each field's value
// in a default-constructed record, so a field the file leaves out keeps the
// value the record would have in code.
class CameraMetaTables {
 public:
  CameraMetaTables() { Build(); }
  const SKD_XmlMetaType* Camera() const { return m_pCamera; }
  const SKD_XmlMetaType* Behaviour() const { return m_pBehaviour; }

 private:
  // One type under construction. The type ends up pointing into its own members vector, so the two
  // are kept together for as long as the tables live.
  struct TypeBuild {
    std::vector<SKD_XmlMetaMember> members;
    SKD_XmlMetaType type{};
  };

  // Chained helper that adds fields of record R to a type. It holds a default-constructed R and
  // reads the default texts out of it, so changing a default in the record changes the table as
  // well. The helper is a temporary; what it registers lives in the TypeBuild and the kept texts.
  template <typename R>
  class Fields {
   public:
    Fields(CameraMetaTables& t, TypeBuild& b) : m_t(t), m_b(b) {}
    // %g keeps six significant digits, so a default with more digits reaches the table rounded.
    Fields& Float(const char* name, size_t offset) { return Value(name, offset, XMV_FLOAT, Text("%g", At<float>(offset))); }
    Fields& Angle(const char* name, size_t offset) {
      return Value(name, offset, XMV_ANGLE, Text("%g", At<float>(offset) * kRadToDeg));
    }
    Fields& Int(const char* name, size_t offset) { return Value(name, offset, XMV_INT, Text("%d", At<int32_t>(offset))); }
    // Reads exactly one byte, so the field must be stored as a single byte with nonzero meaning
    // true.
    Fields& Bool(const char* name, size_t offset) {
      return Value(name, offset, XMV_BOOL, m_t.Keep(At<uint8_t>(offset) ? "true" : "false"));
    }
    // The default is three numbers joined by commas without spaces, for example "0,1.5,0".
    Fields& Vector(const char* name, size_t offset) {
      const ORV::GVector3 v = At<ORV::GVector3>(offset);
      char buf[96];
      snprintf(buf, sizeof buf, "%g,%g,%g", v.x, v.y, v.z);
      return Value(name, offset, XMV_VECTOR3, m_t.Keep(buf));
    }
    // Ids have no default text. A name hash the file leaves out is handled after reading, in
    // FixUpBehaviour and FixUpCamera.
    Fields& Id(const char* name, size_t offset) { return Value(name, offset, XMV_ID, nullptr); }
    // The length is the size of the character array in the record and must follow it when that
    // array changes. Strings carry no default text.
    Fields& String(const char* name, size_t offset, int length) {
      m_b.members.push_back(SKD_XmlMetaMember{name, XMV_STRING, static_cast<int32_t>(offset), nullptr, 0, nullptr, 0,
                                              length, 0, 0, nullptr});
      return *this;
    }
    // Unlike the numeric fields, the default is passed in by the caller as a name and not read
    // from the prototype, so it has to be changed by hand along with the record's own default.
    Fields& Enum(const char* name, size_t offset, const SKD_XmlMetaEnum* table, int count, const char* def) {
      m_b.members.push_back(SKD_XmlMetaMember{name, XMV_ENUM, static_cast<int32_t>(offset), nullptr, 0, table, count,
                                              1, 0, 0, m_t.Keep(def)});
      return *this;
    }
    // A nested record in place.
    Fields& Nested(const char* name, size_t offset, const SKD_XmlMetaType* type) {
      m_b.members.push_back(
          SKD_XmlMetaMember{name, XMV_NESTED, static_cast<int32_t>(offset), type, 0, nullptr, 0, 1, 0, 0, nullptr});
      return *this;
    }
    // One record by pointer.
    Fields& Pointer(const char* name, size_t offset, const SKD_XmlMetaType* type) {
      // Differs from Nested only in the second to last value, 1 here and 0 there, which marks the
      // field as a pointer to the record and not the record itself.
      m_b.members.push_back(
          SKD_XmlMetaMember{name, XMV_NESTED, static_cast<int32_t>(offset), type, 0, nullptr, 0, 1, 0, 1, nullptr});
      return *this;
    }
    // An array of records (by pointer when `pointers`) with its count.
    Fields& Array(const char* name, size_t offset, size_t countOffset, const SKD_XmlMetaType* type, bool pointers) {
      // Two offsets are stored: that of the array pointer and that of the separate count field.
      // FixUpCamera later walks the arrays by these same two fields.
      m_b.members.push_back(SKD_XmlMetaMember{name, XMV_NESTED, static_cast<int32_t>(offset), type,
                                              static_cast<int32_t>(countOffset), nullptr, 0, 1, 0,
                                              static_cast<uint8_t>(pointers ? 1 : 0), nullptr});
      return *this;
    }

   private:
    // Copies the bytes out of the prototype, which avoids reading the field through a pointer of
    // another type. T must have the field's size and representation, since nothing checks the
    // offset against the type.
    template <typename T>
    T At(size_t offset) const {
      T v;
      memcpy(&v, reinterpret_cast<const unsigned char*>(&m_proto) + offset, sizeof v);
      return v;
    }
    // Float arguments pick this overload by promotion and int32_t arguments the one below, so a
    // "%g" or "%d" format always meets the argument type it expects.
    const char16_t* Text(const char* format, double v) {
      char buf[64];
      snprintf(buf, sizeof buf, format, v);
      return m_t.Keep(buf);
    }
    const char16_t* Text(const char* format, int32_t v) {
      char buf[64];
      snprintf(buf, sizeof buf, format, v);
      return m_t.Keep(buf);
    }
    Fields& Value(const char* name, size_t offset, int32_t kind, const char16_t* def) {
      m_b.members.push_back(
          SKD_XmlMetaMember{name, kind, static_cast<int32_t>(offset), nullptr, 0, nullptr, 0, 1, 0, 0, def});
      return *this;
    }
    CameraMetaTables& m_t;
    TypeBuild& m_b;
    R m_proto;
  };

  // Widens the text one char at a time, which is right for the plain ASCII used here. The returned
  // pointer stays valid as more texts are added because a deque does not move its elements; in a
  // vector, short strings stored inside the string object would move with it.
  const char16_t* Keep(const char* text) {
    m_oTexts.emplace_back(text, text + strlen(text));
    return m_oTexts.back().c_str();
  }

  // Appends an empty type and returns a reference that stays good while further types are
  // appended, which Build relies on when it links types to each other. The selector value keeps
  // the 32 bits of the hash, so ids above 0x7fffffff show up as negative numbers.
  template <typename R>
  TypeBuild& NewType(const char* name, const SKD_XmlMetaType* base, uint32_t selectorValue) {
    m_oTypes.emplace_back();
    TypeBuild& b = m_oTypes.back();
    b.type.m_iSize = static_cast<int32_t>(sizeof(R));
    b.type.m_uAlign = alignof(R);
    b.type.m_szName = name;
    b.type.m_pBase = base;
    b.type.m_iSelectorValue = static_cast<int32_t>(selectorValue);
    return b;
  }
  // Must follow the last field of a type: adding a member later could reallocate the vector and
  // leave m_pMembers dangling, and the count would be stale. A type without fields of its own,
  // such as CameraMng, gets null and 0.
  static void Seal(TypeBuild& b) {
    b.type.m_pMembers = b.members.empty() ? nullptr : b.members.data();
    b.type.m_iMemberCount = static_cast<int32_t>(b.members.size());
  }
  // Links the variants of a root in the order given.
  static void Chain(TypeBuild& root, const std::vector<TypeBuild*>& variants) {
    // next points at the link to fill in, first the root's and then that of the variant just
    // added. The last variant keeps the null link it was created with. A type may be listed only
    // once: {a, b, a} would make a and b point at each other.
    const SKD_XmlMetaType** next = &root.type.m_pNextVariant;
    for (TypeBuild* v : variants) {
      *next = &v->type;
      next = &v->type.m_pNextVariant;
    }
  }

  void Build();

  // Deques, because the tables hold raw pointers to these elements. For the same reason a copy of
  // this object would still point into the original.
  std::deque<TypeBuild> m_oTypes;
  std::deque<std::u16string> m_oTexts;
  const SKD_XmlMetaType* m_pCamera = nullptr;
  const SKD_XmlMetaType* m_pBehaviour = nullptr;
};

#define OFF(R, f) offsetof(R, f)

// The order matters where one type refers to another: behaviours come first because the camera
// head has an array of them, and a base is created before the types that name it. Using a type's
// address before it is sealed or chained is fine, since only the address is stored.
void CameraMetaTables::Build() {
  // ---- behaviours
  using BP = CKD_Behaviour::SKD_Params;
  TypeBuild& beh = NewType<BP>("Behaviour", nullptr, ORV::Hash32("Behaviour"));
  // Names the field that tells the variants apart; the selector value of a variant is its class
  // id.
  beh.type.m_szSelector = "m_uiClassId";
  Fields<BP>(*this, beh).Id("m_uiClassId", OFF(BP, m_uiClassId)).String("m_szName", OFF(BP, m_szName), 128)
      .Id("m_uiNameHash", OFF(BP, m_uiNameHash));
  Seal(beh);
  const SKD_XmlMetaType* bt = &beh.type;

  using AP = CKD_BehavAnticipation::SKD_Params;
  TypeBuild& ant = NewType<AP>("BehavAnticipation", bt, ClassIds::BehavAnticipation());
  Fields<AP>(*this, ant).Float("m_fMultMax", OFF(AP, m_fMultMax)).Float("m_fMultInit", OFF(AP, m_fMultInit));
  Seal(ant);
  using CP = CKD_BehavCollision::SKD_Params;
  TypeBuild& col = NewType<CP>("BehavCollision", bt, ClassIds::BehavCollision());
  Fields<CP>(*this, col).Float("m_fCollTrackThreshold", OFF(CP, m_fCollTrackThreshold));
  Seal(col);
  using NP = CKD_BehavTargetNoise::SKD_Params;
  TypeBuild& noi = NewType<NP>("BehavTargetNoise", bt, ClassIds::BehavTargetNoise());
  Fields<NP>(*this, noi)
      .Float("m_fNoiseDeltaTime", OFF(NP, m_fNoiseDeltaTime))
      .Float("m_fAmplitudeBase", OFF(NP, m_fAmplitudeBase))
      .Float("m_fFrequencyBase", OFF(NP, m_fFrequencyBase))
      .Float("m_fAmplitudeRange", OFF(NP, m_fAmplitudeRange))
      .Float("m_fFrequencyRange", OFF(NP, m_fFrequencyRange))
      .Float("m_fFriction", OFF(NP, m_fFriction));
  Seal(noi);
  using VP = CKD_BehavVibration::SKD_Params;
  TypeBuild& vib = NewType<VP>("BehavVibration", bt, ClassIds::BehavVibration());
  // The two elements of vSpring are registered as separate fields with their own names, not as an
  // array.
  Fields<VP>(*this, vib)
      .Vector("vSpring0", OFF(VP, vSpring[0]))
      .Vector("vSpring1", OFF(VP, vSpring[1]))
      .Float("fMaxVibTime", OFF(VP, fMaxVibTime))
      .Float("fDelayBeforeStart", OFF(VP, fDelayBeforeStart));
  Seal(vib);
  using ZP = CKD_BehavZoom::SKD_Params;
  TypeBuild& zoo = NewType<ZP>("BehavZoom", bt, ClassIds::BehavZoom());
  Fields<ZP>(*this, zoo)
      .Float("m_fTargetHalfSize", OFF(ZP, m_fTargetHalfSize))
      .Float("m_fZoomFactor", OFF(ZP, m_fZoomFactor))
      .Float("m_fFilterErrorHalvingTime", OFF(ZP, m_fFilterErrorHalvingTime))
      .Float("m_fNominalNearPlane", OFF(ZP, m_fNominalNearPlane))
      .Float("m_fNominalDegFocal", OFF(ZP, m_fNominalDegFocal));
  Seal(zoo);
  // Only types listed here can be reached from the behaviour root, so a new behaviour needs an
  // entry as well as its table.
  Chain(beh, {&ant, &col, &noi, &vib, &zoo});
  m_pBehaviour = bt;

  // ---- cameras
  using C = CKD_Camera::SKD_Params;
  TypeBuild& cam = NewType<C>("Camera", nullptr, ORV::Hash32("Camera"));
  cam.type.m_szSelector = "m_uiClassId";
  const SKD_XmlMetaType* ct = &cam.type;
  // These fields form the head that the concrete cameras share through their base link. The
  // behaviours are an array of pointers, with their number in uiBehaviourCount.
  Fields<C>(*this, cam)
      .Id("m_uiClassId", OFF(C, m_uiClassId))
      .Float("m_fNearPlane", OFF(C, m_fNearPlane))
      .Float("m_fFarPlane", OFF(C, m_fFarPlane))
      .String("m_szCameraName", OFF(C, m_szCameraName), CKD_Camera::kNameSize)
      .Id("m_uiNameHash", OFF(C, m_uiNameHash))
      .String("m_szAfxVirtualCameraName", OFF(C, m_szAfxVirtualCameraName), CKD_Camera::kAfxNameSize)
      .Array("m_oBehaviours", OFF(C, m_oBehaviours), OFF(C, uiBehaviourCount), bt, true);
  Seal(cam);

  using S = CKD_CameraSet::SKD_Params;
  TypeBuild& set = NewType<S>("CameraSet", ct, ClassIds::CameraSet());
  // The children are of the Camera root type, so a set may contain other sets. This is what makes
  // the tree recursive and FixUpCamera with it.
  Fields<S>(*this, set).Array("psCameras", OFF(S, psCameras), OFF(S, uiCameraCount), ct, true);
  Seal(set);
  // Uses the set's record and adds no field, so it differs from CameraSet only in its name and
  // class id.
  TypeBuild& mng = NewType<S>("CameraMng", &set.type, ClassIds::CameraMng());
  Seal(mng);

  using RefR = CKD_CameraReferenceSet::SKD_Reference;
  // A helper record outside both variant chains: it is reached only through the array below, so
  // its selector value is 0.
  TypeBuild& ref = NewType<RefR>("CameraReference", nullptr, 0);
  Fields<RefR>(*this, ref).String("szCameraPath", OFF(RefR, szCameraPath), CKD_CameraReferenceSet::kPathSize);
  Seal(ref);
  using RS = CKD_CameraReferenceSet::SKD_Params;
  TypeBuild& rset = NewType<RS>("CameraReferenceSet", &set.type, ClassIds::CameraReferenceSet());
  Fields<RS>(*this, rset).Array("m_apsReferences", OFF(RS, m_apsReferences), OFF(RS, m_uiReferenceCount), &ref.type,
                                true);
  Seal(rset);
  using TS = CKD_TvCameraSet::SKD_Params;
  TypeBuild& tset = NewType<TS>("TvCameraSet", &set.type, ClassIds::TvCameraSet());
  // The version is unsigned in the record but registered as a signed int of the same size; its
  // default text is "0".
  Fields<TS>(*this, tset).Int("m_uiVersion", OFF(TS, m_uiVersion));
  Seal(tset);

  using MP = CKD_GameCamera::SKD_ModelParams;
  // Pairs a model name hash with a pointer to a camera record of its own, which can be of any type
  // in the camera chain.
  TypeBuild& model = NewType<MP>("cameralib::CKD_GameCamera::SKD_ModelParams", nullptr, 0);
  Fields<MP>(*this, model).Id("m_piModelNameHash", OFF(MP, m_piModelNameHash)).Pointer("m_psParams", OFF(MP, m_psParams), ct);
  Seal(model);
  using G = CKD_GameCamera::SKD_Params;
  // Serves only as the base of the rear, classic and internal cameras and is left out of the chain
  // at the end. Its model entries are stored by value in one block, unlike the behaviour and child
  // arrays, which hold pointers.
  TypeBuild& game = NewType<G>("GameCamera", ct, ORV::Hash32("GameCamera"));
  Fields<G>(*this, game)
      .Array("m_psModelParams", OFF(G, m_psModelParams), OFF(G, m_uiModelParamsCount), &model.type, false)
      .Enum("m_eMode", OFF(G, m_eMode), kCameraModes, static_cast<int>(sizeof kCameraModes / sizeof kCameraModes[0]),
            "MODE_NONE");
  Seal(game);
  const SKD_XmlMetaType* gt = &game.type;

  using R = CKD_RearCamera::SKD_Params;
  TypeBuild& rear = NewType<R>("RearCamera", gt, ClassIds::RearCamera());
  Fields<R>(*this, rear)
      .Vector("m_vLocalPos", OFF(R, m_vLocalPos))
      .Vector("m_vLocalPosBack", OFF(R, m_vLocalPosBack))
      .Vector("m_vTargetLocalOffset", OFF(R, m_vTargetLocalOffset))
      .Angle("m_fStillRadFocal", OFF(R, m_fStillRadFocal))
      .Angle("m_fMaxRadFocal", OFF(R, m_fMaxRadFocal))
      .Float("m_fMaxFocalMsSpeed", OFF(R, m_fMaxFocalMsSpeed))
      .Float("m_fDirOnlySpeedThreshold", OFF(R, m_fDirOnlySpeedThreshold))
      .Float("m_fSpeedOnlyThreshold", OFF(R, m_fSpeedOnlyThreshold));
  Seal(rear);
  using Q = CKD_Qrb2001Camera::SKD_Params;
  TypeBuild& classic = NewType<Q>("Qrb2001Camera", gt, ClassIds::Qrb2001Camera());
  Fields<Q>(*this, classic)
      .Vector("m_vLocalPos", OFF(Q, m_vLocalPos))
      .Vector("m_vSpeedLocalPosOffset", OFF(Q, m_vSpeedLocalPosOffset))
      .Vector("m_vLocalPosBack", OFF(Q, m_vLocalPosBack))
      .Vector("m_vTargetLocalOffset", OFF(Q, m_vTargetLocalOffset))
      .Angle("m_fStillRadFocal", OFF(Q, m_fStillRadFocal))
      .Angle("m_fMaxRadFocal", OFF(Q, m_fMaxRadFocal))
      .Float("m_fMaxFocalMsSpeed", OFF(Q, m_fMaxFocalMsSpeed))
      .Float("m_fDirOnlySpeedThreshold", OFF(Q, m_fDirOnlySpeedThreshold))
      .Float("m_fSpeedOnlyThreshold", OFF(Q, m_fSpeedOnlyThreshold));
  Seal(classic);
  using IV = CKD_InternalCamera::SKD_Params::SKD_Vibration;
  // Describes the vibration block that lies inside the internal camera's record; the Nested field
  // below refers to it at its offset there.
  TypeBuild& ivib = NewType<IV>("cameralib::CKD_InternalCamera::SKD_Params::SKD_Vibration", nullptr, 0);
  Fields<IV>(*this, ivib)
      .Float("m_fAmpMultLow", OFF(IV, m_fAmpMultLow))
      .Float("m_fFreqMultLow", OFF(IV, m_fFreqMultLow))
      .Float("m_fAmpMultLowDelta", OFF(IV, m_fAmpMultLowDelta))
      .Float("m_fMinSpeedA", OFF(IV, m_fMinSpeedA))
      .Float("m_fMinSpeedB", OFF(IV, m_fMinSpeedB));
  Seal(ivib);
  using I = CKD_InternalCamera::SKD_Params;
  TypeBuild& inside = NewType<I>("InternalCamera", gt, ClassIds::InternalCamera());
  Fields<I>(*this, inside)
      .Vector("m_vLocalPos", OFF(I, m_vLocalPos))
      .Vector("m_vLocalPosBack", OFF(I, m_vLocalPosBack))
      .Vector("m_vLocalInterest", OFF(I, m_vLocalInterest))
      .Vector("m_vRiderRearOffset", OFF(I, m_vRiderRearOffset))
      .Vector("m_vRiderFrontOffset", OFF(I, m_vRiderFrontOffset))
      .Vector("m_vSideOffset", OFF(I, m_vSideOffset))
      .Vector("m_vWheeleOffset", OFF(I, m_vWheeleOffset))
      .Bool("m_bShowCockpit", OFF(I, m_bShowCockpit))
      .Bool("m_bShowTarget", OFF(I, m_bShowTarget))
      .Float("m_fInclinationFactor", OFF(I, m_fInclinationFactor))
      .Float("m_fCockpitInclinationFactor", OFF(I, m_fCockpitInclinationFactor))
      .Float("m_fUpErrorHalvingTime", OFF(I, m_fUpErrorHalvingTime))
      .Float("m_fRiderErrorHalvingTime", OFF(I, m_fRiderErrorHalvingTime))
      .Angle("m_fStillRadFocal", OFF(I, m_fStillRadFocal))
      .Angle("m_fMaxRadFocal", OFF(I, m_fMaxRadFocal))
      .Float("m_fMaxFocalMsSpeed", OFF(I, m_fMaxFocalMsSpeed))
      .Nested("m_sVibration", OFF(I, m_sVibration), &ivib.type);
  Seal(inside);

  using ST = CKD_StillCamera::SKD_Params;
  TypeBuild& still = NewType<ST>("StillCamera", ct, ClassIds::StillCamera());
  Fields<ST>(*this, still)
      .Vector("m_vPosition", OFF(ST, m_vPosition))
      .Vector("m_vAt", OFF(ST, m_vAt))
      .Vector("m_vUp", OFF(ST, m_vUp))
      .Angle("m_fRadFocal", OFF(ST, m_fRadFocal));
  Seal(still);

  using F = CKD_FallCamera::SKD_Params;
  TypeBuild& fall = NewType<F>("FallCamera", ct, ClassIds::FallCamera());
  // The rotation angles are registered as plain floats, so their defaults go into the table as
  // they stand, without the scaling that Angle applies.
  Fields<F>(*this, fall)
      .Float("m_fElevation", OFF(F, m_fElevation))
      .Float("m_fFirstPhaseDuration", OFF(F, m_fFirstPhaseDuration))
      .Float("m_fRotInitAngle", OFF(F, m_fRotInitAngle))
      .Float("m_fRotEndAngle", OFF(F, m_fRotEndAngle))
      .Float("m_fMiddleRadiusCoeff", OFF(F, m_fMiddleRadiusCoeff))
      .Float("m_fCockpitInitDistFromBike", OFF(F, m_fCockpitInitDistFromBike))
      .Float("m_fSecondPhaseDuration", OFF(F, m_fSecondPhaseDuration))
      .Float("m_fMinSquareDistFromRider", OFF(F, m_fMinSquareDistFromRider))
      .Float("m_fSpeedHalfingTime", OFF(F, m_fSpeedHalfingTime))
      .Float("m_fRiderRepulsionCoeff", OFF(F, m_fRiderRepulsionCoeff))
      .Float("m_InterestToRiderDurationCoeff", OFF(F, m_InterestToRiderDurationCoeff))
      .Float("m_fFocalDistProd", OFF(F, m_fFocalDistProd))
      .Float("m_fFocalErrorHalfingTime", OFF(F, m_fFocalErrorHalfingTime))
      .Float("m_fUpAdjustingStart", OFF(F, m_fUpAdjustingStart))
      .Float("m_fUpAdjustingEnd", OFF(F, m_fUpAdjustingEnd))
      .Float("m_fMiddleNoiseStart", OFF(F, m_fMiddleNoiseStart))
      .Float("m_fMiddleNoiseEnd", OFF(F, m_fMiddleNoiseEnd))
      .Float("m_fMiddleNoiseAmplitude", OFF(F, m_fMiddleNoiseAmplitude))
      .Float("m_fMiddleNoisePeriods", OFF(F, m_fMiddleNoisePeriods))
      .Float("m_fHeightHalvingTime", OFF(F, m_fHeightHalvingTime))
      .Float("m_fEyeHeightHalvingTime", OFF(F, m_fEyeHeightHalvingTime));
  Seal(fall);

  using O = CKD_OrbitCamera::SKD_Params;
  TypeBuild& orbit = NewType<O>("OrbitCamera", ct, ClassIds::OrbitCamera());
  // Both kinds of angle occur here: the speeds, vertical limits and focal variation are plain
  // numbers, while the three RadFocal fields go through Angle and have their defaults written in
  // degrees.
  Fields<O>(*this, orbit)
      .Float("m_fDistance", OFF(O, m_fDistance))
      .Vector("m_vDegsPerSecond", OFF(O, m_vDegsPerSecond))
      .Float("m_fFilterErrorHalfingTime", OFF(O, m_fFilterErrorHalfingTime))
      .Float("m_fMinVerticalAngle", OFF(O, m_fMinVerticalAngle))
      .Float("m_fMaxVerticalAngle", OFF(O, m_fMaxVerticalAngle))
      .Float("m_fDegMaxFocalVariation", OFF(O, m_fDegMaxFocalVariation))
      .Vector("m_vCameraOffset", OFF(O, m_vCameraOffset))
      .Vector("m_vAtOffset", OFF(O, m_vAtOffset))
      .Float("m_fEndAnimationDuration", OFF(O, m_fEndAnimationDuration))
      .Float("m_fEndAnimationErrorHalfingTime", OFF(O, m_fEndAnimationErrorHalfingTime))
      .Angle("m_fRestRadFocal", OFF(O, m_fRestRadFocal))
      .Angle("m_fMinRadFocal", OFF(O, m_fMinRadFocal))
      .Angle("m_fMaxRadFocal", OFF(O, m_fMaxRadFocal));
  Seal(orbit);

  using T = CKD_TvCamera::SKD_Params;
  TypeBuild& tv = NewType<T>("TvCamera", ct, ClassIds::TvCamera());
  Fields<T>(*this, tv)
      .Int("m_iId", OFF(T, m_iId))
      .Bool("m_bIgnoreTarget", OFF(T, m_bIgnoreTarget))
      .Vector("m_vRotation", OFF(T, m_vRotation));
  Seal(tv);

  // The whole animated record is allocated even though the file gives only
  // the head, so a camera built from it never reads past the record.
  using AN = CKD_AnimatedCamera::SKD_Params;
  TypeBuild& anim = NewType<AN>("AnimatedCamera", ct, ClassIds::AnimatedCamera());
  Fields<AN>(*this, anim).Float("m_fAspectRatio", OFF(AN, m_fAspectRatio)).Int("m_iEasing", OFF(AN, m_iEasing));
  Seal(anim);
  // Built on the plain camera record without extra fields, so unlike AnimatedCamera it gets only
  // the size of the common head.
  TypeBuild& simple = NewType<C>("SimpleAnimatedCamera", ct, ClassIds::SimpleAnimatedCamera());
  Seal(simple);

  // The game's box camera is an animated camera: a record naming it gets
  // the animated record's size, whoever builds it.
  TypeBuild& box = NewType<AN>("BoxCamera", ct, ORV::Hash32("BoxCamera"));
  // Repeats the fields of AnimatedCamera because this type derives from Camera directly. A field
  // added to one list has to be added to the other to keep them alike.
  Fields<AN>(*this, box).Float("m_fAspectRatio", OFF(AN, m_fAspectRatio)).Int("m_iEasing", OFF(AN, m_iEasing));
  Seal(box);

  // Runs last, when all the variants exist. A camera type missing from this list cannot be reached
  // from the root, even if its table was built above.
  Chain(cam, {&set, &mng, &rset, &tset, &rear, &classic, &inside, &still, &fall, &orbit, &tv, &anim, &simple, &box});
  m_pCamera = ct;
}

#undef OFF

// The static is built on the first call, once even if several threads arrive together, and then
// stays unchanged, so pointers into it may be kept while the program runs.
const CameraMetaTables& Tables() {
  static const CameraMetaTables s_tables;
  return s_tables;
}

// Names without a hash get the hash of their name; bounded by depth so a
// hostile file cannot exhaust the stack.
void FixUpBehaviour(CKD_Behaviour::SKD_Params* b) {
  // Zero counts as "no hash given"; any other value read from the file is kept, even if it does
  // not match the name.
  if (b && b->m_uiNameHash == 0) b->m_uiNameHash = ORV::Hash32(b->m_szName);
}

// Completes one camera and then the cameras below it. The root has depth 0, so levels 0 to 64 are
// handled and anything deeper stays as the reader left it. Null is accepted, which covers a failed
// read and empty entries.
void FixUpCamera(CKD_Camera::SKD_Params* c, int depth) {
  if (!c || depth > 64) return;
  if (c->m_uiNameHash == 0) c->m_uiNameHash = ORV::Hash32(c->m_szCameraName);
  // The array pointer is part of the loop condition, so a count without an array is not followed.
  for (uint32_t i = 0; c->m_oBehaviours && i < c->uiBehaviourCount; ++i) FixUpBehaviour(c->m_oBehaviours[i]);
  // The class id decides which record the head is cast to. That holds only as long as the tables
  // allocate, for each of these ids, a record that begins with the one cast to here.
  const uint32_t id = c->m_uiClassId;
  if (id == ClassIds::CameraSet() || id == ClassIds::CameraMng() || id == ClassIds::CameraReferenceSet() ||
      id == ClassIds::TvCameraSet()) {
    auto* s = static_cast<CKD_CameraSet::SKD_Params*>(c);
    // The capacity is not a field of the type tables, so it is set here to the number of children
    // read: a set of 5 cameras gets a capacity of 5.
    s->uiCameraCapacity = s->uiCameraCount;
    for (uint32_t i = 0; s->psCameras && i < s->uiCameraCount; ++i) FixUpCamera(s->psCameras[i], depth + 1);
  } else if (id == ClassIds::RearCamera() || id == ClassIds::Qrb2001Camera() || id == ClassIds::InternalCamera()) {
    // These three classes share the GameCamera head, whose model entries can point to further
    // cameras. A new class based on that head must be added to the condition above, or its model
    // records are not completed.
    auto* g = static_cast<CKD_GameCamera::SKD_Params*>(c);
    for (uint32_t i = 0; g->m_psModelParams && i < g->m_uiModelParamsCount; ++i)
      FixUpCamera(g->m_psModelParams[i].m_psParams, depth + 1);
  }
}

}  // namespace

// The pointers lead into the shared static tables; callers must not free them.
const SKD_XmlMetaType* GetCameraMetaType() { return Tables().Camera(); }
const SKD_XmlMetaType* GetBehaviourMetaType() { return Tables().Behaviour(); }

// The reader goes away on return while the tree lives on, so the caller must release it with
// FreeCameraSetFile. A null root passes through the fix-up and is returned as null.
CKD_Camera::SKD_Params* ReadCameraSetFile(const char* path) {
  CKD_XmlMetadata reader;
  auto* root = static_cast<CKD_Camera::SKD_Params*>(reader.ReadXML(path, GetCameraMetaType()));
  FixUpCamera(root, 0);
  return root;
}

// Same steps as ReadCameraSetFile for an element that is already at hand, with the same ownership
// of the result.
CKD_Camera::SKD_Params* ReadCameraSetElement(CKD_AbsXmlElement* element) {
  CKD_XmlMetadata reader;
  auto* root = static_cast<CKD_Camera::SKD_Params*>(reader.ReadFromElement(element, GetCameraMetaType()));
  FixUpCamera(root, 0);
  return root;
}

// Takes the root of a tree from either read function. Records inside the tree are not to be
// deleted one by one, since they were allocated by the reader and not with new for their own type.
void FreeCameraSetFile(CKD_Camera::SKD_Params* tree) { CKD_XmlMetadata::Free(tree); }

}  // namespace cameralib
