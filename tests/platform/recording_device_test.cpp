// The device core a source feeds: bytes arrive in chunks of any size and land in the queued
// buffers in order, without gaps, and nothing is written once a buffer is handed back.
#include "recording_device.h"

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>
#include <numeric>

#include "wave_test_support.h"

namespace {

// Start succeeds and Stop does nothing, so the sound a device under test receives is only what the
// test itself passes to Deliver.
class NullSource : public WaveSource {
 public:
  MMRESULT Start() override { return MMSYSERR_NOERROR; }
  void Stop() override {}
};

// Each test begins with a device that has both buffers prepared and queued but is not started;
// tests that need sound recorded call Start themselves. The device is declared after the window
// and the buffers, so the fixture lets go of it before they are destroyed.
class DeviceCore : public ::testing::Test {
 protected:
  void SetUp() override {
    device = std::make_shared<RecordingDevice>(&window);
    // The handle is just a recognisable number: the tests find 0x40 again as the WParam of the
    // lost and dropped messages.
    device->Attach(reinterpret_cast<HWAVEIN>(0x40), std::make_unique<NullSource>());
    for (WAVEHDR& header : buffers.headers) {
      ASSERT_EQ(device->Prepare(&header), MMSYSERR_NOERROR);
      ASSERT_EQ(device->Add(&header), MMSYSERR_NOERROR);
    }
  }
  // Delivers whatever is still posted while the window and the buffers exist.
  void TearDown() override { DeliverPostedEvents(); }

  // Bytes 0, 1, 2, ... (mod 256), in chunks of the given size.
  void Feed(std::size_t total, std::size_t chunk) {
    // The pattern runs on from call to call: with 100 bytes already fed, the next call starts at
    // byte value 100. A chunk of 0 would never end the loop.
    std::vector<unsigned char> bytes(total);
    std::iota(bytes.begin(), bytes.end(), static_cast<unsigned char>(fed));
    fed += total;
    for (std::size_t at = 0; at < total; at += chunk) {
      // The last chunk may be short: 16384 bytes in chunks of 3 end with a single byte.
      device->Deliver(bytes.data() + at, std::min(chunk, total - at));
    }
  }
  // Plain char may be signed, so values above 127 are compared as unsigned.
  unsigned char Byte(int buffer, std::size_t at) const {
    return static_cast<unsigned char>(buffers.data[static_cast<std::size_t>(buffer)][at]);
  }

  MessageWindow window;
  BlockBuffers buffers;
  std::shared_ptr<RecordingDevice> device;
  // Counts every byte fed, dropped ones too, so a byte's value tells its place in the whole
  // stream.
  std::size_t fed = 0;
};

TEST_F(DeviceCore, ChunksOfAnySizeFillTheBuffersInOrder) {
  // With 8192-byte buffers, 4410 makes the second chunk straddle the seam between them, 8192 ends
  // exactly on it, and 20000 is cut to one delivery of 16384 bytes that must fill both.
  for (std::size_t chunk :
       {std::size_t{1}, std::size_t{3}, std::size_t{4410}, std::size_t{8192}, std::size_t{20000}}) {
    SCOPED_TRACE(chunk);
    // Cleared so that bytes left by the previous chunk size cannot satisfy the checks.
    buffers.data = {};
    buffers.Arm(0), buffers.Arm(1);
    window.messages.clear();
    fed = 0;
    SetUp();  // a fresh device for each chunk size
    ASSERT_EQ(device->Start(), MMSYSERR_NOERROR);
    Feed(2 * kBlockBytes, chunk);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(buffers.headers[static_cast<std::size_t>(i)].dwBytesRecorded, kBlockBytes);
      EXPECT_EQ(buffers.headers[static_cast<std::size_t>(i)].dwFlags, WHDR_PREPARED | WHDR_DONE);
      // A block is a multiple of 256 bytes, so each buffer must begin with 0 and end with 255.
      EXPECT_EQ(Byte(i, 0), static_cast<unsigned char>(static_cast<DWORD>(i) * kBlockBytes));
      EXPECT_EQ(Byte(i, kBlockBytes - 1),
                static_cast<unsigned char>(static_cast<DWORD>(i + 1) * kBlockBytes - 1));
    }
    // The ends alone would not show a gap or repeat inside the block, so each step is checked; the
    // cast makes 255 to 0 count as a step of 1 too.
    for (std::size_t at = 1; at < kBlockBytes; ++at) {
      ASSERT_EQ(static_cast<unsigned char>(Byte(1, at) - Byte(1, at - 1)), 1) << at;
    }
    DeliverPostedEvents();
    EXPECT_EQ(window.messages.size(), 2u);
  }
}

TEST_F(DeviceCore, SoundBeforeStartOrWithNoBufferIsDropped) {
  Feed(100, 100);
  EXPECT_EQ(device->FrontRemaining(), 0u) << "not started";
  ASSERT_EQ(device->Start(), MMSYSERR_NOERROR);
  EXPECT_EQ(device->FrontRemaining(), kBlockBytes);
  Feed(2 * kBlockBytes + 500, 1000);  // 500 bytes more than the two buffers hold
  EXPECT_EQ(device->QueuedCount(), 0);
  EXPECT_EQ(Byte(0, 0), 100) << "the first 100 bytes came before the start";

  buffers.Arm(0);
  ASSERT_EQ(device->Prepare(&buffers.headers[0]), MMSYSERR_NOERROR);
  ASSERT_EQ(device->Add(&buffers.headers[0]), MMSYSERR_NOERROR);
  // 100 + 16384 + 500 bytes have been fed, so the next byte is 16984 mod 256 = 88. Had the surplus
  // been kept, the buffer would start with 100 instead.
  const std::size_t next = fed;
  Feed(10, 10);
  EXPECT_EQ(Byte(0, 0), static_cast<unsigned char>(next)) << "the surplus was dropped";
}

// Sound with no buffer to take it, and a hole the source reports, are told as dropped, with how
// many bytes, before the message of the buffer recorded after the gap; none is told when nothing
// was dropped.
TEST_F(DeviceCore, DroppedSoundIsToldBeforeTheBufferAfterTheGap) {
  ASSERT_EQ(device->Start(), MMSYSERR_NOERROR);
  Feed(2 * kBlockBytes, 1000);
  Feed(3000, 1000);  // no buffer queued
  // The reported hole adds to the 3000 bytes that found no buffer, and one message tells the sum,
  // 3200.
  device->Skip(200);
  buffers.Arm(0);
  ASSERT_EQ(device->Prepare(&buffers.headers[0]), MMSYSERR_NOERROR);
  ASSERT_EQ(device->Add(&buffers.headers[0]), MMSYSERR_NOERROR);
  Feed(kBlockBytes, 4096);
  DeliverPostedEvents();
  ASSERT_EQ(window.messages.size(), 4u);
  EXPECT_EQ(window.messages[0].Msg, MM_WIM_DATA);
  EXPECT_EQ(window.messages[1].Msg, MM_WIM_DATA);
  EXPECT_EQ(window.messages[2].Msg, MM_WIM_DROPPED);
  EXPECT_EQ(window.messages[2].WParam, 0x40u);
  EXPECT_EQ(window.messages[2].LParam, 3200);
  EXPECT_EQ(window.messages[3].Msg, MM_WIM_DATA);
  EXPECT_EQ(window.messages[3].LParam, buffers.Address(0));
}

TEST_F(DeviceCore, ResetReportsThePartOfABufferAlreadyRecorded) {
  ASSERT_EQ(device->Start(), MMSYSERR_NOERROR);
  // Chunks of 300, 300, 300 and 100 leave the first buffer partly filled and the second untouched;
  // Reset must still hand back both, in order.
  Feed(1000, 300);
  ASSERT_EQ(device->Reset(), MMSYSERR_NOERROR);
  EXPECT_EQ(buffers.headers[0].dwBytesRecorded, 1000u);
  EXPECT_EQ(buffers.headers[1].dwBytesRecorded, 0u);
  DeliverPostedEvents();
  ASSERT_EQ(window.messages.size(), 2u);
  EXPECT_EQ(window.messages[0].LParam, buffers.Address(0));
}

TEST_F(DeviceCore, NothingIsWrittenOrPostedAfterClose) {
  ASSERT_EQ(device->Start(), MMSYSERR_NOERROR);
  // Reset empties the queue first, so that Close has no buffer to refuse over. Its two messages
  // are delivered and cleared below, so only later ones could fail the check.
  ASSERT_EQ(device->Reset(), MMSYSERR_NOERROR);
  ASSERT_EQ(device->Close(), MMSYSERR_NOERROR);
  DeliverPostedEvents();
  window.messages.clear();
  // A marker the feed would overwrite: its first byte here is 0.
  buffers.data[0].fill(0x7f);
  Feed(3 * kBlockBytes, 4096);
  EXPECT_EQ(Byte(0, 0), 0x7f);
  DeliverPostedEvents();
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(device->Start(), MMSYSERR_INVALHANDLE);
}

// A source whose sound is gone for good: the window hears why first, then gets every buffer back
// in order; later buffers come straight back, Start says why, and only the first loss counts.
TEST_F(DeviceCore, LossTellsTheWindowThenHandsEveryBufferBack) {
  ASSERT_EQ(device->Start(), MMSYSERR_NOERROR);
  Feed(1000, 1000);
  device->Lose(MMSYSERR_NODEVICE, "gone (Connection terminated)");
  // A second loss with another code and text must change nothing: the window still gets one
  // notice, carrying the first reason.
  device->Lose(MMSYSERR_ERROR, "again");
  EXPECT_TRUE(device->Lost());
  EXPECT_EQ(device->QueuedCount(), 0);
  EXPECT_EQ(buffers.headers[0].dwBytesRecorded, 1000u);
  for (const WAVEHDR& header : buffers.headers) {
    EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  }
  DeliverPostedEvents();
  ASSERT_EQ(window.messages.size(), 3u);
  EXPECT_EQ(window.messages[0].Msg, MM_WIM_LOST);
  EXPECT_EQ(window.messages[0].WParam, 0x40u);
  EXPECT_EQ(window.messages[0].LParam, static_cast<std::intptr_t>(MMSYSERR_NODEVICE));
  EXPECT_EQ(window.texts[0], "gone (Connection terminated)");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(window.messages[static_cast<std::size_t>(1 + i)].Msg, MM_WIM_DATA);
    EXPECT_EQ(window.messages[static_cast<std::size_t>(1 + i)].LParam, buffers.Address(i));
  }

  window.messages.clear();
  buffers.Arm(0);
  ASSERT_EQ(device->Prepare(&buffers.headers[0]), MMSYSERR_NOERROR);
  EXPECT_EQ(device->Add(&buffers.headers[0]), MMSYSERR_NOERROR);
  EXPECT_EQ(buffers.headers[0].dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE) << "back at once";
  EXPECT_EQ(device->Start(), MMSYSERR_NODEVICE);
  // This feed starts at 1000 mod 256 = 232, so a write into the returned buffer would replace the
  // 0 left there by the first feed.
  Feed(kBlockBytes, kBlockBytes);
  EXPECT_EQ(Byte(0, 0), 0) << "nothing is written into a buffer handed back";
  DeliverPostedEvents();
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].Msg, MM_WIM_DATA);
  // Close succeeds without a Reset because the loss has already emptied the queue.
  EXPECT_EQ(device->Close(), MMSYSERR_NOERROR);
}

TEST_F(DeviceCore, NoLossIsToldOnceClosed) {
  ASSERT_EQ(device->Reset(), MMSYSERR_NOERROR);
  ASSERT_EQ(device->Close(), MMSYSERR_NOERROR);
  DeliverPostedEvents();
  window.messages.clear();
  device->Lose(MMSYSERR_NODEVICE, "late");
  DeliverPostedEvents();
  EXPECT_TRUE(window.messages.empty());
  EXPECT_FALSE(device->Lost());
}

// Posting to no receiver is refused by Qt with a warning (and the event is lost): catch it.
int null_receiver_warnings = 0;
// Qt takes a plain function here, so the count lives outside the test. While this is installed,
// other Qt messages are not printed.
void CountNullReceiverWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtWarningMsg && text.contains("null receiver")) ++null_receiver_warnings;
}

TEST_F(DeviceCore, NoWindowMeansNoMessages) {
  null_receiver_warnings = 0;
  const QtMessageHandler previous = qInstallMessageHandler(CountNullReceiverWarnings);
  RecordingDevice quiet(nullptr);
  quiet.Attach(reinterpret_cast<HWAVEIN>(0x50), std::make_unique<NullSource>());
  buffers.Arm(0);
  ASSERT_EQ(quiet.Prepare(&buffers.headers[0]), MMSYSERR_NOERROR);
  ASSERT_EQ(quiet.Add(&buffers.headers[0]), MMSYSERR_NOERROR);
  ASSERT_EQ(quiet.Start(), MMSYSERR_NOERROR);
  std::vector<char> bytes(kBlockBytes);
  // Exactly one block, so the buffer completes and the device reaches the point where it would
  // post a message.
  quiet.Deliver(bytes.data(), bytes.size());
  EXPECT_EQ(buffers.headers[0].dwFlags & WHDR_DONE, WHDR_DONE);
  ASSERT_EQ(quiet.Close(), MMSYSERR_NOERROR);
  // Run before the old handler is put back, so warnings raised during delivery are counted as
  // well.
  DeliverPostedEvents();
  qInstallMessageHandler(previous);
  EXPECT_EQ(null_receiver_warnings, 0) << "a message was posted with no window to receive it";
}

}  // namespace
