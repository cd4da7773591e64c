// The back end's functions as scripts call them, with the renderer-identity and buffer-map
// constants. Handles travel as numbers; out-parameters come back as results.
#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"

namespace nsQV {

namespace {

// The drawable's size: width, then height.
struct SSurfaceSize {
  // Both start at zero, so the result is defined even if RI_GetSurfaceSize leaves its reference
  // parameters untouched: the script then gets 0, 0.
  int nWidth = 0;
  int nHeight = 0;
};

}  // namespace

// The struct is only a carrier for two results. It has no type entry, and what reaches the script
// is the pair of numbers pushed by the return rule below.
template <>
struct QvLuaIsMarker<SSurfaceSize> : std::true_type {};

// Specializations of an nsQV template cannot be written inside the unnamed namespace, so that
// namespace is closed before this and reopened after it. The rule must also come before
// DeclareDevice, whose lambda returns the struct.
template <>
struct QvLuaRet<SSurfaceSize> {
  using Class = void;
  static constexpr QvLuaResult kResult = QvLuaResult::Value;
  // Keep puts the results on the Lua stack itself and notes their number in out.d. For a 1280 by
  // 720 surface it pushes 1280, then 720, and sets out.d to 2. The count has to match the pushes,
  // so a further result means changing both.
  static void Keep(const SSurfaceSize& r, QvLuaSlot& out) {
    lua_State* L = QvLuaCallingState();
    lua_pushinteger(L, r.nWidth);
    lua_pushinteger(L, r.nHeight);
    out.d = 2;
  }
};

namespace {

void DeclareDevice(QvCoreDecl& d) {
  // Plain functions are bound by address. Where a signature does not suit scripts, a captureless
  // lambda adapts it, and the unary plus turns the lambda into an ordinary function pointer.
  d.Function("RI_RendererIdentity", &RI_RendererIdentity)
      .Function("RI_GetSurfaceSize",
                +[] {
                  SSurfaceSize size;
                  // Lua numbers cannot be passed by reference, so the two out-parameters land in a
                  // local struct that is returned by value.
                  RI_GetSurfaceSize(size.nWidth, size.nHeight);
                  return size;
                })
      .Function("RI_Init", &RI_Init)
      .Function("RI_Unit", &RI_Unit)
      .Function("RI_ProcessDeviceLost", &RI_ProcessDeviceLost)
      .Function("RI_Name", &RI_Name)
      .Function("RI_SetClearColor", &RI_SetClearColor)
      .Function("RI_SetClearDepth", &RI_SetClearDepth)
      .Function("RI_SetClearStencil", &RI_SetClearStencil)
      .Function("RI_Clear", &RI_Clear)
      .Function("RI_CreateDeviceHandle", &RI_CreateDeviceHandle)
      .Function("RI_DestoryDeviceHandle", &RI_DestoryDeviceHandle)
      .Function("RI_Begin", &RI_Begin)
      .Function("RI_End", &RI_End)
      .Function("RI_Present", &RI_Present)
      .Function("RI_SetViewPort", &RI_SetViewPort);
}

void DeclareShaders(QvCoreDecl& d) {
  // The program is built into the resource, which takes what linking found.
  d.Function("RI_CompileShader",
             +[](QvShaderResource& resource, const char* szVSSource, const char* szFSSource) {
               resource.Compile(szVSSource, szFSSource);
               // The handle is read from the resource after Compile has run, and it is all the
               // script gets back; reading it earlier would return the handle from before the
               // build.
               return resource.m_shaderObj;
             })
      .Function("RI_CreateShader", +[](unsigned nProgram) { return RI_CreateShader(nProgram); })
      .Function("RI_DestroyShaderObject", +[](unsigned nProgram) { RI_DestroyShaderObject(nProgram); })
      .Function("RI_SetShaderObject", +[](unsigned nProgram) { RI_SetShaderObject(nProgram); })
      // No more bytes than the uniform holds are read.
      .Function("RI_SetShaderParameter", +[](const ShaderParam& param, int nBytes, const void* pData) {
        // The request is cut to the uniform's size. With dataSize 64, a request for 100 bytes
        // becomes 64, and one for 16 stays 16, so pData must point to at least the smaller of the
        // two numbers.
        if (nBytes > param.dataSize) nBytes = param.dataSize;
        // The test comes after the cut so that it also catches a parameter whose dataSize is zero,
        // besides zero or negative requests and a null pointer. Such calls do nothing and report
        // nothing.
        if (nBytes <= 0 || !pData) return;
        // The back end takes no ShaderParam here, only its parts; whether the data are bone
        // matrices is worked out from the semantic and passed as a flag.
        RI_SetShaderParameter(param.type, param.index, param.semantic == BONE_MATRICES, nBytes,
                              static_cast<const unsigned char*>(pData));
      });
}

void DeclareBuffers(QvCoreDecl& d) {
  // Buffers are made, mapped, unmapped and destroyed through direct bindings, so a script has to
  // pair those calls itself. RI_DrawBatch differs: it takes the batch object and hands on what its
  // DrawCall() yields, which also suits the types entered as derived from DrawBatchData.
  d.Function("RI_CreateVertexBuffer", &RI_CreateVertexBuffer)
      .Function("RI_CreateIndexBuffer", &RI_CreateIndexBuffer)
      .Function("RI_MapVertexBuffer", &RI_MapVertexBuffer)
      .Function("RI_UnMapVertexBuffer", &RI_UnMapVertexBuffer)
      .Function("RI_MapIndexBuffer", &RI_MapIndexBuffer)
      .Function("RI_UnMapIndexBuffer", &RI_UnMapIndexBuffer)
      .Function("RI_DestroyVertexBuffer", &RI_DestroyVertexBuffer)
      .Function("RI_DestroyIndexBuffer", &RI_DestroyIndexBuffer)
      .Function("RI_CreateInputLayout", &RI_CreateInputLayout)
      .Function("RI_DestoryInputLayout", &RI_DestoryInputLayout)
      .Function("RI_DrawBatch", +[](DrawBatchData& batch) { RI_DrawBatch(batch.DrawCall()); })
      .Function("RI_DrawQuad", &RI_DrawQuad);
}

void DeclareStates(QvCoreDecl& d) {
  using Full = void (*)(SBlendDesc&, SDepthStencilDesc&, SRasterizerDesc&, SSamplerDesc&);
  using NoSampler = void (*)(SBlendDesc&, SDepthStencilDesc&, SRasterizerDesc&);
  // An overloaded function has no single address, so each cast picks one signature, and repeated
  // script names form the overload set. Creating and destroying take the same three state types by
  // pointer; setting and restoring share the same five forms, an int or one of four state types by
  // reference. A new state type should be added to both halves of a pair.
  d.Function("RI_CreateSampler", &RI_CreateSampler)
      .Function("RI_DestroySampler", &RI_DestroySampler)
      .Function("RI_InitStateDesc", static_cast<Full>(&RI_InitStateDesc))
      .Function("RI_InitStateDesc", static_cast<NoSampler>(&RI_InitStateDesc))
      .Function("RI_CreateState", static_cast<void (*)(QvBlendState*)>(&RI_CreateState))
      .Function("RI_CreateState", static_cast<void (*)(QvDepthStencilState*)>(&RI_CreateState))
      .Function("RI_CreateState", static_cast<void (*)(QvRasterizerState*)>(&RI_CreateState))
      .Function("RI_DestroyState", static_cast<void (*)(QvBlendState*)>(&RI_DestroyState))
      .Function("RI_DestroyState", static_cast<void (*)(QvDepthStencilState*)>(&RI_DestroyState))
      .Function("RI_DestroyState", static_cast<void (*)(QvRasterizerState*)>(&RI_DestroyState))
      .Function("RI_SetState", static_cast<void (*)(int)>(&RI_SetState))
      .Function("RI_SetState", static_cast<void (*)(QvBlendState&)>(&RI_SetState))
      .Function("RI_SetState", static_cast<void (*)(QvDepthStencilState&)>(&RI_SetState))
      .Function("RI_SetState", static_cast<void (*)(QvRasterizerState&)>(&RI_SetState))
      .Function("RI_SetState", static_cast<void (*)(SamplerState&)>(&RI_SetState))
      .Function("RI_RestoreState", static_cast<void (*)(int)>(&RI_RestoreState))
      .Function("RI_RestoreState", static_cast<void (*)(QvBlendState&)>(&RI_RestoreState))
      .Function("RI_RestoreState", static_cast<void (*)(QvDepthStencilState&)>(&RI_RestoreState))
      .Function("RI_RestoreState", static_cast<void (*)(QvRasterizerState&)>(&RI_RestoreState))
      .Function("RI_RestoreState", static_cast<void (*)(SamplerState&)>(&RI_RestoreState));
}

void DeclareTextures(QvCoreDecl& d) {
  d.Function("RI_GetImageInfoFromMemory", &RI_GetImageInfoFromMemory)
      .Function("RI_CreateTextureFromMemory", &RI_CreateTextureFromMemory)
      .Function("RI_CreateTexture", &RI_CreateTexture)
      .Function("RI_DestroyTexture", &RI_DestroyTexture)
      .Function("RI_MapTexture", &RI_MapTexture)
      .Function("RI_UnmapTexture", &RI_UnmapTexture);
}

}  // namespace

void DeclareQvClientEngineBackEnd(QvCoreDecl& d) {
  DeclareDevice(d);
  DeclareShaders(d);
  DeclareBuffers(d);
  DeclareStates(d);
  DeclareTextures(d);
  // The first five are renderer identities, to be compared with what RI_RendererIdentity returns;
  // the other five are access modes for mapping. They are taken from the C++ enumerators, so
  // scripts should use the names and not fixed numbers.
  d.Constant("D3D9Renderer", D3D9Renderer)
      .Constant("D3D11Renderer", D3D11Renderer)
      .Constant("OpenGLES2Renderer", OpenGLES2Renderer)
      .Constant("OpenGLRenderer", OpenGLRenderer)
      .Constant("NULLRenderer", NULLRenderer)
      .Constant("MAP_READ", MAP_READ)
      .Constant("MAP_WRITE", MAP_WRITE)
      .Constant("READ_WRITE", READ_WRITE)
      .Constant("WRITE_DISCARD", WRITE_DISCARD)
      .Constant("MAP_WRITE_NO_OVERWRITE", MAP_WRITE_NO_OVERWRITE);
}

}  // namespace nsQV
