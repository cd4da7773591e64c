// Short sound effects: a fixed pool of OpenAL sources and a cache of sounds decoded by freealut,
// loaded once by file name. Everything runs on the main thread.
#pragma once

#include <cstddef>
#include <map>

#include "ClientEngine/Render/PlayState.h"
#include "Core/Base/QvRefObject.h"
#include "Core/Base/QvString.h"

namespace nsQV {

enum ESoundType {
  ST_SOUND2D = 0,
};

// The source handed out when every source is busy: no valid source, so the OpenAL calls made
// with it do nothing.
constexpr unsigned int kNoFreeSource = 0xFFFFFFFF;
constexpr unsigned int kSoundSourceCount = 32;

class QvSoundSystem;

class QvSound : public QvRefObject {
 public:
  explicit QvSound(QvSoundSystem* owner) : m_pOwner(owner) {}
  ~QvSound() override;
  // At the last reference the sound also leaves its owner's cache.
  void Release() override;

  // Reads the file through the file system and decodes it; a missing or unreadable file is
  // logged, an undecodable one is refused silently.
  bool Load(const QvStringA& name, bool, ESoundType type);
  // A free source with this sound bound, started unless paused; kNoFreeSource when all are busy.
  unsigned int Play(bool loop, bool paused);

  unsigned int GetBuffer() const { return m_nBuffer; }
  const QvStringA& GetName() const { return m_strName; }

 private:
  friend class QvSoundSystem;

  unsigned int m_nBuffer = 0;
  ESoundType m_eType = ST_SOUND2D;
  QvSoundSystem* m_pOwner;
  QvStringA m_strName;
};

class QvSoundSystem {
 public:
  // The one system, started on first use; null while no audio device can be opened (the next
  // call tries again).
  static QvSoundSystem* GetSoundSystem();
  static void DestroySoundSystem();

  bool Initialize();
  void Unitialize();
  void Update() {}

  QvSound* CreateSound() { return new QvSound(this); }
  // The cached sound of that name, or a newly loaded one; null while disabled or when loading
  // fails. The name is case-sensitive.
  QvSound* OpenSound(const QvStringA& name, ESoundType type, bool flag);
  // The source playing the sound, kNoFreeSource when all are busy, 0 without a sound.
  unsigned int Play2DSound(const QvStringA& name, bool loop, bool paused, bool flag, bool);

  size_t GetSoundCount() const { return m_Sounds.size(); }
  static size_t GetSourceListSize();

  static bool m_bInitialized;
  static bool m_bEnable;  // while false no sound is handed out

 private:
  friend class QvSound;

  std::map<QvStringA, QvSound*> m_Sounds;
};

// The first source, in the order they are tried, that is neither playing nor paused nor held for
// a sound started paused; it moves to the back of that order. kNoFreeSource when there is none.
unsigned int GetAvalibleSource();

// Script entries.
unsigned int PlaySound(const char* name, bool loop = false, bool paused = false, bool flag = false);
void PlaySound(unsigned int source, EPlayState state);
void EnableSoundSystem(bool enable);

}  // namespace nsQV
