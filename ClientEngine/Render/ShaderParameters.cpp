/*
 * Supplies engine data for shader uniforms with known names. A name is matched in one table to
 * give a semantic, the semantic picks a builder from a second table, and the builder's Build
 * returns a pointer and a byte count. The builders made here can be looked up only after
 * CreateParameterBuilders has run, and the globals they read must be set before Build is called.
 */
#include "ClientEngine/Render/ShaderParameters.h"

#include <strings.h>

#include "ClientEngine/Render/Renderer.h"

namespace nsQV {

// Indexed by EParamSemantic, so the order must match the enum: "World" is entry 12, as
// WORLD_MATRIX is 12. A name inserted in only one of the two shifts the later matches.
const char* const ParametersName[NO_SEMANTIC] = {
    "VPMat",       "VMat",       "EyePos",         "CameraRight", "CameraUp",    "CameraDir",
    "ScreenSize",  "UIResolution", "LightPos",     "LightDir",    "LightIntensity", "LightColor",
    "World",       "WorldRotate", "WVPMat",        "BoneMatrices", "ParticleScreenAlignment",
};

Vec3 g_lightPos{0, 0, 0};
Vec3 g_lightDir{0, 0, 0};
float g_lightIntensity = 0;
Color g_lightColor{0, 0, 0, 0};
const Matrix4* g_pCurSkinBoneMatrices = nullptr;
int g_nCurSkinBoneMatrixCount = 0;

namespace {

// Filled by the ParameterBuilder constructor; a null entry means the semantic has no builder.
ParameterBuilder* g_mParameterBuilders[NO_SEMANTIC] = {};

// Builders whose data is one engine global of fixed size.
class GlobalParameterBuilder final : public ParameterBuilder {
 public:
  GlobalParameterBuilder(EParamSemantic eSemantic, const void* pData, int nBytes)
      : ParameterBuilder(eSemantic), m_pData(static_cast<const unsigned char*>(pData)), m_nBytes(nBytes) {}
  const unsigned char* Build(int& nBytes) override {
    nBytes = m_nBytes;
    return m_pData;
  }

 private:
  // Keeps the address, not a copy, so a change to the global is seen without building again.
  const unsigned char* m_pData;
  int m_nBytes;
};

class WorldViewProjMatrixBuilder final : public ParameterBuilder {
 public:
  WorldViewProjMatrixBuilder() : ParameterBuilder(WORLD_VIEW_PROJ_MATRIX) {}
  const unsigned char* Build(int& nBytes) override {
    // World first, then view and projection.
    Matrix4_Multiply(g_matWiewProj, g_matWorld, m_matWVP);
    nBytes = sizeof(Matrix4);
    return reinterpret_cast<const unsigned char*>(m_matWVP._v);
  }

 private:
  // A member because Build returns a pointer into it; the next Build overwrites the product.
  Matrix4 m_matWVP;
};

class BoneMatricesBuilder final : public ParameterBuilder {
 public:
  BoneMatricesBuilder() : ParameterBuilder(BONE_MATRICES) {}
  const unsigned char* Build(int& nBytes) override {
    // Both must hold: 20 matrices give 20 * sizeof(Matrix4) bytes, while a null palette or a count
    // of 0 gives null and 0 bytes.
    const bool bPalette = g_pCurSkinBoneMatrices && g_nCurSkinBoneMatrixCount > 0;
    nBytes = bPalette ? g_nCurSkinBoneMatrixCount * static_cast<int>(sizeof(Matrix4)) : 0;
    return bPalette ? reinterpret_cast<const unsigned char*>(g_pCurSkinBoneMatrices) : nullptr;
  }
};

}  // namespace

EParamSemantic GetParameterSemantic(const char* szName) {
  if (!szName) return NO_SEMANTIC;
  for (int i = 0; i < NO_SEMANTIC; ++i) {
    if (strcasecmp(szName, ParametersName[i]) == 0) return static_cast<EParamSemantic>(i);
  }
  return NO_SEMANTIC;
}

ParameterBuilder::ParameterBuilder(EParamSemantic eSemantic) {
  // The first builder for a semantic keeps the slot. NO_SEMANTIC equals the table's length, so it
  // must be kept out.
  if (eSemantic >= 0 && eSemantic < NO_SEMANTIC && !g_mParameterBuilders[eSemantic])
    g_mParameterBuilders[eSemantic] = this;
}

ParameterBuilder* GetSementaicParamterBuilder(EParamSemantic eSemantic) {
  // Null also for a valid semantic without a builder; CreateParameterBuilders makes none for
  // VIEW_MATRIX, for instance.
  return eSemantic >= 0 && eSemantic < NO_SEMANTIC ? g_mParameterBuilders[eSemantic] : nullptr;
}

void CreateParameterBuilders() {
  // Function statics: made by the first renderer, in this order, and kept for the process.
  static GlobalParameterBuilder world(WORLD_MATRIX, g_matWorld._v, sizeof(Matrix4));
  static WorldViewProjMatrixBuilder worldViewProj;
  static GlobalParameterBuilder viewProj(VIEW_PROJ_MATRIX, g_matWiewProj._v, sizeof(Matrix4));
  static GlobalParameterBuilder eye(EYE_POS, &g_vEyePos, sizeof(Vec3));
  static GlobalParameterBuilder right(CAMERA_RIGHT, &g_vCameraRight, sizeof(Vec3));
  static GlobalParameterBuilder up(CAMERA_UP, &g_vCameraUp, sizeof(Vec3));
  static GlobalParameterBuilder dir(CAMERA_DIR, &g_vCameraDir, sizeof(Vec3));
  static GlobalParameterBuilder screen(SCREEN_SIZE, &g_vScreenSize, sizeof(Vec4));
  static GlobalParameterBuilder uiResolution(UI_RESOLUTION, &g_vUIResolution, sizeof(Vec4));
  static GlobalParameterBuilder lightPos(LIGHT_POS, &g_lightPos, sizeof(Vec3));
  static GlobalParameterBuilder lightDir(LIGHT_DIR, &g_lightDir, sizeof(Vec3));
  static GlobalParameterBuilder lightIntensity(LIGHT_INTENSITY, &g_lightIntensity, sizeof(float));
  static GlobalParameterBuilder lightColor(LIGHT_COLOR, &g_lightColor, sizeof(Color));
  static BoneMatricesBuilder bones;
}

}  // namespace nsQV
