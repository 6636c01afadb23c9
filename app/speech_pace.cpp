#include "speech_pace.h"

#include <algorithm>

#include "readout_speech.h"

namespace {

// A screen reader cuts a phrase short when the next one comes, so each phrase gets the time
// speech takes to say it (about three words a second), and never less than a second.
constexpr double kSecondsPerWord = 0.3;
constexpr double kLeastGap = 1.0;
// A held note has unsteady blocks now and then, a few in a row on a busy machine; a second
// without a steady one, the reading has stopped. The same span ends a stretch of overload.
constexpr double kReadingLapse = 1.0;

const QString kNoReading = QStringLiteral("no reading");
const QString kTooLoud = QStringLiteral("too loud");

}  // namespace

QString SpeechPace::Say(const QString& words, double seconds) {
  const auto count = static_cast<double>(words.split(' ', Qt::SkipEmptyParts).size());
  quiet_until_ = seconds + std::max(kLeastGap, kSecondsPerWord * count);
  return words;
}

QString SpeechPace::Recording(bool recording, double seconds) {
  if (recording == recording_) return {};
  recording_ = recording;
  note_.clear();
  changes_.Forget();
  current_.clear();
  loud_told_ = false;
  // Said at once: the user has just pressed the button, or the recording has ended under them.
  return Say(recording ? QStringLiteral("recording") : QStringLiteral("stopped"), seconds);
}

QString SpeechPace::Block(const BlockAnalysis& analysis, const QString& note, int cents,
                          double seconds) {
  if (analysis.Overload) {
    last_loud_ = seconds;
  } else if (seconds - last_loud_ >= kReadingLapse) {
    loud_told_ = false;
  }
  if (analysis.Stable) {
    last_stable_ = seconds;
    current_ = note + QStringLiteral(", ") + CentsSpeech(cents);
    held_note_ = note;
    held_cents_ = cents;
  } else if (seconds - last_stable_ >= kReadingLapse) {
    current_.clear();
  }

  if (seconds < quiet_until_) return {};
  if (analysis.Overload && !loud_told_) {
    loud_told_ = true;
    return Say(kTooLoud, seconds);
  }
  if (analysis.Stable && note != note_) {
    note_ = note;
    changes_.Forget();
    changes_.Tell(note.toStdString(), cents);
    return Say(current_, seconds);
  }
  if (analysis.Stable && changes_.Tell(note.toStdString(), cents)) {
    return Say(CentsSpeech(cents), seconds);
  }
  if (!analysis.Stable && !note_.isEmpty() && current_.isEmpty()) {
    note_.clear();
    return Say(kNoReading, seconds);
  }
  return {};
}

QString SpeechPace::Focused(double seconds) {
  if (recording_ && !current_.isEmpty()) {
    note_ = held_note_;
    changes_.Forget();
    changes_.Tell(held_note_.toStdString(), held_cents_);
  }
  return Say(Current(), seconds);
}

QString SpeechPace::Current() const {
  if (!recording_) return QStringLiteral("stopped");
  return current_.isEmpty() ? kNoReading : current_;
}
