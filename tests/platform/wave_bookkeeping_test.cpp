// The driver-like bookkeeping every backend shares, driven through the scripted device: argument
// checks, the prepare / add / unprepare rules, handing buffers back on reset, and closed handles.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "scripted_wave.h"
#include "wave_test_support.h"

namespace {

// Opens a recording handle on the scripted device before each test, then checks what the waveIn
// calls answer, which flags they leave in a header and which messages reach the window. A header
// goes from unprepared to prepared to queued, and comes back through a completion or a reset; the
// tests walk that path and also try its steps out of order. Device, window, buffers and handle are
// shared through the fixture. A test that looks at window.messages has to call DeliverPostedEvents
// first.
class WaveBookkeeping : public ::testing::Test {
 protected:
  void SetUp() override {
    const WAVEFORMATEX format = RecordingFormat();
    // If this fails, GoogleTest skips the test body but still runs TearDown.
    ASSERT_EQ(waveInOpen(&handle, WAVE_MAPPER, &format, window.Callback(), 0, CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
  }
  void TearDown() override {
    // Reset comes before close, because close answers WAVERR_STILLPLAYING while a buffer is
    // queued. Both results are ignored: some tests have closed the handle already, and the calls
    // then answer MMSYSERR_INVALHANDLE.
    waveInReset(handle);
    waveInClose(handle);
    DeliverPostedEvents();
  }

  // A failed ASSERT leaves this helper alone; the calling test carries on after it.
  void Queue(int i) { ASSERT_EQ(buffers.Queue(handle, i), MMSYSERR_NOERROR); }

  // A handle that was valid once and is closed now.
  HWAVEIN ClosedHandle() {
    HWAVEIN closed = nullptr;
    const WAVEFORMATEX format = RecordingFormat();
    // EXPECT instead of ASSERT, since a fatal assertion does not compile in a function that
    // returns a value.
    EXPECT_EQ(waveInOpen(&closed, WAVE_MAPPER, &format, window.Callback(), 0, CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(closed), MMSYSERR_NOERROR);
    return closed;
  }

  // Declared first, so the device is constructed before the window and the buffers and destroyed
  // after them.
  ScriptedWave wave;
  MessageWindow window;
  BlockBuffers buffers;
  HWAVEIN handle = nullptr;
};

// kClosed and kNeverIssued are both non-null, so a plain null check would not catch them.
enum class Handle { kOpen, kNull, kClosed, kNeverIssued };
enum class Header { kArmed, kNull, kShortSize, kNullData, kZeroLength };

// A row spoils the handle or the header, not both, so expected belongs to one check. Which of two
// faults would win is left open.
struct HeaderCase {
  const char* name;
  Handle handle;
  Header header;
  MMRESULT expected;
};

TEST_F(WaveBookkeeping, HeaderCallsCheckHandleAndHeader) {
  const HeaderCase cases[] = {
      {"armed header", Handle::kOpen, Header::kArmed, MMSYSERR_NOERROR},
      {"null handle", Handle::kNull, Header::kArmed, MMSYSERR_INVALHANDLE},
      {"closed handle", Handle::kClosed, Header::kArmed, MMSYSERR_INVALHANDLE},
      {"handle never issued", Handle::kNeverIssued, Header::kArmed, MMSYSERR_INVALHANDLE},
      {"null header", Handle::kOpen, Header::kNull, MMSYSERR_INVALPARAM},
      {"size not 32", Handle::kOpen, Header::kShortSize, MMSYSERR_INVALPARAM},
      {"null data", Handle::kOpen, Header::kNullData, MMSYSERR_INVALPARAM},
      {"zero length", Handle::kOpen, Header::kZeroLength, MMSYSERR_INVALPARAM},
  };
  using Call = MMRESULT (*)(HWAVEIN, WAVEHDR*, UINT);
  // The three calls share one signature, so the eight rows run against each of them, 24
  // combinations in all.
  const std::pair<const char*, Call> calls[] = {{"prepare", waveInPrepareHeader},
                                                {"unprepare", waveInUnprepareHeader},
                                                {"add", waveInAddBuffer}};
  const HWAVEIN closed = ClosedHandle();
  for (const auto& [call_name, call] : calls) {
    for (const HeaderCase& c : cases) {
      // Earlier rows null lpData, zero dwBufferLength or set dwFlags in this same header, so it is
      // armed afresh for every row.
      buffers.Arm(0);
      WAVEHDR* header = &buffers.headers[0];
      UINT size = kHeaderSize;
      if (c.header == Header::kNull) header = nullptr;
      if (c.header == Header::kShortSize) size = kHeaderSize - 4;
      if (c.header == Header::kNullData) header->lpData = nullptr;
      if (c.header == Header::kZeroLength) header->dwBufferLength = 0;
      HWAVEIN h = c.handle == Handle::kOpen     ? handle
                  : c.handle == Handle::kClosed ? closed
                  : c.handle == Handle::kNull   ? nullptr
                                                : reinterpret_cast<HWAVEIN>(0x1234);
      // add needs a prepared header; the checks come before that rule.
      if (std::string(call_name) == "add") buffers.headers[0].dwFlags = WHDR_PREPARED;
      EXPECT_EQ(call(h, header, size), c.expected) << call_name << ": " << c.name;
      // An accepted add leaves the header queued; reset takes it back before the next Arm rewrites
      // it.
      waveInReset(handle);
    }
  }
}

TEST_F(WaveBookkeeping, DeviceCallsRefuseBadHandles) {
  const HWAVEIN closed = ClosedHandle();
  // The null is spelled HWAVEIN{nullptr} because a bare nullptr has another type, and the braced
  // list could then not deduce a single element type.
  for (HWAVEIN h : {HWAVEIN{nullptr}, closed, reinterpret_cast<HWAVEIN>(0x1234)}) {
    EXPECT_EQ(waveInStart(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInReset(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInClose(h), MMSYSERR_INVALHANDLE);
  }
}

struct OpenCase {
  const char* name;
  UINT device;
  WAVEFORMATEX format;
  DWORD flags;
  MMRESULT expected;
};

TEST_F(WaveBookkeeping, OpenChecksDeviceFormatAndFlags) {
  const WAVEFORMATEX ok = RecordingFormat();
  // Copies the accepted format and applies one change, leaving ok as it was for the other rows.
  auto with = [ok](auto change) {
    WAVEFORMATEX f = ok;
    change(f);
    return f;
  };
  // The stereo, 48 kHz and 8 bit rows also adjust the derived fields, so they stay consistent and
  // are refused for the format itself: stereo is 44100 * 4 = 176400 bytes per second. The last two
  // rows break one derived field alone, such as a byte rate of 44100 where mono 16 bit needs 44100
  // * 2 = 88200.
  const OpenCase cases[] = {
      {"the recording format", WAVE_MAPPER, ok, CALLBACK_WINDOW, MMSYSERR_NOERROR},
      {"no notification", WAVE_MAPPER, ok, CALLBACK_NULL, MMSYSERR_NOERROR},
      {"device 0", 0, ok, CALLBACK_WINDOW, MMSYSERR_BADDEVICEID},
      {"device 7", 7, ok, CALLBACK_WINDOW, MMSYSERR_BADDEVICEID},
      {"unknown flag", WAVE_MAPPER, ok, 0x00030000, MMSYSERR_INVALFLAG},
      {"stereo", WAVE_MAPPER,
       with([](auto& f) { f.nChannels = 2, f.nBlockAlign = 4, f.nAvgBytesPerSec = 176400; }),
       CALLBACK_WINDOW, WAVERR_BADFORMAT},
      {"48 kHz", WAVE_MAPPER,
       with([](auto& f) { f.nSamplesPerSec = 48000, f.nAvgBytesPerSec = 96000; }), CALLBACK_WINDOW,
       WAVERR_BADFORMAT},
      {"8 bit", WAVE_MAPPER,
       with([](auto& f) { f.wBitsPerSample = 8, f.nBlockAlign = 1, f.nAvgBytesPerSec = 44100; }),
       CALLBACK_WINDOW, WAVERR_BADFORMAT},
      {"not PCM", WAVE_MAPPER, with([](auto& f) { f.wFormatTag = 3; }), CALLBACK_WINDOW,
       WAVERR_BADFORMAT},
      {"block align wrong", WAVE_MAPPER, with([](auto& f) { f.nBlockAlign = 4; }), CALLBACK_WINDOW,
       WAVERR_BADFORMAT},
      {"byte rate wrong", WAVE_MAPPER, with([](auto& f) { f.nAvgBytesPerSec = 44100; }),
       CALLBACK_WINDOW, WAVERR_BADFORMAT},
  };
  for (const OpenCase& c : cases) {
    // Starts as null in every row, so a refused open that wrote a handle shows up below.
    HWAVEIN opened = nullptr;
    EXPECT_EQ(waveInOpen(&opened, c.device, &c.format, window.Callback(), 0, c.flags), c.expected)
        << c.name;
    if (c.expected == MMSYSERR_NOERROR) {
      EXPECT_NE(opened, nullptr) << c.name;
      EXPECT_EQ(waveInClose(opened), MMSYSERR_NOERROR) << c.name;
    } else {
      EXPECT_EQ(opened, nullptr) << c.name << ": the handle must be left alone";
    }
  }
  // The table always passes real pointers and a window, so the null arguments are tried separately
  // here.
  HWAVEIN opened = nullptr;
  EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &ok, window.Callback(), 0, CALLBACK_WINDOW),
            MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveInOpen(&opened, WAVE_MAPPER, nullptr, window.Callback(), 0, CALLBACK_WINDOW),
            MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveInOpen(&opened, WAVE_MAPPER, &ok, 0, 0, CALLBACK_WINDOW), MMSYSERR_INVALPARAM)
      << "a window callback needs a window";
  // Would also catch a refused open that left a device behind.
  EXPECT_EQ(wave.OpenDevices(), 1);  // only the fixture's
}

TEST_F(WaveBookkeeping, PrepareAddAndUnprepareFollowTheHeaderRules) {
  WAVEHDR& header = buffers.headers[0];
  EXPECT_EQ(waveInAddBuffer(handle, &header, kHeaderSize), WAVERR_UNPREPARED);
  EXPECT_EQ(wave.Queued(), 0);

  ASSERT_EQ(waveInPrepareHeader(handle, &header, kHeaderSize), MMSYSERR_NOERROR);
  EXPECT_EQ(header.dwFlags, WHDR_PREPARED);
  // Add has to turn PREPARED | DONE into PREPARED | INQUEUE; a DONE bit left standing would make
  // the queued buffer look finished.
  header.dwFlags |= WHDR_DONE;  // left over from an earlier round
  ASSERT_EQ(waveInAddBuffer(handle, &header, kHeaderSize), MMSYSERR_NOERROR);
  EXPECT_EQ(header.dwFlags, WHDR_PREPARED | WHDR_INQUEUE) << "add clears done, marks queued";

  EXPECT_EQ(waveInAddBuffer(handle, &header, kHeaderSize), WAVERR_STILLPLAYING) << "twice";
  EXPECT_EQ(waveInUnprepareHeader(handle, &header, kHeaderSize), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveInPrepareHeader(handle, &header, kHeaderSize), WAVERR_STILLPLAYING);
  EXPECT_EQ(wave.Queued(), 1);
  EXPECT_EQ(header.dwFlags, WHDR_PREPARED | WHDR_INQUEUE) << "a queued header is not touched";

  // The refused close keeps the handle valid, which lets TearDown reset and close it.
  EXPECT_EQ(waveInClose(handle), WAVERR_STILLPLAYING);
  EXPECT_EQ(wave.OpenDevices(), 1) << "close with buffers queued leaves the device open";
  EXPECT_EQ(wave.Queued(), 1);
  DeliverPostedEvents();
  // Opening, queuing and the refused calls leave no message here, so other tests can count buffer
  // messages from zero.
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(WaveBookkeeping, AHeaderQueuedInAnotherDeviceIsRefused) {
  HWAVEIN other = nullptr;
  const WAVEFORMATEX format = RecordingFormat();
  ASSERT_EQ(waveInOpen(&other, WAVE_MAPPER, &format, window.Callback(), 0, CALLBACK_WINDOW),
            MMSYSERR_NOERROR);
  Queue(0);
  EXPECT_EQ(waveInAddBuffer(other, &buffers.headers[0], kHeaderSize), WAVERR_STILLPLAYING);
  // Close succeeds because the refused add put nothing into this device's queue; the header is
  // still queued in the fixture's device.
  EXPECT_EQ(waveInClose(other), MMSYSERR_NOERROR);
}

TEST_F(WaveBookkeeping, ResetHandsEveryBufferBackInOrder) {
  Queue(0);
  Queue(1);
  ASSERT_EQ(waveInStart(handle), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInReset(handle), MMSYSERR_NOERROR);
  EXPECT_EQ(wave.Queued(), 0);
  // The flags are read before any event is delivered: reset has changed them by the time it
  // returns, and the messages follow later.
  for (const WAVEHDR& header : buffers.headers) {
    EXPECT_EQ(header.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(header.dwBytesRecorded, 0u) << "nothing was recorded";
  }
  DeliverPostedEvents();
  ASSERT_EQ(window.messages.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(window.messages[static_cast<std::size_t>(i)].Msg, MM_WIM_DATA);
    // A buffer message carries the device handle in WParam and the header's address in LParam, so
    // the LParam values show the order, header 0 before header 1.
    EXPECT_EQ(window.messages[static_cast<std::size_t>(i)].WParam,
              reinterpret_cast<std::uintptr_t>(handle));
    EXPECT_EQ(window.messages[static_cast<std::size_t>(i)].LParam, buffers.Address(i))
        << "message " << i;
  }
  EXPECT_FALSE(wave.CompleteOne()) << "reset stops the device";
  EXPECT_EQ(waveInUnprepareHeader(handle, &buffers.headers[0], kHeaderSize), MMSYSERR_NOERROR);
  // Unprepare clears the PREPARED bit alone: PREPARED | DONE becomes DONE.
  EXPECT_EQ(buffers.headers[0].dwFlags, WHDR_DONE);
  // Header 1 is still prepared at this point; a queued header blocks close, a prepared one does
  // not.
  EXPECT_EQ(waveInClose(handle), MMSYSERR_NOERROR);
  EXPECT_EQ(wave.OpenDevices(), 0);
}

TEST_F(WaveBookkeeping, AClosedHandleStaysDeadAfterANewOpen) {
  EXPECT_EQ(waveInClose(handle), MMSYSERR_NOERROR);
  HWAVEIN next = nullptr;
  const WAVEFORMATEX format = RecordingFormat();
  ASSERT_EQ(waveInOpen(&next, WAVE_MAPPER, &format, window.Callback(), 0, CALLBACK_WINDOW),
            MMSYSERR_NOERROR);
  // If the value were reused, a stale handle would reach the new device.
  EXPECT_NE(next, handle);
  EXPECT_EQ(waveInPrepareHeader(handle, &buffers.headers[0], kHeaderSize), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveInClose(handle), MMSYSERR_INVALHANDLE);
  // Success here also shows that the second close of the old handle did not close the new device.
  EXPECT_EQ(waveInClose(next), MMSYSERR_NOERROR);
}

// Waiting for a buffer: answered as soon as the device hands it back (from its own thread here),
// at once for a header it never held, and "still playing" once the bound has passed.
TEST_F(WaveBookkeeping, WaitingForABufferEndsWhenItComesBack) {
  Queue(0);
  ASSERT_EQ(waveInStart(handle), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInWaitForBuffer(handle, &buffers.headers[0], kHeaderSize, 1), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveInWaitForBuffer(handle, &buffers.headers[1], kHeaderSize, 60000),
            MMSYSERR_NOERROR);

  // The completion may come before or during the wait below, and both must end in
  // MMSYSERR_NOERROR. A failed ASSERT ends just this lambda, and the wait then has to run out.
  std::thread device([this] { ASSERT_TRUE(wave.CompleteOne()); });
  // EXPECT keeps the test going to join(); destroying a thread that is still joinable would
  // terminate the program.
  EXPECT_EQ(waveInWaitForBuffer(handle, &buffers.headers[0], kHeaderSize, 60000),
            MMSYSERR_NOERROR);
  device.join();
  // No events have been delivered yet, so the end of the wait alone is enough to unprepare the
  // buffer.
  EXPECT_EQ(waveInUnprepareHeader(handle, &buffers.headers[0], kHeaderSize), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInWaitForBuffer(nullptr, &buffers.headers[0], kHeaderSize, 1),
            MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveInWaitForBuffer(handle, nullptr, kHeaderSize, 1), MMSYSERR_INVALPARAM);
}

}  // namespace
