// seqgen: a text description to an animation sequence file, written by the engine's own writer.
//
//   seqgen in.txt out.seq
//
// The description, one statement a line ('#' starts a comment):
//   times t0 t1 ...                       key times shared by every track, from 0 up
//   duration D                            optional; the last key time when left out
//   track BoneName                        starts a track that drives the bone of that name
//   key tx ty tz  qx qy qz qw             one key of the current track: translation, rotation
// Every track has one key per key time. The file is read back through the engine's reader before
// it is saved, so a description the engine would refuse writes nothing.
#include <cstdio>
#include <string>
#include <vector>

#include "ClientEngine/Skin/SkelAnimation.h"
#include "Core/IO/QvFileSystem.h"
#include "tools/StatementReader.h"

using namespace nsQV;

namespace {

struct STrackText {
  std::string strName;
  std::vector<Vec3> vTrans;
  std::vector<Quat> vRotate;
};

struct SAnimationText {
  std::vector<float> vTimes;
  bool bDuration = false;
  float fDuration = 0.0f;
  std::vector<STrackText> vTracks;
};

bool Parse(const char* szPath, SAnimationText& text) {
  StatementReader in("seqgen", szPath);
  if (!in.IsOpen()) return in.FailFile("cannot read");
  while (in.Next()) {
    const std::string& strWord = in.Word();
    std::istringstream& line = in.Args();
    if (strWord == "times") {
      for (float t; line >> t;) text.vTimes.push_back(t);
    } else if (strWord == "duration") {
      if (!(line >> text.fDuration)) return in.Fail("duration needs a number");
      text.bDuration = true;
    } else if (strWord == "track") {
      STrackText track;
      if (!(line >> track.strName)) return in.Fail("track needs a bone name");
      text.vTracks.push_back(track);
    } else if (strWord == "key") {
      if (text.vTracks.empty()) return in.Fail("key before any track");
      Vec3 t;
      Quat q;
      if (!(line >> t.x >> t.y >> t.z >> q.x >> q.y >> q.z >> q.w))
        return in.Fail("key needs 3 translation and 4 rotation numbers");
      text.vTracks.back().vTrans.push_back(t);
      text.vTracks.back().vRotate.push_back(q);
    } else {
      return in.FailUnknown();
    }
    if (!in.AtEnd()) return in.FailUnexpectedText();
  }
  if (text.vTimes.empty()) return in.FailFile("no key times");
  for (const STrackText& track : text.vTracks) {
    if (track.vTrans.size() != text.vTimes.size())
      return in.FailFile("track " + track.strName + " has " + std::to_string(track.vTrans.size()) +
                              " keys for " + std::to_string(text.vTimes.size()) + " key times");
  }
  return true;
}

void Build(const SAnimationText& text, SkelAnimation& animation) {
  const uint32_t nKeys = uint32_t(text.vTimes.size());
  animation.Create(text.bDuration ? text.fDuration : text.vTimes.back(),
                   uint32_t(text.vTracks.size()), nKeys);
  for (uint32_t k = 0; k < nKeys; ++k) animation.GetKeyTimes()[k] = text.vTimes[k];
  for (uint32_t i = 0; i < text.vTracks.size(); ++i) {
    animation.GetTrackNames()[i] = TName(text.vTracks[i].strName.c_str());
    BoneAnimTrack& track = animation.GetTracks()[i];
    for (uint32_t k = 0; k < nKeys; ++k) {
      track.pTransKey[k] = text.vTracks[i].vTrans[k];
      track.pRotatekey[k] = text.vTracks[i].vRotate[k];
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: seqgen in.txt out.seq\n");
    return 2;
  }
  SAnimationText text;
  if (!Parse(argv[1], text)) return 1;
  SkelAnimation* pAnimation = new SkelAnimation();
  Build(text, *pAnimation);
  QvBinFileWriter writer;
  bool bOk = pAnimation->Serialize(writer);
  pAnimation->Release();

  QvAlignedBuffer written(writer.GetWritedDataSize(), writer.GetWritedData());
  QvBinReader reader(&written);
  SkelAnimation* pCheck = new SkelAnimation();
  const bool bPlayable = bOk && pCheck->Serialize(reader);
  pCheck->Release();
  if (!bPlayable) {
    ToolFail("seqgen", argv[1], "key times must run from 0 up to the duration, with at least 2 keys");
    return 1;
  }
  // The writer saves under the resource path: none, so the path is taken as given.
  QvFileSystem::SetResourcePath("");
  if (!writer.Dump(argv[2])) {
    ToolFail("seqgen", argv[2], "cannot write");
    return 1;
  }
  return 0;
}
