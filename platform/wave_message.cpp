#include "wave_message.h"

QEvent::Type WaveMessageEvent::EventType() {
  // Registered once, on first use, so it never clashes with another registered type.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}
