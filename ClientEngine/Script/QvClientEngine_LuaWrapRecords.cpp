// Plain records scripts read and fill: material parameters, shader macros and variable
// parameters, a texture with its sampler, and the profiling mark.
#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"

namespace nsQV {

void DeclareQvClientEngineRecords(QvCoreDecl& d) {
  d.Class<STextureParamInfo>("STextureParamInfo")
      .Ctor<>()
      .Attr("nTextureName", &STextureParamInfo::nTextureName)
      .Attr("nTextureResourceID", &STextureParamInfo::nTextureResourceID);
  d.Class<SSamplerParamInfo>("SSamplerParamInfo")
      .Ctor<>()
      .Attr("nSamplerName", &SSamplerParamInfo::nSamplerName)
      .Attr("dSampler", &SSamplerParamInfo::dSampler);
  d.Class<STextureSampler>("STextureSampler")
      .Ctor<>()
      .Attr("resID", &STextureSampler::resID)
      .Attr("sampler", &STextureSampler::sampler);
  d.Class<SShaderMacro>("SShaderMacro")
      .Ctor<>()
      .Ctor<const char*, const char*>()
      .Attr("strName", &SShaderMacro::strName)
      .Attr("strDefinition", &SShaderMacro::strDefinition);
  // The value bytes belong to the material holding the parameter.
  d.Class<SVariableParam>("SVariableParam")
      .Ctor<>()
      .Attr("shader", &SVariableParam::shader)
      .Attr("strParamName", &SVariableParam::strParamName)
      .Attr("nByteCount", &SVariableParam::nByteCount)
      .ReadOnlyAttr("pValue", &SVariableParam::pValue);
  d.Class<AutoProfileTime>("AutoProfileTime")
      .Ctor<const char*>()
      .Attr("time", &AutoProfileTime::time)
      .Attr("prestr", &AutoProfileTime::prestr);
}

}  // namespace nsQV
