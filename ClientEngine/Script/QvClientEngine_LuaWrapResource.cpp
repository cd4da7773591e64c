// The resource database and textures, with the texture, format, image-file, cube-face and
// resource-type constants.
#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"

namespace nsQV {

namespace {

// Expects an address that already points at the QvEngineResource part. The void* hides the type,
// so callers must convert first.
void ReleaseResource(void* p) { static_cast<QvEngineResource*>(p)->Release(); }

}  // namespace

// Here the stored class is the base itself, so the pointer goes on as it is.
template <>
void QvLuaDestroy<QvEngineResource>(void* p) {
  ReleaseResource(p);
}
// Two casts, in this order: first back to the class the pointer was stored as, then to the base,
// which lets the compiler adjust the address. Were the base 8 bytes into the object, 0x1000 would
// become 0x1008; casting the void* straight to the base would skip that and release through a
// wrong address.
template <>
void QvLuaDestroy<TextureBase>(void* p) {
  ReleaseResource(static_cast<QvEngineResource*>(static_cast<TextureBase*>(p)));
}
// Needs its own specialisation, since one for TextureBase is not used for classes derived from it.
template <>
void QvLuaDestroy<Texture2D>(void* p) {
  ReleaseResource(static_cast<QvEngineResource*>(static_cast<Texture2D*>(p)));
}
template <>
void QvLuaDestroy<TextureCube>(void* p) {
  ReleaseResource(static_cast<QvEngineResource*>(static_cast<TextureCube*>(p)));
}

// Works on the classes of an opened module, so it runs after DeclareQvClientEngineResources has
// taken effect.
void GuardQvClientEngineResources(lua_State* L) {
  // Each class is named because each has its own copy of the inherited rows; a new resource class
  // exposed to scripts has to be added here or in its family's guard. The template argument stays
  // the base, as Release is declared there.
  for (const char* szClass : {"QvEngineResource", "TextureBase", "Texture2D", "TextureCube"})
    QvLuaGuardRelease<QvEngineResource>(L, szClass);
}

void DeclareQvClientEngineResources(QvCoreDecl& d) {
  // Release is open to scripts as a plain method, which is why GuardQvClientEngineResources later
  // replaces that row.
  d.Class<QvEngineResource>("QvEngineResource")
      .Ctor<>()
      .Method("GetName", &QvEngineResource::GetName)
      .Method("SetName", &QvEngineResource::SetName)
      .Method("GetResourceID", &QvEngineResource::GetResourceID)
      .Method("Release", &QvEngineResource::Release)
      .Method("Type", &QvEngineResource::Type);
  d.Class<TextureBase>("TextureBase")
      .Ctor<>()
      .Method("GetMipMapCount", &TextureBase::GetMipMapCount)
      .Method("GetWidth", &TextureBase::GetWidth)
      .Method("GetHeight", &TextureBase::GetHeight)
      .Method("GetSize", &TextureBase::GetSize)
      .Method("GetFormat", &TextureBase::GetFormat)
      .Method("Type", &TextureBase::Type)
      .Method("EnableGammaCorrect", &TextureBase::EnableGammaCorrect)
      .Method("IsGammaCorrect", &TextureBase::IsGammaCorrect)
      .Method("Map", &TextureBase::Map)
      .Method("Unmap", &TextureBase::Unmap)
      .Method("GetHandle", &TextureBase::GetHandle);
  // Both constructors take five arguments and differ only in the last, a bool or an
  // ERenderTargetType. The Lua type of that argument has to tell them apart, so true and 1 are not
  // interchangeable here.
  d.Class<Texture2D>("Texture2D")
      .Ctor<unsigned, unsigned, EFormat, unsigned, bool>()
      .Ctor<unsigned, unsigned, EFormat, unsigned, ERenderTargetType>();
  // Made without arguments, then set up through Create.
  d.Class<TextureCube>("TextureCube").Ctor<>().Method("Create", &TextureCube::Create);
  d.Class<TextureStateInfo>("TextureStateInfo")
      .Ctor<>()
      .Attr("m_TextureName", &TextureStateInfo::m_TextureName)
      .Attr("m_shader", &TextureStateInfo::m_shader)
      .Attr("m_index", &TextureStateInfo::m_index)
      .Attr("m_TextureType", &TextureStateInfo::m_TextureType);
  // The argument may be null, so the lambdas test the description before calling the real method,
  // which would read through it. Without one a script sees an empty name, index -1 and TT_UNKNOWN.
  // Both pointers are read-only, so a script changes the texture only through BindTexture.
  d.Class<TextureState>("TextureState")
      .Ctor<TextureStateInfo*>()
      // A state a script made without a slot description names no slot.
      .Method("GetName", [](const TextureState& state) { return state.m_pTextureStateInfo ? state.GetName() : ""; })
      .Method("GetIndex", [](const TextureState& state) { return state.m_pTextureStateInfo ? state.GetIndex() : -1; })
      .Method("GetType",
              [](const TextureState& state) { return state.m_pTextureStateInfo ? state.GetType() : TT_UNKNOWN; })
      .Method("BindTexture",
              [](TextureState& state, TextureBase* pTexture) {
                // Without a slot there is nowhere to bind, so the call does nothing and reports
                // nothing.
                if (state.m_pTextureStateInfo) state.BindTexture(pTexture);
              })
      .ReadOnlyAttr("m_pTextureStateInfo", &TextureState::m_pTextureStateInfo)
      .ReadOnlyAttr("m_pTexture", &TextureState::m_pTexture);
  d.Class<QvImageInfo>("QvImageInfo")
      .Ctor<>()
      .Attr("nWidth", &QvImageInfo::nWidth)
      .Attr("nHeight", &QvImageInfo::nHeight)
      .Attr("nDepth", &QvImageInfo::nDepth)
      .Attr("nMipLevels", &QvImageInfo::nMipLevels)
      .Attr("eFormat", &QvImageInfo::eFormat)
      .Attr("eTexType", &QvImageInfo::eTexType)
      .Attr("eImageFileFormat", &QvImageInfo::eImageFileFormat);
  d.Class<QvLockData>("QvLockData")
      .Ctor<>()
      .Attr("m_nPitch", &QvLockData::m_nPitch)
      .Attr("m_pBits", &QvLockData::m_pBits);
  d.Class<Rect>("Rect").Ctor<>().Attr("x", &Rect::x).Attr("y", &Rect::y).Attr("w", &Rect::w).Attr("h", &Rect::h);
  // The object carries no methods for scripts: the database's operations are statics, declared
  // below as functions with the class name as prefix.
  d.Class<ResourceDatabase>("ResourceDatabase").Ctor<>();

  using R = ResourceDatabase;
  // Bound directly, with no wrapper adding a reference for the script as LoadMesh has for meshes.
  d.Function("ResourceDatabase_ReleaseAllResources", &R::ReleaseAllResources, "ResourceDatabase::ReleaseAllResources")
      .Function("ResourceDatabase_CheckResourceLeak", &R::CheckResourceLeak, "ResourceDatabase::CheckResourceLeak")
      .Function("ResourceDatabase_GetResourceFilePath", &R::GetResourceFilePath, "ResourceDatabase::GetResourceFilePath")
      .Function("ResourceDatabase_LoadTexture", &R::LoadTexture, "ResourceDatabase::LoadTexture")
      .Function("ResourceDatabase_GetTexture", &R::GetTexture, "ResourceDatabase::GetTexture")
      .Function("ResourceDatabase_CreateTexture", &R::CreateTexture, "ResourceDatabase::CreateTexture")
      .Function("ResourceDatabase_CreateRenderTexture", &R::CreateRenderTexture, "ResourceDatabase::CreateRenderTexture")
      .Function("ResourceDatabase_RegistResource", &R::RegistResource, "ResourceDatabase::RegistResource")
      .Function("ResourceDatabase_UnregistResource", &R::UnregistResource, "ResourceDatabase::UnregistResource");

  // Given by symbol, so reordering these enums needs no change here, unlike the name tables below.
  d.Constant("CMF_FACE_POSITIVE_X", CMF_FACE_POSITIVE_X)
      .Constant("CMF_FACE_NEGATIVE_X", CMF_FACE_NEGATIVE_X)
      .Constant("CMF_FACE_POSITIVE_Y", CMF_FACE_POSITIVE_Y)
      .Constant("CMF_FACE_NEGATIVE_Y", CMF_FACE_NEGATIVE_Y)
      .Constant("CMF_FACE_POSITIVE_Z", CMF_FACE_POSITIVE_Z)
      .Constant("CMF_FACE_NEGATIVE_Z", CMF_FACE_NEGATIVE_Z)
      .Constant("CMF_FACE_SIZE", CMF_FACE_SIZE)
      .Constant("TT_1D", TT_1D)
      .Constant("TT_2D", TT_2D)
      .Constant("TT_CUBE", TT_CUBE)
      .Constant("TT_VOLUME", TT_VOLUME)
      .Constant("TT_UNKNOWN", TT_UNKNOWN);
  // The position is the value: DEFMT_A8R8G8B8 is third and is declared as 2. With the size fixed
  // by DEFMT_COUNT, one name too many fails to compile, but one too few leaves a null pointer at
  // the end, and a swapped pair goes unnoticed.
  static const char* const kFormats[DEFMT_COUNT] = {
      "DEFMT_UNKNOWN", "DEFMT_R8G8B8", "DEFMT_A8R8G8B8", "DEFMT_X8R8G8B8", "DEFMT_R5G6B5",
      "DEFMT_X1R5G5B5", "DEFMT_A1R5G5B5", "DEFMT_A4R4G4B4", "DEFMT_R3G3B2", "DEFMT_A8",
      "DEFMT_A8R3G3B2", "DEFMT_X4R4G4B4", "DEFMT_A2B10G10R10", "DEFMT_A8B8G8R8",
      "DEFMT_X8B8G8R8", "DEFMT_G16R16", "DEFMT_A2R10G10B10", "DEFMT_A16B16G16R16", "DEFMT_A8P8",
      "DEFMT_P8", "DEFMT_L8", "DEFMT_A8L8", "DEFMT_A4L4", "DEFMT_V8U8", "DEFMT_L6V5U5",
      "DEFMT_X8L8V8U8", "DEFMT_Q8W8V8U8", "DEFMT_V16U16", "DEFMT_A2W10V10U10",
      "DEFMT_D16_LOCKABLE", "DEFMT_D32", "DEFMT_D15S1", "DEFMT_D24S8", "DEFMT_D24X8",
      "DEFMT_D24X4S4", "DEFMT_D16", "DEFMT_D32F_LOCKABLE", "DEFMT_D24FS8", "DEFMT_L16",
      "DEFMT_UYVY", "DEFMT_R8G8_B8G8", "DEFMT_YUY2", "DEFMT_G8R8_G8B8", "DEFMT_DXT1",
      "DEFMT_DXT2", "DEFMT_DXT3", "DEFMT_DXT4", "DEFMT_DXT5", "DEFMT_MULTI2_ARGB8",
      "DEFMT_VERTEXDATA", "DEFMT_INDEX16", "DEFMT_INDEX32", "DEFMT_Q16W16V16U16", "DEFMT_R16F",
      "DEFMT_G16R16F", "DEFMT_A16B16G16R16F", "DEFMT_R32F", "DEFMT_G32R32F",
      "DEFMT_A32B32G32R32F", "DEFMT_CxV8U8"};
  // The bound is exclusive, so DEFMT_COUNT itself is not given to scripts.
  for (int i = 0; i < DEFMT_COUNT; ++i) d.Constant(kFormats[i], i);
  // IFF_UNKNOWN is the last enum value and a constant too, hence the size of one more and the
  // inclusive loop: eleven names, with IFF_UNKNOWN at 10.
  static const char* const kImageFileFormats[IFF_UNKNOWN + 1] = {
      "IFF_BMP", "IFF_JPG", "IFF_TGA", "IFF_PNG", "IFF_DDS", "IFF_PPM",
      "IFF_DIB", "IFF_HDR", "IFF_PFM", "IFF_PVR", "IFF_UNKNOWN"};
  for (int i = 0; i <= IFF_UNKNOWN; ++i) d.Constant(kImageFileFormats[i], i);
  // The same scheme: RT_MESH at index 2, RT_UNKNOWN last at 8. A new type goes before RT_UNKNOWN,
  // in the enum and here alike.
  static const char* const kResourceTypes[RT_UNKNOWN + 1] = {
      "RT_TEXTURE", "RT_MATERIAL", "RT_MESH", "RT_MESH_GROUP", "RT_SKIN",
      "RT_SEQUENCE", "RT_PARTICLE", "RT_UI_ELEMENT", "RT_UNKNOWN"};
  for (int i = 0; i <= RT_UNKNOWN; ++i) d.Constant(kResourceTypes[i], i);
}

}  // namespace nsQV
