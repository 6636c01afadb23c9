// Answers the capability and volume calls from PulseAudio. Every query opens a fresh connection
// (the one kind recording uses, with the same bound and wordings), asks for the server's default
// device names, then for the one device's details, and closes again. One deadline for the whole
// query, so a missing or hung server costs the window a bounded wait per query.
#include "pulse_caps.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pulse_connection.h"
#include "wave_error_text.h"

namespace {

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
  PulseQuery() : deadline_(PulseDeadline()) {}

  // Each returns MMSYSERR_NOERROR or the code of what went wrong.
  MMRESULT Connect();
  MMRESULT DefaultNames(std::string* sink, std::string* source);
  MMRESULT Sink(const std::string& name, DeviceFacts* facts);
  MMRESULT Source(const std::string& name, DeviceFacts* facts);
  MMRESULT SourceList(std::vector<WaveInSource>* sources);

 private:
  struct Answer {
    explicit Answer(pa_threaded_mainloop* answer_loop) : loop(answer_loop) {}
    void Signal() const { pa_threaded_mainloop_signal(loop, 0); }
    pa_threaded_mainloop* loop;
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
  struct ListAnswer : Answer {
    using Answer::Answer;
    std::vector<WaveInSource> sources;
  };
  static void OnSourceListed(pa_context* context, const pa_source_info* info, int eol,
                             void* answer);

  static void OnServerInfo(pa_context* context, const pa_server_info* info, void* answer);
  // Sinks and sources answer with different info types that hold the same fields.
  template <typename Info>
  static void OnDeviceInfo(pa_context* context, const Info* info, int eol, void* answer);
  template <typename Info>
  using InfoByName = pa_operation* (*)(pa_context*, const char*,
                                       void (*)(pa_context*, const Info*, int, void*), void*);
  template <typename Info>
  MMRESULT Device(const std::string& name, InfoByName<Info> get_info, DeviceFacts* facts);

  // With the loop locked: waits for op to finish, then lets it go.
  MMRESULT Finish(pa_operation* op, const Answer& answer);
  pa_threaded_mainloop* Loop() const { return connection_->Loop(); }
  pa_context* Context() const { return connection_->Context(); }

  const pa_usec_t deadline_;
  std::unique_ptr<PulseConnection> connection_;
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

MMRESULT PulseQuery::Connect() {
  int error = 0;
  connection_ = PulseConnection::Connect("Sonimet", deadline_, &error);
  return connection_ ? MMSYSERR_NOERROR : PulseFailure(error);
}

MMRESULT PulseQuery::Finish(pa_operation* op, const Answer& answer) {
  if (op == nullptr) return PulseFailure(pa_context_errno(Context()));
  const bool settled = connection_->WaitLocked(
      [&] {
        return answer.done || pa_operation_get_state(op) != PA_OPERATION_RUNNING ||
               connection_->BrokenLocked() != 0;
      },
      deadline_);
  if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
  pa_operation_unref(op);
  if (!settled) return PulseFailure(PA_ERR_TIMEOUT);
  if (const int broken = connection_->BrokenLocked()) return PulseFailure(broken);
  if (!answer.found) {
    return Failure(MMSYSERR_NODEVICE, "The audio server has no such device (" +
                                          std::string(pa_strerror(pa_context_errno(Context()))) +
                                          ")");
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
  names->Signal();
}

MMRESULT PulseQuery::DefaultNames(std::string* sink, std::string* source) {
  LoopLock lock(Loop());
  NamesAnswer answer(Loop());
  const MMRESULT result =
      Finish(pa_context_get_server_info(Context(), OnServerInfo, &answer), answer);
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
  device->Signal();
}

template <typename Info>
MMRESULT PulseQuery::Device(const std::string& name, InfoByName<Info> get_info,
                            DeviceFacts* facts) {
  if (name.empty()) return Failure(MMSYSERR_NODEVICE, "The audio server names no default device");
  LoopLock lock(Loop());
  DeviceAnswer answer(Loop());
  pa_operation* op = get_info(Context(), name.c_str(), OnDeviceInfo<Info>, &answer);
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

void PulseQuery::OnSourceListed(pa_context*, const pa_source_info* info, int eol, void* answer) {
  auto* list = static_cast<ListAnswer*>(answer);
  if (eol == 0 && info != nullptr) {
    WaveInSource source;
    source.Name = info->name != nullptr ? info->name : "";
    source.Description = info->description != nullptr ? info->description : source.Name;
    source.Rate = info->sample_spec.rate;
    list->sources.push_back(std::move(source));
  } else {
    // An empty list is an answer too: a server with no source.
    list->found = true;
    list->done = true;
  }
  list->Signal();
}

MMRESULT PulseQuery::SourceList(std::vector<WaveInSource>* sources) {
  LoopLock lock(Loop());
  ListAnswer answer(Loop());
  const MMRESULT result =
      Finish(pa_context_get_source_info_list(Context(), OnSourceListed, &answer), answer);
  if (result == MMSYSERR_NOERROR) *sources = std::move(answer.sources);
  return result;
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

  MMRESULT Sources(std::vector<WaveInSource>* sources) override {
    PulseQuery query;
    MMRESULT result = query.Connect();
    if (result != MMSYSERR_NOERROR) return result;
    std::string sink;
    std::string source;
    result = query.DefaultNames(&sink, &source);
    if (result != MMSYSERR_NOERROR) return result;
    result = query.SourceList(sources);
    if (result != MMSYSERR_NOERROR) return result;
    for (WaveInSource& each : *sources) each.Default = each.Name == source;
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
