#include "ClientEngine/Sound/QvSoundSystem.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <list>

#include "Core/IO/QvFileSystem.h"
#include "Core/Base/QvLog.h"
#include "Core/IO/QvStream.h"

namespace nsQV {

bool QvSoundSystem::m_bInitialized = false;
bool QvSoundSystem::m_bEnable = true;

namespace {
QvSoundSystem* g_pSoundSystem = nullptr;
ALuint g_sources[kSoundSourceCount];
std::list<ALuint> g_lSoundSources;  // the order in which sources are tried
// Sources handed out for a sound started paused. Such a source is still AL_INITIAL, which reads
// as free, so it is held until the script plays or stops it.
std::list<ALuint> s_lHeldSources;

// freealut refuses to work while an OpenAL error is pending, and calls with a stale or busy
// source (kNoFreeSource among them) leave one behind: clear it before every call into freealut.
void ClearALError() { alGetError(); }

uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t LoadBE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// freealut's in-memory reader checks each read against the size of the whole image rather than
// against what is left of it, so a damaged header sends it past the end. It is handed only images
// in which every part it will read lies inside; this walks them the way freealut does.
bool IsWholeSoundImage(const uint8_t* data, uint32_t size) {
  if (size < 4) return false;
  if (memcmp(data, "RIFF", 4) == 0) {
    if (size < 12 || memcmp(data + 8, "WAVE", 4) != 0) return false;
    for (uint64_t pos = 12;;) {
      if (pos + 8 > size) return false;
      const bool isData = memcmp(data + pos, "data", 4) == 0;
      const uint32_t length = LoadLE32(data + pos + 4);
      pos += 8;
      if (pos + length > size) return false;
      if (isData) return true;
      pos += length;
      if ((length & 1) && pos < size) ++pos;  // chunks are padded to even sizes
    }
  }
  if (memcmp(data, ".snd", 4) == 0) {
    const uint32_t kHeader = 24;
    if (size < kHeader) return false;
    const uint32_t offset = LoadBE32(data + 4), length = LoadBE32(data + 8);
    if (offset < kHeader || offset > size) return false;
    // A length of -1 means "up to the end", which freealut measures leaving out a header's size.
    if (length == 0xFFFFFFFF) return size - offset >= kHeader;
    return uint64_t(offset) + length <= size;
  }
  return true;  // freealut reads the tag alone and refuses the rest
}

void Hold(ALuint source) { s_lHeldSources.push_back(source); }
void Unhold(ALuint source) { s_lHeldSources.remove(source); }
bool IsHeld(ALuint source) {
  return std::find(s_lHeldSources.begin(), s_lHeldSources.end(), source) != s_lHeldSources.end();
}
}  // namespace

QvSound::~QvSound() {
  if (m_nBuffer != 0) alDeleteBuffers(1, &m_nBuffer);
}

void QvSound::Release() {
  if (GetRefCount() == 0 && m_pOwner) {
    auto it = m_pOwner->m_Sounds.find(m_strName);
    if (it != m_pOwner->m_Sounds.end() && it->second == this) m_pOwner->m_Sounds.erase(it);
  }
  QvRefObject::Release();
}

bool QvSound::Load(const QvStringA& name, bool, ESoundType type) {
  QvDataBuffer file;
  if (!QvFileSystem::LoadStreamFile(name.GetString(), &file)) {
    WriteLog("ClientError", "Cann't load sound resource [%s]!!!", name.GetString());
    return false;
  }
  m_eType = type;
  if (!IsWholeSoundImage(file.GetData(0), file.GetSize())) return false;
  ClearALError();
  m_nBuffer = alutCreateBufferFromFileImage(file.GetData(0), ALsizei(file.GetSize()));
  return m_nBuffer != AL_NONE;
}

unsigned int QvSound::Play(bool loop, bool paused) {
  ALuint source = GetAvalibleSource();
  alSourcei(source, AL_BUFFER, ALint(m_nBuffer));
  alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  if (!paused)
    alSourcePlay(source);
  else if (source != kNoFreeSource)
    Hold(source);
  return source;
}

QvSoundSystem* QvSoundSystem::GetSoundSystem() {
  if (g_pSoundSystem == nullptr) {
    QvSoundSystem* system = new QvSoundSystem;
    m_bInitialized = system->Initialize();
    if (!m_bInitialized) {
      delete system;
      return nullptr;
    }
    g_pSoundSystem = system;
  }
  return g_pSoundSystem;
}

void QvSoundSystem::DestroySoundSystem() {
  if (g_pSoundSystem == nullptr) return;
  g_pSoundSystem->Unitialize();
  delete g_pSoundSystem;
  g_pSoundSystem = nullptr;
}

// Sources exist only once a device is open, so a start that fails leaves nothing behind and the
// retry on the next frame starts from scratch.
bool QvSoundSystem::Initialize() {
  if (!alutInit(nullptr, nullptr)) return false;
  alGenSources(ALsizei(kSoundSourceCount), g_sources);
  if (alGetError() != AL_NO_ERROR) {
    alutExit();
    return false;
  }
  g_lSoundSources.assign(g_sources, g_sources + kSoundSourceCount);
  return true;
}

// Sources go first: a buffer still attached to one cannot be deleted.
void QvSoundSystem::Unitialize() {
  alDeleteSources(ALsizei(kSoundSourceCount), g_sources);
  while (!m_Sounds.empty()) m_Sounds.begin()->second->Release();
  g_lSoundSources.clear();
  s_lHeldSources.clear();
  ClearALError();
  alutExit();
}

QvSound* QvSoundSystem::OpenSound(const QvStringA& name, ESoundType type, bool flag) {
  if (!m_bEnable) return nullptr;
  auto it = m_Sounds.find(name);
  if (it != m_Sounds.end()) return it->second;
  QvSound* sound = CreateSound();
  if (!sound->Load(name, flag, type)) {
    sound->Release();
    return nullptr;
  }
  sound->m_strName = name;
  m_Sounds[name] = sound;
  return sound;
}

unsigned int QvSoundSystem::Play2DSound(const QvStringA& name, bool loop, bool paused, bool flag, bool) {
  QvSound* sound = OpenSound(name, ST_SOUND2D, flag);
  return sound ? sound->Play(loop, paused) : 0;
}

size_t QvSoundSystem::GetSourceListSize() { return g_lSoundSources.size(); }

unsigned int GetAvalibleSource() {
  for (auto it = g_lSoundSources.begin(); it != g_lSoundSources.end(); ++it) {
    if (IsHeld(*it)) continue;
    ALint state = AL_PLAYING;
    alGetSourcei(*it, AL_SOURCE_STATE, &state);
    if (state == AL_INITIAL || state == AL_STOPPED) {
      ALuint source = *it;
      g_lSoundSources.splice(g_lSoundSources.end(), g_lSoundSources, it);
      return source;
    }
  }
  return kNoFreeSource;
}

unsigned int PlaySound(const char* name, bool loop, bool paused, bool flag) {
  QvSoundSystem* system = QvSoundSystem::GetSoundSystem();
  return system ? system->Play2DSound(name, loop, paused, true, flag) : 0;
}

void PlaySound(unsigned int source, EPlayState state) {
  if (QvSoundSystem::GetSoundSystem() == nullptr) return;
  switch (state) {
    case AS_STOP:
      Unhold(source);
      alSourceStop(source);
      break;
    case AS_PLAY:
      Unhold(source);
      alSourcePlay(source);
      break;
    case AS_PAUSE:
      alSourcePause(source);
      break;
  }
}

void EnableSoundSystem(bool enable) {
  if (QvSoundSystem::GetSoundSystem() != nullptr) QvSoundSystem::m_bEnable = enable;
}

}  // namespace nsQV
