// Answers the capability and volume calls from PulseAudio. Every query opens a fresh connection on
// its own threaded main loop, asks for the server's default device names, then for the one
// device's details, and closes again. A single deadline a second after the start wakes every
// wait, so a missing or hung server costs the window at most about a second per query.
#include "pulse_caps.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "wave_error_text.h"

namespace {

constexpr pa_usec_t kQueryBound = PA_USEC_PER_SEC;

// Records why a query failed, so the text for its code names the cause.
MMRESULT Failure(MMRESULT code, const std::string& why) {
  SetLastWaveFailure(code, why);
  return code;
}

// What one device answered, taken out of the server's record while it is valid.
struct DeviceFacts {
  std::string description;
  DWORD formats = 0;
  bool has_volume = false;
  bool left_right = false;
  DWORD volume_word = 0;
  WORD channels = 0;
};

// One connection to the server, from connect to disconnect.
class PulseQuery {
 public:
  PulseQuery() : loop_(pa_threaded_mainloop_new()) {}
  ~PulseQuery();
  PulseQuery(const PulseQuery&) = delete;
  PulseQuery& operator=(const PulseQuery&) = delete;

  // Each returns MMSYSERR_NOERROR or the code of what went wrong.
  MMRESULT Connect();
  MMRESULT DefaultNames(std::string* sink, std::string* source);
  MMRESULT Sink(const std::string& name, DeviceFacts* facts);
  MMRESULT Source(const std::string& name, DeviceFacts* facts);

 private:
  struct Answer {
    explicit Answer(PulseQuery* owner) : query(owner) {}
    PulseQuery* query;
    bool done = false;
    bool found = false;
  };
  struct NamesAnswer : Answer {
    using Answer::Answer;
    std::string sink;
    std::string source;
  };
  struct DeviceAnswer : Answer {
    using Answer::Answer;
    DeviceFacts facts;
  };

  static void OnStateChange(pa_context* context, void* self);
  static void OnDeadline(pa_mainloop_api* api, pa_time_event* event, const timeval* tv, void* self);
  static void OnServerInfo(pa_context* context, const pa_server_info* info, void* answer);
  // Sinks and sources answer with different info types that hold the same fields.
  template <typename Info>
  static void OnDeviceInfo(pa_context* context, const Info* info, int eol, void* answer);
  template <typename Info>
  using InfoByName = pa_operation* (*)(pa_context*, const char*,
                                       void (*)(pa_context*, const Info*, int, void*), void*);
  template <typename Info>
  MMRESULT Device(const std::string& name, InfoByName<Info> get_info, DeviceFacts* facts);

  // With the loop locked: waits until done() holds, the connection fails or the deadline passes.
  MMRESULT WaitUntil(const std::function<bool()>& done);
  // With the loop locked: waits for op to finish, then lets it go.
  MMRESULT Finish(pa_operation* op, const Answer& answer);
  void Signal() { pa_threaded_mainloop_signal(loop_, 0); }
  std::string ServerError() const { return pa_strerror(pa_context_errno(context_)); }

  pa_threaded_mainloop* loop_;
  pa_context* context_ = nullptr;
  pa_time_event* deadline_ = nullptr;
  bool started_ = false;
  bool timed_out_ = false;
};

// Unlocks the loop when the query's steps are done with it.
class LoopLock {
 public:
  explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
  ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

PulseQuery::~PulseQuery() {
  if (loop_ == nullptr) return;
  // Once the loop's thread has stopped, nothing calls back into this object.
  if (started_) pa_threaded_mainloop_stop(loop_);
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (deadline_ != nullptr) pa_threaded_mainloop_get_api(loop_)->time_free(deadline_);
  pa_threaded_mainloop_free(loop_);
}

void PulseQuery::OnStateChange(pa_context*, void* self) {
  static_cast<PulseQuery*>(self)->Signal();
}

void PulseQuery::OnDeadline(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
  auto* query = static_cast<PulseQuery*>(self);
  query->timed_out_ = true;
  query->Signal();
}

MMRESULT PulseQuery::Connect() {
  if (loop_ == nullptr) return MMSYSERR_NOMEM;
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  context_ = pa_context_new(api, "Sonimet");
  if (context_ == nullptr) return MMSYSERR_NOMEM;
  pa_context_set_state_callback(context_, OnStateChange, this);
  timeval when;
  pa_gettimeofday(&when);
  pa_timeval_add(&when, kQueryBound);
  deadline_ = api->time_new(api, &when, OnDeadline, this);
  // Never start a server of our own: with none running, the device is simply not there.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return Failure(MMSYSERR_NODEVICE,
                   "The audio server could not be reached (" + ServerError() + ")");
  }
  if (pa_threaded_mainloop_start(loop_) < 0) {
    return Failure(MMSYSERR_ERROR, "The audio connection could not start its thread");
  }
  started_ = true;
  LoopLock lock(loop_);
  return WaitUntil([this] { return pa_context_get_state(context_) == PA_CONTEXT_READY; });
}

MMRESULT PulseQuery::WaitUntil(const std::function<bool()>& done) {
  while (!done()) {
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
      return Failure(MMSYSERR_NODEVICE,
                     "The audio server could not be reached (" + ServerError() + ")");
    }
    if (timed_out_) {
      return Failure(MMSYSERR_ERROR, "The audio server did not answer within a second");
    }
    pa_threaded_mainloop_wait(loop_);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT PulseQuery::Finish(pa_operation* op, const Answer& answer) {
  if (op == nullptr) {
    return Failure(MMSYSERR_NODEVICE, "The audio server refused the query (" + ServerError() + ")");
  }
  const MMRESULT result =
      WaitUntil([&] { return answer.done || pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
  if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
  pa_operation_unref(op);
  if (result != MMSYSERR_NOERROR) return result;
  if (!answer.found) {
    return Failure(MMSYSERR_NODEVICE,
                   "The audio server has no such device (" + ServerError() + ")");
  }
  return MMSYSERR_NOERROR;
}

void PulseQuery::OnServerInfo(pa_context*, const pa_server_info* info, void* answer) {
  auto* names = static_cast<NamesAnswer*>(answer);
  if (info != nullptr) {
    if (info->default_sink_name != nullptr) names->sink = info->default_sink_name;
    if (info->default_source_name != nullptr) names->source = info->default_source_name;
    names->found = true;
  }
  names->done = true;
  names->query->Signal();
}

MMRESULT PulseQuery::DefaultNames(std::string* sink, std::string* source) {
  LoopLock lock(loop_);
  NamesAnswer answer(this);
  const MMRESULT result =
      Finish(pa_context_get_server_info(context_, OnServerInfo, &answer), answer);
  *sink = answer.sink;
  *source = answer.source;
  return result;
}

// Cuts the description to the 31 characters the record holds, without splitting a UTF-8 letter.
void CopyProductName(const std::string& description, char (&name)[MAXPNAMELEN]) {
  std::size_t length = std::min<std::size_t>(description.size(), MAXPNAMELEN - 1);
  if (length < description.size()) {
    while (length > 0 && (static_cast<unsigned char>(description[length]) & 0xC0) == 0x80) {
      --length;
    }
  }
  std::memset(name, 0, sizeof(name));
  std::memcpy(name, description.data(), length);
}

// The twelve formats of the wave records and their dwFormats bits.
struct WaveFormat {
  std::uint32_t rate;
  pa_sample_format_t sample_format;
  std::uint8_t channels;
  DWORD bit;
};
constexpr WaveFormat kWaveFormats[] = {
    {11025, PA_SAMPLE_U8, 1, WAVE_FORMAT_1M08},    {11025, PA_SAMPLE_U8, 2, WAVE_FORMAT_1S08},
    {11025, PA_SAMPLE_S16LE, 1, WAVE_FORMAT_1M16}, {11025, PA_SAMPLE_S16LE, 2, WAVE_FORMAT_1S16},
    {22050, PA_SAMPLE_U8, 1, WAVE_FORMAT_2M08},    {22050, PA_SAMPLE_U8, 2, WAVE_FORMAT_2S08},
    {22050, PA_SAMPLE_S16LE, 1, WAVE_FORMAT_2M16}, {22050, PA_SAMPLE_S16LE, 2, WAVE_FORMAT_2S16},
    {44100, PA_SAMPLE_U8, 1, WAVE_FORMAT_4M08},    {44100, PA_SAMPLE_U8, 2, WAVE_FORMAT_4S08},
    {44100, PA_SAMPLE_S16LE, 1, WAVE_FORMAT_4M16}, {44100, PA_SAMPLE_S16LE, 2, WAVE_FORMAT_4S16},
};

// The server converts rate, sample width and channel count between a stream and its device, so a
// device takes every PCM stream that one of its listed formats admits; an ordinary device lists
// plain PCM and so takes all twelve, while a pass-through device listing only compressed formats
// takes none. The test is the one the server applies to a new stream: the device's format must be
// a subset of the stream's.
DWORD AcceptedFormats(pa_format_info* const* device_formats, int count) {
  DWORD bits = 0;
  for (const WaveFormat& format : kWaveFormats) {
    const pa_sample_spec sample{format.sample_format, format.rate, format.channels};
    if (!pa_sample_spec_valid(&sample)) continue;
    pa_format_info* stream = pa_format_info_from_sample_spec(&sample, nullptr);
    if (stream == nullptr) continue;
    for (int i = 0; i < count; ++i) {
      if (pa_format_info_is_compatible(device_formats[i], stream)) {
        bits |= format.bit;
        break;
      }
    }
    pa_format_info_free(stream);
  }
  return bits;
}

// Linear in the server's scale: 100 % (PA_VOLUME_NORM) reads 0xffff, louder settings read as 100 %.
// The division truncates, like every integer conversion of the program.
DWORD VolumeWord(pa_volume_t volume) {
  const std::uint64_t clamped = std::min<pa_volume_t>(volume, PA_VOLUME_NORM);
  return static_cast<DWORD>(clamped * 0xffffu / PA_VOLUME_NORM);
}

// Left in the low word, right in the high word. Without separate left and right channels (a mono
// device, say) the loudest channel stands for both. The mute switch is not part of the level.
DWORD VolumeOf(const pa_cvolume& volume, const pa_channel_map& map, bool left_right) {
  if (!left_right) {
    const DWORD level = VolumeWord(pa_cvolume_max(&volume));
    return level | level << 16;
  }
  return VolumeWord(pa_cvolume_get_position(&volume, &map, PA_CHANNEL_POSITION_FRONT_LEFT)) |
         VolumeWord(pa_cvolume_get_position(&volume, &map, PA_CHANNEL_POSITION_FRONT_RIGHT)) << 16;
}

// Facts shared by sinks and sources. Every PulseAudio device has a volume, in hardware or in the
// server's software mixer, so a valid volume in the answer is what counts.
DeviceFacts FactsOf(const char* description, pa_format_info* const* formats, int n_formats,
                    const pa_sample_spec& sample, const pa_channel_map& map,
                    const pa_cvolume& volume) {
  DeviceFacts facts;
  facts.description = description != nullptr ? description : "";
  facts.formats = AcceptedFormats(formats, n_formats);
  facts.has_volume = pa_cvolume_valid(&volume) && volume.channels > 0;
  facts.left_right = facts.has_volume &&
                     pa_channel_map_has_position(&map, PA_CHANNEL_POSITION_FRONT_LEFT) &&
                     pa_channel_map_has_position(&map, PA_CHANNEL_POSITION_FRONT_RIGHT);
  if (facts.has_volume) facts.volume_word = VolumeOf(volume, map, facts.left_right);
  facts.channels = sample.channels >= 2 ? 2 : 1;
  return facts;
}

template <typename Info>
void PulseQuery::OnDeviceInfo(pa_context*, const Info* info, int eol, void* answer) {
  auto* device = static_cast<DeviceAnswer*>(answer);
  if (eol == 0 && info != nullptr) {
    device->facts = FactsOf(info->description, info->formats, info->n_formats, info->sample_spec,
                            info->channel_map, info->volume);
    device->found = true;
  } else {
    device->done = true;
  }
  device->query->Signal();
}

template <typename Info>
MMRESULT PulseQuery::Device(const std::string& name, InfoByName<Info> get_info,
                            DeviceFacts* facts) {
  if (name.empty()) return Failure(MMSYSERR_NODEVICE, "The audio server names no default device");
  LoopLock lock(loop_);
  DeviceAnswer answer(this);
  pa_operation* op = get_info(context_, name.c_str(), OnDeviceInfo<Info>, &answer);
  const MMRESULT result = Finish(op, answer);
  if (result == MMSYSERR_NOERROR) *facts = answer.facts;
  return result;
}

MMRESULT PulseQuery::Sink(const std::string& name, DeviceFacts* facts) {
  return Device<pa_sink_info>(name, pa_context_get_sink_info_by_name, facts);
}

MMRESULT PulseQuery::Source(const std::string& name, DeviceFacts* facts) {
  return Device<pa_source_info>(name, pa_context_get_source_info_by_name, facts);
}

enum class Direction { kOutput, kInput };

// One whole query: connect, find the default device of the direction, read its facts.
MMRESULT AskDefaultDevice(Direction direction, DeviceFacts* facts) {
  PulseQuery query;
  MMRESULT result = query.Connect();
  if (result != MMSYSERR_NOERROR) return result;
  std::string sink;
  std::string source;
  result = query.DefaultNames(&sink, &source);
  if (result != MMSYSERR_NOERROR) return result;
  return direction == Direction::kOutput ? query.Sink(sink, facts) : query.Source(source, facts);
}

// What the output and input records both say about a device.
template <typename Caps>
Caps RecordOf(const DeviceFacts& facts) {
  Caps record{};
  CopyProductName(facts.description, record.szPname);
  record.dwFormats = facts.formats;
  record.wChannels = facts.channels;
  return record;
}

class PulseCaps : public CapsSource {
 public:
  MMRESULT OutCaps(WAVEOUTCAPSA* caps) override {
    DeviceFacts facts;
    const MMRESULT result = AskDefaultDevice(Direction::kOutput, &facts);
    if (result != MMSYSERR_NOERROR) return result;
    WAVEOUTCAPSA record = RecordOf<WAVEOUTCAPSA>(facts);
    // The layer keeps no sample-accurate position, so that bit is never claimed.
    record.dwSupport =
        (facts.has_volume ? WAVECAPS_VOLUME : 0) | (facts.left_right ? WAVECAPS_LRVOLUME : 0);
    *caps = record;
    return MMSYSERR_NOERROR;
  }

  MMRESULT InCaps(WAVEINCAPSA* caps) override {
    DeviceFacts facts;
    const MMRESULT result = AskDefaultDevice(Direction::kInput, &facts);
    if (result != MMSYSERR_NOERROR) return result;
    *caps = RecordOf<WAVEINCAPSA>(facts);
    return MMSYSERR_NOERROR;
  }

  MMRESULT OutVolume(DWORD* volume) override {
    DeviceFacts facts;
    const MMRESULT result = AskDefaultDevice(Direction::kOutput, &facts);
    if (result != MMSYSERR_NOERROR) return result;
    if (!facts.has_volume) return MMSYSERR_NOTSUPPORTED;
    *volume = facts.volume_word;
    return MMSYSERR_NOERROR;
  }
};

}  // namespace

std::unique_ptr<CapsSource> MakePulseCaps() { return std::make_unique<PulseCaps>(); }
