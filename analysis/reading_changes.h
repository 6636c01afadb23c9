// Whether a reading tells someone who cannot watch the readout anything new: a screen reader's
// speech, a braille line or a terminal that is read out. Readings come 11 times a second and a
// steady tone wavers by a cent from block to block, which is noise to a listener. So a reading is
// new when its note differs from the one last told (or a note comes or goes), or when its cents
// have moved at least 2 from those last told. Crossing into or out of "in tune" (within +-2
// cents) is new too, but a reading that flips back and forth across that edge is told once: a
// second one-cent crossing in a row says nothing until the cents have moved by 2.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::int32_t kInTuneCents = 2;       // within this either side: in tune
inline constexpr std::int32_t kCentsWorthTelling = 2;  // a smaller move is a waver

class ReadingChanges {
 public:
  // `note` is the steady reading's note, empty for a block without one. Answers whether to tell
  // this reading, and if so takes it as the one told.
  bool Tell(std::string_view note, std::int32_t cents);
  // Nothing told yet: the next reading is new, whatever it is.
  void Forget();

 private:
  bool told_ = false;
  std::string note_;
  std::int32_t cents_ = 0;
  bool edge_told_ = false;  // the last one told crossed the in-tune edge by less than 2 cents
};

bool InTune(std::int32_t cents);
