// The back end: the only code that calls the GPU API. Free functions named RI_ create and destroy
// GPU objects, translate the engine's enumerations, build shader programs, apply and restore
// render states, upload uniforms and draw. Everything here runs on the render side unless noted.
//
// Between draws GL stays at its defaults, except for the current program, the bound buffers, the
// enabled attribute arrays of the current layout and the textures bound on the units: a state
// object sets only what differs from GL's defaults and puts exactly that back when restored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ClientEngine/Render/TextureFormat.h"
#include "ClientEngine/Render/VertexElement.h"
#include "Core/Math/QvVector.h"

namespace nsQV {

struct DisplayMode;
struct SBlendDesc;
struct SDepthStencilDesc;
struct SRasterizerDesc;
struct SSamplerDesc;
class QvBlendState;
class QvDepthStencilState;
class QvRasterizerState;
class SamplerState;

enum ERendererIdentity {
  D3D9Renderer = 0,
  D3D11Renderer = 1,
  OpenGLES2Renderer = 2,
  OpenGLRenderer = 3,
  NULLRenderer = 4,
};

enum EClearFlag : unsigned { CF_COLOR = 1, CF_DEPTH = 2, CF_STENCIL = 4 };

// One blend call of a blend state and the call that puts GL's default back.
struct SBlendSetting {
  enum EKind : uint8_t { EQUATION, FUNCTION, EQUATION_SEPARATE, FUNCTION_SEPARATE, COLOR_MASK };
  EKind eKind;
  unsigned aValues[4];
};

struct SBlendHandle {
  bool bBlend = false;  // blending on for the first target; otherwise the state sets nothing
  int nCount = 0;
  SBlendSetting aSettings[5];
};

struct SDepthStencilHandle {
  bool bDepthTest = false;
  bool bDepthWrite = true;
  unsigned nDepthFunc = 0;
  bool bStencil = false;  // the stencil part exists
  unsigned nFace = 0;
  unsigned nReadMask = 0xFFFFFFFFu;
  unsigned nWriteMask = 0xFFFFFFFFu;
  unsigned nStencilFunc = 0;
  unsigned nFailOp = 0, nDepthFailOp = 0, nPassOp = 0;
  int nStencilRef = 0;
};

struct SRasterizerHandle {
  bool bCullEnable = false;
  unsigned nCullFace = 0;
  unsigned nFrontFace = 0;
  float fOffsetFactor = 0.0f;
  float fOffsetUnits = 0.0f;
  bool bScissor = false;
  bool bSampleCoverage = false;
};

// Texture parameters a sampler sets when a texture is bound, and their GL defaults.
struct SES2SamplerHandle {
  struct SPair { unsigned nName; int nValue; };
  SPair aSet[4];
  SPair aRestore[4];
  int nCount = 0;
};

// What a draw needs of a draw batch: GPU buffer names, the layout id, the primitive and ranges.
struct SDrawCall {
  unsigned nVertexBuffer = 0;
  unsigned nIndexBuffer = 0;  // 0: a non-indexed draw
  int nInputLayout = 0;
  ETopology topology = PT_TRIANGLES;
  uint32_t numPrimitive = 0;
  uint32_t nIndexOffset = 0;
  uint32_t numIndices = 0;
  uint32_t nVertexOffset = 0;
};

// What linking a program found, in the order GL reports it; the shader resource records it.
struct SProgramReflection {
  struct SSampler {
    std::string strName;
    int nUnit;
    ETextureType eType;
  };
  struct SUniform {
    std::string strName;  // without an array subscript
    unsigned nType;       // GL uniform type
    int nLocation;
    int nDataSize;        // bytes of the whole array
    int nDataCount;       // array size
  };
  std::vector<EVertexElementUsage> vUsages;  // attributes the engine knows
  std::vector<SSampler> vSamplers;
  std::vector<SUniform> vUniforms;
};

int RI_RendererIdentity();
const char* RI_Name();

bool RI_Init(DisplayMode& mode);
void RI_Unit();
bool RI_Begin();
void RI_End();
bool RI_Present();
bool RI_ProcessDeviceLost(DisplayMode& mode);
int RI_CreateDeviceHandle();
void RI_DestoryDeviceHandle();
void RI_GetSurfaceSize(int& nWidth, int& nHeight);

void RI_SetClearColor(const Color& color);
void RI_SetClearDepth(float fDepth);
void RI_SetClearStencil(int nStencil);
void RI_SetViewPort(int x, int y, int nWidth, int nHeight);
void RI_Clear(unsigned nFlags);

unsigned RI_CreateVertexBuffer(const void* pData, int nSize, bool bDynamic);
unsigned RI_CreateIndexBuffer(const void* pData, int nSize, bool bDynamic);
void RI_DestroyVertexBuffer(unsigned nBuffer);
void RI_DestroyIndexBuffer(unsigned nBuffer);
// Staged in CPU memory and uploaded at unmap; the map flags are not used.
void* RI_MapVertexBuffer(unsigned nBuffer, int nOffset, int nSize, int nFlag);
void RI_UnMapVertexBuffer(unsigned nBuffer);
void* RI_MapIndexBuffer(unsigned nBuffer, int nOffset, int nSize, int nFlag);
void RI_UnMapIndexBuffer(unsigned nBuffer);

int RI_CreateInputLayout(const VertexElement* pElements, int nCount);
void RI_DestoryInputLayout(int nLayout);
void RI_SetState(int nLayout);
void RI_RestoreState(int nLayout);

void RI_DrawBatch(const SDrawCall& call);
// Test seam: sees every batch RI_DrawBatch is about to draw; null in the engine.
extern void (*g_pfnTraceDrawBatch)(const SDrawCall& call);
// Two triangles from a to b with texture coordinates (0,0)-(1,1), from client memory.
void RI_DrawQuad(const Vec2& a, const Vec2& b);

// Links a program from GLSL ES sources; 0 on failure (logged). Render side.
unsigned BuildShader(const char* szVertexSource, const char* szFragmentSource,
                     SProgramReflection& reflection);
// The same from the main thread: builds on the render side and waits for the result.
unsigned RI_CompileShader(const char* szVertexSource, const char* szFragmentSource,
                          SProgramReflection& reflection);
bool RI_CreateShader(unsigned& nProgram);
void RI_SetShaderObject(unsigned& nProgram);
void RI_DestroyShaderObject(unsigned& nProgram);
// Uploads to the current program; mat4 data is transposed unless it is the bone palette.
void RI_SetShaderParameter(unsigned nType, int nLocation, bool bBonePalette, int nBytes,
                           const unsigned char* pData);

void RI_InitStateDesc(SBlendDesc& blend, SDepthStencilDesc& depthStencil,
                      SRasterizerDesc& rasterizer, SSamplerDesc& sampler);
void RI_InitStateDesc(SBlendDesc& blend, SDepthStencilDesc& depthStencil,
                      SRasterizerDesc& rasterizer);

void RI_CreateState(QvBlendState* pState);
void RI_DestroyState(QvBlendState* pState);
void RI_SetState(QvBlendState& state);
void RI_RestoreState(QvBlendState& state);
void RI_CreateState(QvDepthStencilState* pState);
void RI_DestroyState(QvDepthStencilState* pState);
void RI_SetState(QvDepthStencilState& state);
void RI_RestoreState(QvDepthStencilState& state);
void RI_CreateState(QvRasterizerState* pState);
void RI_DestroyState(QvRasterizerState* pState);
void RI_SetState(QvRasterizerState& state);
void RI_RestoreState(QvRasterizerState& state);

SES2SamplerHandle* RI_CreateSampler(const SSamplerDesc& desc);
void RI_DestroySampler(SES2SamplerHandle* pHandle);
// A sampler state makes its handle the one of its texture unit until it is restored.
void RI_SetState(SamplerState& state);
void RI_RestoreState(SamplerState& state);
// Binds a texture on a unit and applies the unit's sampler; a null sampler is the default one.
void RI_SetTexture(int nUnit, ETextureType eType, unsigned nTexture, bool bHasMipmaps);
void RI_RestoreTexture(int nUnit, ETextureType eType, unsigned nTexture, bool bHasMipmaps);

// Every level from 0 to nLevel (the texture's mip count) gets storage.
unsigned RI_CreateTexture(int nWidth, int nHeight, int nDepth, EFormat eFormat, int nLevel,
                          ETextureType eType, bool bDynamic, ERenderTargetType eRTType);
// A texture from a whole PVR image, uploaded by the PVR layer (which decodes what the context
// cannot take); 0 on failure, with a "ClientError" line. The size arguments are not used: the
// image's header holds them.
unsigned RI_CreateTextureFromMemory(const void* pData, unsigned nSize, unsigned nWidth,
                                    unsigned nHeight, unsigned nMipLevels, EFormat eFormat,
                                    bool bDynamic);
// The same from a PVR file (a path from the working folder); info and nDataSize get what its
// header says.
unsigned RI_CreateTextureFromFile(const char* szPath, QvImageInfo& info, unsigned& nDataSize);
// Main thread, no GL: the description of a PVR image; false, with a "ClientError" line, when the
// header cannot be read.
bool RI_GetImageInfoFromMemory(const void* pData, unsigned nSize, QvImageInfo& info);
void RI_DestroyTexture(unsigned nTexture);
// Maps a rectangle of a level for writing; false for a format without a GL form or a rectangle
// outside the level. The bytes go to GL at unmap.
bool RI_MapTexture(unsigned nTexture, int nLevel, EFormat eFormat, QvLockData& lockData,
                   const Rect& rect, int nFlag);
void RI_UnmapTexture(unsigned nTexture, int nLevel);

// One attachment point of a frame buffer: a texture (whose render buffer must be 0), a render
// buffer, or nothing.
struct SFrameBufferAttachment {
  unsigned nTexture = 0;
  unsigned nRenderBuffer = 0;
  bool bPresent = false;
};

unsigned RI_CreateFrameBuffer();
void RI_DestroyFrameBuffer(unsigned nFrameBuffer);
// A render buffer of that size: RGB565 for a colour target whatever the format, else by the
// format; depth targets and unknown formats get 16-bit depth. 0, with a "ClientError" line, for
// a side outside 0 to the device's limit.
unsigned RI_CreateRenderBuffer(int nWidth, int nHeight, EFormat eFormat, ERenderTargetType eType);
void RI_DestroyRenderBuffer(unsigned nRenderBuffer);
// Binds the frame buffer with those attachments (an absent one detached) and logs an incomplete
// result; returns the frame buffer bound before, and the render buffer bound before in
// nPreRenderBuffer.
unsigned RI_SetFrameBuffer(unsigned nFrameBuffer, const SFrameBufferAttachment& color,
                           const SFrameBufferAttachment& depthStencil, unsigned& nPreRenderBuffer);
void RI_RestoreFrameBuffer(unsigned nPreFrameBuffer, unsigned nPreRenderBuffer);
// The largest side both a render buffer and a texture may have on this device, read when the
// back end starts; any thread.
int RI_GetMaxRenderTargetSize();

}  // namespace nsQV
