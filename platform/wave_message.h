// The message a recording device posts to its window when a buffer is full, carried as a Qt event.
#pragma once

#include <QEvent>
#include <cstdint>

#include "wave_types.h"

inline constexpr UINT MM_WIM_DATA = 0x3C0;

struct TMessage {
  UINT Msg = 0;
  std::uintptr_t WParam = 0;  // device handle
  std::intptr_t LParam = 0;   // header address
  std::intptr_t Result = 0;
};

class WaveMessageEvent : public QEvent {
 public:
  explicit WaveMessageEvent(const TMessage& message) : QEvent(EventType()), message_(message) {}
  const TMessage& Message() const { return message_; }
  static QEvent::Type EventType();

 private:
  TMessage message_;
};
