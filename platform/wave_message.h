// The messages a recording device posts to its window, carried as Qt events: one when a buffer is
// full, and one when the device has lost its sound for good.
#pragma once

#include <QEvent>
#include <cstdint>
#include <string>
#include <utility>

#include "wave_types.h"

inline constexpr UINT MM_WIM_DATA = 0x3C0;
// The layer's own, in the range left to programs: the stream or the audio server died while the
// device was open. WParam is the device handle, LParam the result code, and the event's text says
// why. The device hands back every buffer it held at the same moment, and their MM_WIM_DATA come
// after this one, so the window can end the recording first and take them as a stopped device's.
inline constexpr UINT MM_WIM_LOST = 0x8001;
// The layer's own too: the device dropped recorded sound because no buffer was queued to take it
// (the program fell behind, or was stopped). WParam is the device handle, LParam the number of
// bytes dropped. It comes before the MM_WIM_DATA of the first buffer recorded after the gap.
inline constexpr UINT MM_WIM_DROPPED = 0x8002;

struct TMessage {
  UINT Msg = 0;
  std::uintptr_t WParam = 0;  // device handle
  std::intptr_t LParam = 0;   // header address
  std::intptr_t Result = 0;
};

class WaveMessageEvent : public QEvent {
 public:
  explicit WaveMessageEvent(const TMessage& message, std::string text = {})
      : QEvent(EventType()), message_(message), text_(std::move(text)) {}
  const TMessage& Message() const { return message_; }
  const std::string& Text() const { return text_; }  // MM_WIM_LOST: the words for the user
  static QEvent::Type EventType();

 private:
  TMessage message_;
  std::string text_;
};
