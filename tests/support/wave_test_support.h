// What the wave-layer tests share: a window that records the messages posted to it, buffers with
// armed headers, and waiting for events.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <array>
#include <string>
#include <vector>

#include "recording_format.h"
#include "wait_until.h"
#include "wave_audio.h"
#include "wave_message.h"

inline constexpr UINT kHeaderSize = sizeof(WAVEHDR);
inline constexpr DWORD kBlockBytes = kBufferBytes;

// Stands in for the main window: keeps every device message it is sent, with its text.
class MessageWindow : public QObject {
 public:
  std::vector<TMessage> messages;
  std::vector<std::string> texts;

  DWORD_PTR Callback() { return reinterpret_cast<DWORD_PTR>(static_cast<QObject*>(this)); }

 protected:
  bool event(QEvent* event) override {
    if (event->type() != WaveMessageEvent::EventType()) return QObject::event(event);
    messages.push_back(static_cast<WaveMessageEvent*>(event)->Message());
    texts.push_back(static_cast<WaveMessageEvent*>(event)->Text());
    return true;
  }
};

// Two buffers of one block each, with headers armed as the capture cycle arms them. Buffers are
// numbered 0 and 1, as the capture cycle numbers them.
struct BlockBuffers {
  alignas(8) std::array<std::array<char, kBlockBytes>, 2> data{};
  std::array<WAVEHDR, 2> headers{};

  BlockBuffers() { Arm(0), Arm(1); }
  BlockBuffers(const BlockBuffers&) = delete;  // the headers point into this very object
  BlockBuffers& operator=(const BlockBuffers&) = delete;
  void Arm(int i) { headers[Slot(i)] = WAVEHDR{data[Slot(i)].data(), kBlockBytes, 0, 0, 0, 0}; }
  std::intptr_t Address(int i) { return reinterpret_cast<std::intptr_t>(&headers[Slot(i)]); }
  // Prepares buffer i's header and hands it to the device; the first refusal's code, else 0.
  MMRESULT Queue(HWAVEIN device, int i) {
    WAVEHDR* header = &headers[Slot(i)];
    if (MMRESULT refused = waveInPrepareHeader(device, header, sizeof(WAVEHDR))) return refused;
    return waveInAddBuffer(device, header, sizeof(WAVEHDR));
  }
  const std::int16_t* Samples(int i) const {
    return reinterpret_cast<const std::int16_t*>(data[Slot(i)].data());
  }

 private:
  static std::size_t Slot(int i) { return static_cast<std::size_t>(i); }
};

// The layer's words for a result code.
inline std::string ErrorText(MMRESULT code) {
  char text[MAXERRORLENGTH] = {};
  waveInGetErrorTextA(code, text, MAXERRORLENGTH);
  return text;
}

inline void DeliverPostedEvents() { QCoreApplication::sendPostedEvents(); }
