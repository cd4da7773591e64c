-- The resource database and textures: classes, functions, and the cube-face, texture-type,
-- data-format, image-file-format and resource-type constants.

local function numbered(names, out)
  for i, name in ipairs(names) do out[name] = i - 1 end
  return out
end

local constants = {}
numbered({ "CMF_FACE_POSITIVE_X", "CMF_FACE_NEGATIVE_X", "CMF_FACE_POSITIVE_Y", "CMF_FACE_NEGATIVE_Y",
  "CMF_FACE_POSITIVE_Z", "CMF_FACE_NEGATIVE_Z", "CMF_FACE_SIZE" }, constants)
numbered({ "TT_1D", "TT_2D", "TT_CUBE", "TT_VOLUME", "TT_UNKNOWN" }, constants)
numbered({ "DEFMT_UNKNOWN", "DEFMT_R8G8B8", "DEFMT_A8R8G8B8", "DEFMT_X8R8G8B8", "DEFMT_R5G6B5",
  "DEFMT_X1R5G5B5", "DEFMT_A1R5G5B5", "DEFMT_A4R4G4B4", "DEFMT_R3G3B2", "DEFMT_A8", "DEFMT_A8R3G3B2",
  "DEFMT_X4R4G4B4", "DEFMT_A2B10G10R10", "DEFMT_A8B8G8R8", "DEFMT_X8B8G8R8", "DEFMT_G16R16",
  "DEFMT_A2R10G10B10", "DEFMT_A16B16G16R16", "DEFMT_A8P8", "DEFMT_P8", "DEFMT_L8", "DEFMT_A8L8", "DEFMT_A4L4",
  "DEFMT_V8U8", "DEFMT_L6V5U5", "DEFMT_X8L8V8U8", "DEFMT_Q8W8V8U8", "DEFMT_V16U16", "DEFMT_A2W10V10U10",
  "DEFMT_D16_LOCKABLE", "DEFMT_D32", "DEFMT_D15S1", "DEFMT_D24S8", "DEFMT_D24X8", "DEFMT_D24X4S4", "DEFMT_D16",
  "DEFMT_D32F_LOCKABLE", "DEFMT_D24FS8", "DEFMT_L16", "DEFMT_UYVY", "DEFMT_R8G8_B8G8", "DEFMT_YUY2",
  "DEFMT_G8R8_G8B8", "DEFMT_DXT1", "DEFMT_DXT2", "DEFMT_DXT3", "DEFMT_DXT4", "DEFMT_DXT5", "DEFMT_MULTI2_ARGB8",
  "DEFMT_VERTEXDATA", "DEFMT_INDEX16", "DEFMT_INDEX32", "DEFMT_Q16W16V16U16", "DEFMT_R16F", "DEFMT_G16R16F",
  "DEFMT_A16B16G16R16F", "DEFMT_R32F", "DEFMT_G32R32F", "DEFMT_A32B32G32R32F", "DEFMT_CxV8U8" }, constants)
numbered({ "IFF_BMP", "IFF_JPG", "IFF_TGA", "IFF_PNG", "IFF_DDS", "IFF_PPM", "IFF_DIB", "IFF_HDR", "IFF_PFM",
  "IFF_PVR", "IFF_UNKNOWN" }, constants)
numbered({ "RT_TEXTURE", "RT_MATERIAL", "RT_MESH", "RT_MESH_GROUP", "RT_SKIN", "RT_SEQUENCE", "RT_PARTICLE",
  "RT_UI_ELEMENT", "RT_UNKNOWN" }, constants)

return {
  classes = {
    { "QvEngineResource", ctor = true, methods = { "GetName", "SetName", "GetResourceID", "Release", "Type" } },
    { "ResourceDatabase", ctor = true },
    { "TextureBase", base = "QvEngineResource", ctor = true,
      methods = { "GetMipMapCount", "GetWidth", "GetHeight", "GetSize", "GetFormat", "Type", "EnableGammaCorrect",
        "IsGammaCorrect", "Map", "Unmap", "GetHandle" } },
    { "Texture2D", base = "TextureBase", ctor = true },
    { "TextureCube", base = "TextureBase", ctor = true, methods = { "Create" } },
    { "TextureState", ctor = true, methods = { "GetName", "GetIndex", "GetType", "BindTexture" },
      attrs = { "m_pTextureStateInfo", "m_pTexture" } },
    { "TextureStateInfo", ctor = true, attrs = { "m_TextureName", "m_shader", "m_index", "m_TextureType" } },
    { "QvImageInfo", ctor = true,
      attrs = { "nWidth", "nHeight", "nDepth", "nMipLevels", "eFormat", "eTexType", "eImageFileFormat" } },
    { "QvLockData", ctor = true, attrs = { "m_nPitch", "m_pBits" } },
    { "Rect", ctor = true, attrs = { "x", "y", "w", "h" } },
  },
  functions = {
    "ResourceDatabase_ReleaseAllResources", "ResourceDatabase_CheckResourceLeak",
    "ResourceDatabase_GetResourceFilePath", "ResourceDatabase_LoadTexture", "ResourceDatabase_GetTexture",
    "ResourceDatabase_CreateTexture", "ResourceDatabase_CreateRenderTexture", "ResourceDatabase_RegistResource",
    "ResourceDatabase_UnregistResource",
  },
  constants = constants,
}
