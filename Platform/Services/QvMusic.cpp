/*
 * Plays one music file at a time through SDL2_mixer and pauses or runs the output device along
 * with it. PlayMusic gives up the old player, opens the device on first need, loads the file and
 * starts it; the state and interruption calls then act on that player. The mixer's music is
 * global, so Play asks the mixer, not the player, whether something is already playing. Once open,
 * the device stays open until the service is destroyed.
 */
#include "Platform/Services/QvMusic.h"

#include <sys/stat.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>
#include <vector>

#include "Platform/Host/PlatformLog.h"

namespace nsQV {

namespace {
constexpr const char* kMusicFolder = "RunGame/";
constexpr SDL_AudioDeviceID kMaxDeviceID = 64;

// SDL2_mixer plays a music `loops` times, 0 and 1 both meaning once, and -1 for ever.
int MixerLoops(int loops) {
  if (loops < 0) return -1;
  // A platform count of 2 means three plays and becomes 3; INT_MAX stays as it is because adding 1
  // would overflow.
  return loops == INT_MAX ? INT_MAX : loops + 1;
}

// Both playing and paused devices count as open; SDL reports an unopened id as stopped.
std::vector<SDL_AudioDeviceID> OpenDevices() {
  std::vector<SDL_AudioDeviceID> open;
  for (SDL_AudioDeviceID id = 1; id <= kMaxDeviceID; ++id)
    if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) open.push_back(id);
  return open;
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
}  // namespace

struct QvMusicService::Player {
  ~Player() { Mix_FreeMusic(pMusic); }  // halts it when it is the one playing
  Mix_Music* pMusic;
  int nMixerLoops;
  std::string strFile;
};

QvMusicService::QvMusicService(std::string bundlePath) : m_bundlePath(std::move(bundlePath)) {}

QvMusicService::~QvMusicService() {
  // The music is freed while the mixer is still open. Without an opened device there is nothing
  // else to undo.
  m_pPlayer.reset();
  if (!m_bDeviceOpen) return;
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string QvMusicService::PlayerFile() const { return m_pPlayer ? m_pPlayer->strFile : std::string(); }

bool QvMusicService::OpenDevice() {
  if (m_bDeviceOpen) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    PlatformLog("Music: no audio device (%s)", SDL_GetError());
    return false;
  }
  const std::vector<SDL_AudioDeviceID> before = OpenDevices();
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    PlatformLog("Music: no audio device (%s)", Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // A missing OGG decoder is only logged, since WAV files can still play.
  if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0) PlatformLog("Music: no OGG decoder (%s)", Mix_GetError());
  // The mixer does not say which device it opened: it is the one that was not open before.
  for (SDL_AudioDeviceID id : OpenDevices()) {
    bool seen = false;
    for (SDL_AudioDeviceID old : before) seen = seen || old == id;
    if (!seen) m_nDevice = id;
  }
  m_bDeviceOpen = true;
  m_bSessionActive = true;  // the mixer starts its device running
  return true;
}

void QvMusicService::SetSessionActive(bool active) {
  if (m_nDevice != 0 && active != m_bSessionActive) SDL_PauseAudioDevice(m_nDevice, active ? 0 : 1);
  m_bSessionActive = active;
}

bool QvMusicService::Play() {
  // Mix_PlayingMusic is also true for paused music, so this branch covers both. Music that has
  // ended goes on to Mix_PlayMusic with its full loop count.
  if (Mix_PlayingMusic()) {
    Mix_ResumeMusic();
    return true;
  }
  if (Mix_PlayMusic(m_pPlayer->pMusic, m_pPlayer->nMixerLoops) == 0) return true;
  PlatformLog("Music: cannot play %s (%s)", m_pPlayer->strFile.c_str(), Mix_GetError());
  return false;
}

bool QvMusicService::PlayMusic(const char* name, int loops) {
  // Moved out first, so the old music is freed on every return path and a failure leaves no
  // player.
  std::unique_ptr<Player> previous = std::move(m_pPlayer);
  const std::string file = m_bundlePath + kMusicFolder + (name ? name : "");
  if (!IsRegularFile(file) || !OpenDevice()) return false;
  Mix_Music* music = Mix_LoadMUS(file.c_str());
  if (!music) {
    PlatformLog("Music: cannot open %s (%s)", file.c_str(), Mix_GetError());
    SetSessionActive(false);
    return false;
  }
  // The old music must be gone before Play, which would otherwise find it still playing and resume
  // it instead of starting the new one.
  previous.reset();
  m_pPlayer.reset(new Player{music, MixerLoops(loops), file});
  if (!Play()) {
    m_pPlayer.reset();
    SetSessionActive(false);
    return false;
  }
  SetSessionActive(true);
  return true;
}

void QvMusicService::SetCurrentMusicState(int state) {
  if (!m_pPlayer) return;
  if (state == MUSIC_PLAY)
    Play();
  else if (state == MUSIC_STOP || state == MUSIC_PAUSE)
    Mix_PauseMusic();  // stop keeps the position, as the platform player's does
  SetSessionActive(state == MUSIC_PLAY);
}

void QvMusicService::EndInterruption() {
  if (!m_pPlayer) return;
  Play();
  SetSessionActive(true);
}

}  // namespace nsQV
