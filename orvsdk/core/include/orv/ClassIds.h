// Class ids: the fixed 32-bit numbers by which archives, creation registries
// and factories name engine classes. They are stored in files: never change
// a value. Nested class names use "_" in place of "::".
#pragma once

#include <cstdint>

namespace ORV {
namespace ClassId {

// Abstract bases without an id of their own (CObject3d, IVertexBuffer).
inline constexpr uint32_t None = 0xFFFFFFFFu;

// Stream-archive type ids of the bases (their GetClassId answers 0).
inline constexpr uint32_t Object = 0x1A74A34Bu;
// Code that needs this number has to name the constant: by the note on Object, GetClassId answers
// 0 here too, so an instance cannot supply it.
inline constexpr uint32_t UserData = 0xBE8B9642u;

// Each id is an explicit literal, so the position in the list means nothing and an entry can be
// added anywhere without shifting another. A new value has to differ from the existing ones, or a
// lookup by number cannot tell the two classes apart.
inline constexpr uint32_t GArchive = 0x528F3BA7u;
// Ids above 0x7FFFFFFF, like this one, need an unsigned type throughout. Held in a signed 32-bit
// integer and widened to 64 bits, it becomes 0xFFFFFFFFE4A95881 and no longer compares equal to
// the 64-bit value 0xE4A95881.
inline constexpr uint32_t CParticleEffectMaterial = 0xE4A95881u;
// By the naming rule above, this stands for PropertyCollection::Property::PropertyName. The
// enclosing PropertyCollection has its own unrelated number, so neither id can be worked out from
// the other.
inline constexpr uint32_t PropertyCollection_Property_PropertyName = 0xBF412DAEu;
inline constexpr uint32_t CSoundManager = 0x8A617B58u;
inline constexpr uint32_t CVideoManager = 0x1811830Bu;
inline constexpr uint32_t AFX_EffectBased_Bloom = 0x913C9FEBu;
inline constexpr uint32_t AFX_EffectBased_DepthInverter = 0x1E3DDF92u;
inline constexpr uint32_t AFX_EffectBased_DOF = 0xD45C47BEu;
inline constexpr uint32_t AFX_EffectBased_Flare = 0xF49E0D23u;
inline constexpr uint32_t AFX_EffectBased_Fog = 0xF606313Au;
inline constexpr uint32_t AFX_EffectBased_MotionBlur = 0xEF1A881Bu;
inline constexpr uint32_t AFX_EffectBased_WaterDrops = 0xD759BD15u;
inline constexpr uint32_t AnimatedLODModel3d = 0x4361A4F6u;
inline constexpr uint32_t CAmbientLight = 0x49096B62u;
inline constexpr uint32_t CAnimateData = 0x36AFB2AEu;
inline constexpr uint32_t CAnimatedModel3d = 0x6D05AA34u;
inline constexpr uint32_t CAnimation = 0x69E45EC1u;
// A manager's id names the container, not its contents. WriteManager stores a count and then one
// record per entry under ArchiveClassIdOf of the element type, so three entries give the count 3
// and three records under the element's id. MakeManagerTypeInfo takes the manager's id as a
// template argument, which is why such an id must stay a compile-time constant.
inline constexpr uint32_t CAnimationManager = 0x5B6B64CAu;
inline constexpr uint32_t CAnimator = 0xEA987AFDu;
inline constexpr uint32_t CAnimator_CDefaultBTechnique = 0xADB7EC43u;
inline constexpr uint32_t CAnimatorManager = 0x519DAA4Bu;
inline constexpr uint32_t CArrow = 0xB848AFDCu;
inline constexpr uint32_t CBone = 0x101715AFu;
inline constexpr uint32_t CBox = 0x7981323Du;
inline constexpr uint32_t CCamera = 0x31CE52B8u;
inline constexpr uint32_t CCone = 0xFD08ACB9u;
inline constexpr uint32_t CCylinder = 0x7D0C1A04u;
inline constexpr uint32_t CDirectionalLight = 0xD15EC710u;
inline constexpr uint32_t CDualPassEffectMaterial = 0x4588FFE8u;
inline constexpr uint32_t CDX9Archive = 0x21552A23u;
inline constexpr uint32_t CDX9CubeTexture = 0xFA224581u;
inline constexpr uint32_t CDX9DepthStencil = 0x129578CDu;
inline constexpr uint32_t CDX9DisplayBuffer = 0x128456ABu;
inline constexpr uint32_t CDX9Texture2d = 0x5DF033FBu;
inline constexpr uint32_t CDX9Texture3d = 0x12490E8Fu;
inline constexpr uint32_t CDX9VideoPlayer = 0xF4E1974Au;
inline constexpr uint32_t CFirstPersonCamera = 0x1E5BCF74u;
inline constexpr uint32_t CFirstPersonCameraEX = 0x60CA0489u;
inline constexpr uint32_t CGenericEffectMaterial = 0x2F5AF7B7u;
inline constexpr uint32_t CGenericLightingEffectMaterial = 0x400D71FDu;
inline constexpr uint32_t CGenericWorld = 0x2A22B0F8u;
inline constexpr uint32_t CHeatDistorsionEffectMaterial = 0xD46EF606u;
inline constexpr uint32_t CInstancedModel3d = 0xFE2A143Fu;
inline constexpr uint32_t CInstancingLODModel3d = 0x882424B3u;
// Close numbers imply no relation that code may compute: this id lies 0x11111 below
// CInstancingLODModel3d, but the offset has no use elsewhere in the list.
inline constexpr uint32_t CLODModel3d = 0x882313A2u;
inline constexpr uint32_t CMaterial = 0x9481346Du;
inline constexpr uint32_t CMaterialManager = 0x4F162F14u;
inline constexpr uint32_t CMesh = 0x1DA479DEu;
inline constexpr uint32_t CMeshManager = 0xB257DF44u;
inline constexpr uint32_t CModel3d = 0x5C16D012u;
inline constexpr uint32_t CNGParticleEffectMaterial = 0x56E54F2Au;
// Compare all 32 bits. This id and CModel3d (0x5C16D012) share the low half 0xD012, so a key cut
// to 16 bits would merge them.
inline constexpr uint32_t CNullObject = 0x1C27D012u;
// The leading zero is part of the eight-digit spelling; printed without padding, the id reads
// B2FF5E4, which a text search for the full literal misses.
inline constexpr uint32_t CObjects3dManager = 0x0B2FF5E4u;
inline constexpr uint32_t ConvexBodyObj3d = 0xEF18A3B8u;
inline constexpr uint32_t COrbitCameraEX = 0xA9B9419Cu;
inline constexpr uint32_t CPanCameraEX = 0x982B5AF2u;
inline constexpr uint32_t CParticleSystem = 0xD49FD7C1u;
inline constexpr uint32_t CPointEmitter = 0xDCF226D1u;
inline constexpr uint32_t CPointLight = 0x401F7116u;
inline constexpr uint32_t CPVSWorld = 0xDB763BE6u;
inline constexpr uint32_t CSectorizedWorld = 0x83AA2F66u;
inline constexpr uint32_t CSkeleton = 0x5C4E1E70u;
inline constexpr uint32_t CSkeletonManager = 0x2CDFEEAAu;
inline constexpr uint32_t CSkinningLightingEffectMaterial = 0x4F0FB5DEu;
inline constexpr uint32_t CSphere = 0x41524EC1u;
inline constexpr uint32_t CSphereEnvEffectMaterial = 0xEE3F8702u;
inline constexpr uint32_t CSpotLight = 0x52071167u;
inline constexpr uint32_t CTextureManager = 0x0D5EB885u;
inline constexpr uint32_t CXSound2D = 0xD6B59453u;
inline constexpr uint32_t CXSound3D = 0xBA447934u;
inline constexpr uint32_t CXSoundStream = 0x2858F895u;
inline constexpr uint32_t DX9EngineStreamContext = 0x3709C956u;
inline constexpr uint32_t DX9ResourcePack = 0x94ED55C9u;
inline constexpr uint32_t ICubeTexture = 0x116A69ACu;
// Having an id does not mean the archive can create the class. MakeBaseOnlyTypeInfo with Abstract
// set still needs an Id, but pairs it with CreateNothing and ReleaseNothing.
inline constexpr uint32_t ITexture = 0xF70E3815u;
inline constexpr uint32_t ITexture2d = 0x5EDEC8FCu;
inline constexpr uint32_t ITexture3d = 0x380A5315u;
inline constexpr uint32_t NGEffectMaterial = 0x01AABC11u;
inline constexpr uint32_t PropertyCollection = 0xEE682440u;
inline constexpr uint32_t ResourcePackBase = 0x80C115CDu;

// Vertex-buffer classes: the 23 fixed vertex formats in order, then the
// general CDX9VertexBuffer (all in TRegistry<IVertexBuffer>).
inline constexpr uint32_t VertexBufferFormats[24] = {
    0x0E13C001u, 0x0E14C002u, 0x0E15C003u, 0x0E16C004u, 0xC19D7E82u, 0x40DEB7DBu, 0x01A2C001u, 0x01B3C002u,
    0x01B4C003u, 0x01B5C004u, 0x01B6C005u, 0xC9E09ED1u, 0xD5BD2991u, 0x614936E8u, 0x625A18F6u, 0x625A18F7u,
    0x625A18F8u, 0x625A18F9u, 0x625A18FAu, 0x2385C76Bu, 0x1476B85Cu, 0xF8750DD9u, 0xCF472D29u, 0x45966538u};
// Same number as VertexBufferFormats[23], the last table entry, so the two must stay equal. Using
// both as case labels in one switch does not compile.
inline constexpr uint32_t CDX9VertexBuffer = 0x45966538u;

// Index-buffer kinds (TRegistry<IIndexBuffer>).
inline constexpr uint32_t IndexBufferKinds[2] = {0x4CFFFFCEu, 0x334B9E35u};

// Animation-track kinds (TRegistry<IAnimTrack>).
inline constexpr uint32_t AnimTrackKinds[7] = {0x991199ABu, 0x5D6D202Du, 0x4E5E111Eu, 0xE111E5BEu,
                                               0x00810F4Cu, 0x011A7E53u, 0xE521B7E5u};

// Stream-archive type ids of the material interfaces (base records).
inline constexpr uint32_t INGMaterial = 0xEA320A93u;
// The interface ids differ from those of the similarly named effect materials: this is 0x252CF86F,
// CGenericEffectMaterial is 0x2F5AF7B7. MakeBaseOnlyTypeInfo likewise takes Id and BaseId
// separately, and swapping them would describe the record under the wrong type.
inline constexpr uint32_t IGenericMaterial = 0x252CF86Fu;
inline constexpr uint32_t IGenericLightingMaterial = 0x344B9CCFu;
inline constexpr uint32_t ISkinningLightingMaterial = 0xFFC0BD7Du;
inline constexpr uint32_t ISphereEnvMaterial = 0xCD6FCC90u;
inline constexpr uint32_t IDualPassMaterial = 0xF85C9BDBu;
inline constexpr uint32_t IHeatDistorsionMaterial = 0x635C9E0Cu;
inline constexpr uint32_t IParticleMaterial = 0x522EA73Du;

}  // namespace ClassId
}  // namespace ORV
