// Texture replacement on a model's materials by material name: the one
// rule the race's bikes and riders and the front end's scenes dress their
// models by. A material with resource slots (the NG materials) takes the
// diffuse picture in slot 0, the normal map in slot 10 and the specular or
// mask map in slot 11, each only where it has that slot; any other
// material has one picture and takes the diffuse alone (its other slots
// would overwrite it).
#pragma once

namespace ORV {
class CObject3d;
class ITexture;
}  // namespace ORV

namespace RenderLib {

// The model's own meshes (not its children's) whose material's name hash
// is Hash64(material) take the textures; a null texture keeps its slot. A
// null model or material name changes nothing.
void SetModelMaterialTextures(ORV::CObject3d* model, const ORV::ITexture* diffuse, const ORV::ITexture* normal,
                              const ORV::ITexture* specular, const char* material);
// The same on the model and every object below it.
void SetTreeMaterialTextures(ORV::CObject3d* root, const ORV::ITexture* diffuse, const ORV::ITexture* normal,
                             const ORV::ITexture* specular, const char* material);
// Every material of the model and the objects below it whose diffuse
// picture's name hash is Hash64(name) takes the texture instead; a null
// texture changes nothing.
void ReplaceTreeTextureByName(ORV::CObject3d* root, const char* name, const ORV::ITexture* texture);

}  // namespace RenderLib
