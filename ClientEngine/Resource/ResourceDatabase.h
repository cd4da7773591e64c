// The resource database: every resource loaded from a file of the resource folder, kept once by
// its resource id (the file's path under that folder, as a name) and shared. Loads and lookups
// return a resource without adding a reference: a registered resource's count of 0 is the
// database's own, and a holder adds its own. Main thread only.
#pragma once

#include <map>

#include "ClientEngine/Render/DeviceResource.h"
#include "ClientEngine/Render/TextureFormat.h"
#include "Core/Base/QvNameTemplate.h"

namespace nsQV {

enum EResourceType : int32_t {
  RT_TEXTURE = 0,
  RT_MATERIAL = 1,
  RT_MESH = 2,
  RT_MESH_GROUP = 3,
  RT_SKIN = 4,
  RT_SEQUENCE = 5,
  RT_PARTICLE = 6,
  RT_UI_ELEMENT = 7,
  RT_UNKNOWN = 8,
};

class QvEngineResource : public QvDeviceResource {
 public:
  explicit QvEngineResource(EResourceType eType = RT_UNKNOWN) : m_eType(eType) {}

  // At count 0 the resource first leaves the database, when its id is its own entry there.
  void Release() override;

  const TName& GetName() const { return m_Name; }
  void SetName(const TName& name) { m_Name = name; }
  const TName& GetResourceID() const { return m_ResourceID; }
  EResourceType Type() const { return m_eType; }

 protected:
  friend class ResourceDatabase;
  TName m_Name;        // display name
  TName m_ResourceID;  // the key it is registered under
  EResourceType m_eType;
};

// Ordered by the names' table slots.
extern std::map<TName, QvEngineResource*> g_mResources;

// The entry under id when it is of that type, else null: the typed lookups of each kind.
QvEngineResource* FindResource(const TName& id, EResourceType eType);

// What the database asks of the kinds built above it.
struct SResourceHooks {
  void (*ReleaseAllShaderResource)() = nullptr;  // ClientEngine/Material/ShaderResource.cpp
};
extern SResourceHooks g_ResourceHooks;

class TextureBase;
class Texture2D;
class QvMaterial;
class Mesh;
class MeshGroup;
class SkinMesh;
class SkelAnimation;
class ParticleResource;
class QvUIElement;

// The typed loads, lookups and saves of a kind are defined with that kind's class (materials:
// ClientEngine/Material/Material.cpp, meshes: ClientEngine/Mesh/Mesh.cpp, skin meshes:
// ClientEngine/Skin/SkinMesh.cpp, sequences: ClientEngine/Skin/SkelAnimation.cpp, layouts:
// ClientEngine/UI/UIElement.cpp, particle effects: ClientEngine/Particles/ParticleResource.cpp);
// the others here.
class ResourceDatabase {
 public:
  // Sets the resource's id, then enters it; an entry already under the id stays as it is.
  static void RegistResource(const TName& id, QvEngineResource* pResource);
  static void UnregistResource(const TName& id);
  static const char* GetResourceFilePath(const TName& id);

  // The entry under id when its type matches, else null.
  static TextureBase* GetTexture(const TName& id);
  static QvMaterial* GetMaterial(const TName& id);
  static Mesh* GetMesh(const TName& id);  // meshes and mesh groups
  static SkinMesh* GetSkinMesh(const TName& id);
  static SkelAnimation* GetSequence(const TName& id);
  static ParticleResource* GetParticle(const TName& id);
  static QvUIElement* GetUIElement(const TName& id);

  // The cached resource, or the file read, decoded and registered; null (logged) on failure.
  static TextureBase* LoadTexture(const TName& id);
  static QvMaterial* LoadMaterial(const TName& id);
  static Mesh* LoadMesh(const TName& id);
  static MeshGroup* LoadMeshGroup(const TName& id);
  static SkinMesh* LoadSkinMesh(const TName& id);
  static SkelAnimation* LoadSequence(const TName& id);
  static QvUIElement* LoadUIElement(const TName& id);
  // True with the cached or newly read effect in pParticleRes, which must be null on a read.
  static bool LoadParticle(const TName& id, ParticleResource*& pParticleRes);

  // Encodes the material into the file (under the resource path); the only client file written.
  static bool SaveMaterial(QvMaterial* pMaterial, const char* szPath);

  // A cached texture under id is returned as it is, whatever was asked. Only 2D textures are
  // made (other types: null, logged); the mip count is not used.
  static Texture2D* CreateTexture(const TName& id, unsigned nWidth, unsigned nHeight,
                                  EFormat eFormat, unsigned nMipLevels, ETextureType eType,
                                  bool bDynamic);
  static Texture2D* CreateRenderTexture(const TName& id, unsigned nWidth, unsigned nHeight,
                                        EFormat eFormat, unsigned nMipLevels,
                                        ETextureType eType, ERenderTargetType eRTType);

  // One Release on every resource (over a copy of the map): those nobody holds go; then the
  // same for the shader programs.
  static void ReleaseAllResources();
  // Names every resource still registered, then stops the program when there is one.
  static void CheckResourceLeak();
};

}  // namespace nsQV
