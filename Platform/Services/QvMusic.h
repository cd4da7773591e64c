// The game's one music, played through SDL2_mixer (OGG, WAV) from "RunGame/" in the bundle.
// Loop counts mean what they mean on the platform player: n plays n + 1 times, a negative count
// loops for ever. The audio session is the mixer's output device: opened for the first music and
// running only while music plays.
#pragma once

#include <memory>
#include <string>

namespace nsQV {

class QvMusicService {
 public:
  // The values of EPlayState.
  enum { MUSIC_PAUSE = 0, MUSIC_PLAY = 1, MUSIC_STOP = 2 };

  explicit QvMusicService(std::string bundlePath);
  ~QvMusicService();  // releases the player and closes the device
  QvMusicService(const QvMusicService&) = delete;
  QvMusicService& operator=(const QvMusicService&) = delete;

  // A new player for "RunGame/" + name replaces the current one, which stops. A name that is not
  // a file, a file the mixer cannot read, or no audio device leaves no player and gives false.
  bool PlayMusic(const char* name, int loops);
  // Without a player nothing happens. Play resumes where pause or stop left the music (a music
  // that has ended starts again); then the session runs for play and for nothing else.
  void SetCurrentMusicState(int state);
  // After the sound was taken away: the player plays again and the session runs.
  void EndInterruption();

  bool HasPlayer() const { return m_pPlayer != nullptr; }
  bool IsSessionActive() const { return m_bSessionActive; }
  // The current player's file, empty without one.
  std::string PlayerFile() const;

  struct Player;

 private:
  bool OpenDevice();
  void SetSessionActive(bool active);
  bool Play();  // resumes, or starts the music again when it is not playing

  std::string m_bundlePath;
  std::unique_ptr<Player> m_pPlayer;
  bool m_bDeviceOpen = false;
  unsigned m_nDevice = 0;  // the mixer's SDL audio device; 0: unknown, and it keeps running
  bool m_bSessionActive = false;
};

}  // namespace nsQV
