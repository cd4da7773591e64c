// A particle effect file decoded into a template particle system, kept by the resource database
// under the file's id; every instance is a clone of the template holding a reference to this.
//
// The file, in the core wire format: an object-header prologue that is read and discarded (192
// bytes plus the length of its one name; written as zeros and an empty name), then the system
// record (ParticleSystem::Serialize).
#pragma once

#include "ClientEngine/Resource/ResourceDatabase.h"

namespace nsQV {

class ParticleSystem;
class QvSerializer;

class ParticleResource : public QvEngineResource {
 public:
  // The template comes from the object system, as a "ParticleSystem" object.
  ParticleResource();
  ~ParticleResource() override;

  // The prologue and the template's system record; false when the record cannot be decoded.
  bool Serialize(QvSerializer& ar);
  // A clone of the template holding one reference to this resource; it belongs to the caller.
  ParticleSystem* CreateParticleSystem();
  // The template goes with the last reference.
  void OnRelease() override;

  ParticleSystem* GetTemplate() const { return m_pTemplate; }

 private:
  ParticleSystem* m_pTemplate;
};

}  // namespace nsQV
