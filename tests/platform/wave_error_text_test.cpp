// waveInGetErrorTextA: a text for every code the layer answers, the cause of the last failure
// where one is known, and safe handling of the caller's buffer.
#include "wave_error_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "scripted_wave.h"
#include "wave_test_support.h"

namespace {

std::string TextFor(MMRESULT code, MMRESULT* result = nullptr) {
  char text[MAXERRORLENGTH];
  const MMRESULT r = waveInGetErrorTextA(code, text, sizeof text);
  if (result) *result = r;
  return text;
}

class ErrorText : public ::testing::Test {
 protected:
  void TearDown() override { ClearLastWaveFailure(); }
};

TEST_F(ErrorText, EveryCodeTheLayerAnswersHasItsOwnText) {
  const MMRESULT codes[] = {
      MMSYSERR_NOERROR,      MMSYSERR_ERROR,       MMSYSERR_BADDEVICEID, MMSYSERR_NOTENABLED,
      MMSYSERR_ALLOCATED,    MMSYSERR_INVALHANDLE, MMSYSERR_NODRIVER,    MMSYSERR_NOMEM,
      MMSYSERR_NOTSUPPORTED, MMSYSERR_BADERRNUM,   MMSYSERR_INVALFLAG,   MMSYSERR_INVALPARAM,
      MMSYSERR_NODEVICE,     WAVERR_BADFORMAT,     WAVERR_STILLPLAYING,  WAVERR_UNPREPARED};
  std::vector<std::string> seen;
  for (MMRESULT code : codes) {
    MMRESULT result = 99;
    const std::string text = TextFor(code, &result);
    EXPECT_EQ(result, MMSYSERR_NOERROR) << code;
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_EQ(std::find(seen.begin(), seen.end(), text), seen.end()) << code << ": " << text;
    seen.push_back(text);
  }
  EXPECT_NE(TextFor(MMSYSERR_NODEVICE).find("audio server"), std::string::npos);
  EXPECT_NE(TextFor(WAVERR_BADFORMAT).find("44100"), std::string::npos);
}

TEST_F(ErrorText, AnUnknownCodeIsNamedAndAnswered) {
  MMRESULT result = 0;
  EXPECT_EQ(TextFor(4711, &result), "Unknown error code 4711");
  EXPECT_EQ(result, MMSYSERR_BADERRNUM);
}

TEST_F(ErrorText, TheCallersBufferIsCheckedAndNeverOverrun) {
  char one = 'x';
  EXPECT_EQ(waveInGetErrorTextA(MMSYSERR_NODEVICE, nullptr, 10), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveInGetErrorTextA(MMSYSERR_NODEVICE, &one, 0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(one, 'x');
  EXPECT_EQ(waveInGetErrorTextA(MMSYSERR_NODEVICE, &one, 1), MMSYSERR_NOERROR);
  EXPECT_EQ(one, '\0');

  const std::string full = TextFor(MMSYSERR_NODEVICE);
  char text[8];
  std::memset(text, '#', sizeof text);
  EXPECT_EQ(waveInGetErrorTextA(MMSYSERR_NODEVICE, text, 5), MMSYSERR_NOERROR);
  EXPECT_EQ(std::string(text), full.substr(0, 4));
  EXPECT_EQ(text[5], '#') << "nothing written past the given length";
}

TEST_F(ErrorText, TheLastFailureNamesItsCause) {
  SetLastWaveFailure(MMSYSERR_NODEVICE, "No audio server is running (Connection refused)");
  EXPECT_EQ(TextFor(MMSYSERR_NODEVICE), "No audio server is running (Connection refused)");
  EXPECT_EQ(TextFor(WAVERR_BADFORMAT).find("Connection"), std::string::npos)
      << "other codes keep their own text";

  // A cause is cut on a character boundary: 'é' is two bytes in UTF-8.
  SetLastWaveFailure(MMSYSERR_ERROR, "Erreur: d\xC3\xA9lai");
  char text[11];
  waveInGetErrorTextA(MMSYSERR_ERROR, text, sizeof text);
  EXPECT_EQ(std::string(text), "Erreur: d");

  // A successful open starts afresh.
  ScriptedWave wave;
  MessageWindow window;
  HWAVEIN handle = nullptr;
  const WAVEFORMATEX format = RecordingFormat();
  ASSERT_EQ(waveInOpen(&handle, WAVE_MAPPER, &format, window.Callback(), 0, CALLBACK_WINDOW),
            MMSYSERR_NOERROR);
  EXPECT_EQ(TextFor(MMSYSERR_ERROR).find("Erreur"), std::string::npos);
  waveInClose(handle);
}

// Each thread words its own failures, as errno does: the audio server's thread or a device query
// on a worker never words a code on the window's thread, nor the other way round.
TEST_F(ErrorText, EachThreadKeepsItsOwnLastFailure) {
  SetLastWaveFailure(MMSYSERR_NODEVICE, "this thread's cause");
  std::thread([] {
    EXPECT_EQ(TextFor(MMSYSERR_NODEVICE), "No audio server or recording device is available");
    SetLastWaveFailure(MMSYSERR_NODEVICE, "the other thread's cause");
    EXPECT_EQ(TextFor(MMSYSERR_NODEVICE), "the other thread's cause");
  }).join();
  EXPECT_EQ(TextFor(MMSYSERR_NODEVICE), "this thread's cause");
}

}  // namespace
