#include "sndfile_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "declared_length.h"
#include "sample_block.h"
#include "watched_pipe.h"

namespace {

// Rates of recorded sound; beyond them the input is damaged or not sound.
constexpr int kLowestRate = 1000;
constexpr int kHighestRate = 768000;

constexpr const char* kRateNotFinite =
    "invalid sample rate: the header gives one that is not a finite number";

std::string ChannelText(int channels) {
  if (channels == 1) return "mono";
  if (channels == 2) return "stereo";
  return std::to_string(channels) + "-channel";
}

std::string EncodingText(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return "8-bit";
    case SF_FORMAT_PCM_16:
      return "16-bit";
    case SF_FORMAT_PCM_24:
      return "24-bit";
    case SF_FORMAT_PCM_32:
      return "32-bit";
    case SF_FORMAT_FLOAT:
      return "32-bit float";
    case SF_FORMAT_DOUBLE:
      return "64-bit float";
    default:
      break;
  }
  SF_FORMAT_INFO format_info{};
  format_info.format = format & SF_FORMAT_SUBMASK;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &format_info, sizeof format_info) == 0 &&
      format_info.name != nullptr) {
    return format_info.name;
  }
  return "encoded";
}

struct Wording {
  const char* Theirs;  // a part of libsndfile's (or its decoders') message
  const char* Ours;
};

// libsndfile's and its decoders' messages in our words.
constexpr Wording kWordings[] = {
    // libsndfile's check of the rate and channel count it found in the header.
    {"SF_INFO struct incomplete", "its header gives no usable sample rate or channel count"},
    {"hannel count", "its header gives no usable channel count"},
    {"malloc", "out of memory while reading its header"},
    {"psf_fseek", "its header points outside the file"},
    {"nternal error", "libsndfile cannot make sense of its header"},
    {"file is malformed", "its header is damaged"},
    {"unsupported encoding", "its sound is in an encoding libsndfile cannot decode"},
    {"unimplemented format", "its sound is in an encoding libsndfile cannot decode"},
    {"Format not recognised", "its format is not one libsndfile knows"},
    {"unknown format", "its format is not one libsndfile knows"},
    {"No 'data' chunk", "it holds no sound data"},
    {"no sound data", "it holds no sound data"},
    {"No 'fmt ' chunk", "it has no format chunk"},
    {"'fmt ' chunk", "its format chunk is damaged"},
    {"'COMM' chunk", "its COMM chunk is damaged"},
    {"'SSND' chunk", "its sound chunk is damaged"},
    {"flac", "its FLAC data is damaged"},
    {"FLAC", "its FLAC data is damaged"},
    {"vorbis", "its Vorbis data is damaged"},
    {"Ogg", "its Ogg data is damaged"},
    {"opus", "its Opus data is damaged"},
};

// libsndfile's message for `file` (nullptr: the last failed open) in our words, when we have
// them; otherwise its own, without the "Error : " some of them begin with.
std::string SndfileErrorText(SNDFILE* file) {
  std::string text = sf_strerror(file);
  if (text.starts_with("Error : ")) text.erase(0, 8);
  for (const Wording& wording : kWordings) {
    if (text.find(wording.Theirs) != std::string::npos) return wording.Ours;
  }
  return text;
}

// Why a file did not open: a cut, or libsndfile's reason in our words.
std::string OpenFailureText(const std::string& truncation) {
  if (!truncation.empty()) return truncation;
  return "not an audio file libsndfile can read: " + SndfileErrorText(nullptr);
}

// The name of the format libsndfile found, for the error lines: the header check's names, else
// libsndfile's file name extension.
std::string FormatName(int format) {
  struct Named {
    int Type;
    const char* Name;
  };
  static constexpr Named kNames[] = {
      {SF_FORMAT_WAV, "WAV"},    {SF_FORMAT_WAVEX, "WAV"}, {SF_FORMAT_RF64, "RF64"},
      {SF_FORMAT_W64, "Wave64"}, {SF_FORMAT_AIFF, "AIFF"}, {SF_FORMAT_AU, "AU"},
      {SF_FORMAT_CAF, "CAF"},    {SF_FORMAT_FLAC, "FLAC"}, {SF_FORMAT_OGG, "Ogg"},
      {SF_FORMAT_NIST, "NIST"},  {SF_FORMAT_VOC, "VOC"},   {SF_FORMAT_IRCAM, "IRCAM"},
      {SF_FORMAT_PAF, "PAF"},
  };
  for (const Named& named : kNames) {
    if ((format & SF_FORMAT_TYPEMASK) == named.Type) return named.Name;
  }
  SF_FORMAT_INFO format_info{};
  format_info.format = format & SF_FORMAT_TYPEMASK;
  if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &format_info, sizeof format_info) == 0 &&
      format_info.extension != nullptr) {
    std::string name = format_info.extension;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }
  return "sound";
}

// Formats whose header gives no length to hold the sound against: a cut file would read as a
// whole one, so they are not read at all.
std::string RefusalOf(const std::string& format) {
  for (const char* refused : {"VOC", "IRCAM", "PAF"}) {
    if (format == refused) {
      return format +
             " files are not read: their header gives no length, so a file cut short would pass "
             "for a whole one; convert it to WAV or FLAC";
    }
  }
  return {};
}

// What libsndfile noted while it read the header: a pipe cannot be measured against its header,
// so this is where a fault in reading one shows.
std::string HeaderLog(SNDFILE* file) {
  std::array<char, 16384> log{};
  sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  log.back() = '\0';
  return log.data();
}

bool IsPipe(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

// Bytes one sample takes in the encodings whose size is fixed; 1 for the others, which take
// at most that.
std::uint64_t BytesPerSample(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16:
      return 2;
    case SF_FORMAT_PCM_24:
      return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      return 4;
    case SF_FORMAT_DOUBLE:
      return 8;
    default:
      return 1;
  }
}

// Formats libsndfile reads from a pipe; the others may give no sound there at all.
bool Streamable(int format) {
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_AU:
      return true;
    default:
      return false;
  }
}

// The same, by the name the header check gives.
bool StreamableName(const std::string& format) {
  for (const char* streamable : {"WAV", "Wave64", "AIFF", "AU", "NIST", "Ogg"}) {
    if (format == streamable) return true;
  }
  return false;
}

// A file of `size` bytes that begins with `kept` and holds zeros after it, for libsndfile to
// open as it opens a named file: it then measures the sound by the bytes there are.
struct HeldFile {
  const std::vector<unsigned char>& Kept;
  sf_count_t Size;
  sf_count_t At = 0;
};

sf_count_t HeldLength(void* user) { return static_cast<HeldFile*>(user)->Size; }

sf_count_t HeldSeek(sf_count_t offset, int whence, void* user) {
  auto& file = *static_cast<HeldFile*>(user);
  const sf_count_t base = whence == SEEK_CUR ? file.At : whence == SEEK_END ? file.Size : 0;
  if (offset < -base || offset > file.Size - base) return -1;
  file.At = base + offset;
  return file.At;
}

sf_count_t HeldRead(void* out, sf_count_t count, void* user) {
  auto& file = *static_cast<HeldFile*>(user);
  const sf_count_t n = std::clamp<sf_count_t>(file.Size - file.At, 0, std::max<sf_count_t>(count, 0));
  auto* bytes = static_cast<unsigned char*>(out);
  const auto kept = static_cast<sf_count_t>(file.Kept.size());
  const sf_count_t from_kept = std::clamp<sf_count_t>(kept - file.At, 0, n);
  if (from_kept > 0) std::memcpy(bytes, file.Kept.data() + file.At, static_cast<std::size_t>(from_kept));
  std::memset(bytes + from_kept, 0, static_cast<std::size_t>(n - from_kept));
  file.At += n;
  return n;
}

sf_count_t HeldWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t HeldTell(void* user) { return static_cast<HeldFile*>(user)->At; }

// What libsndfile finds opening, as a named file, one of `size` bytes whose header is among
// `kept`; nothing when it cannot open one so.
std::optional<SF_INFO> InfoByName(const std::vector<unsigned char>& kept, std::uint64_t size) {
  if (size > static_cast<std::uint64_t>(SF_COUNT_MAX)) return std::nullopt;
  HeldFile file{kept, static_cast<sf_count_t>(size)};
  SF_VIRTUAL_IO io{HeldLength, HeldSeek, HeldRead, HeldWrite, HeldTell};
  SF_INFO info{};
  SNDFILE* opened = sf_open_virtual(&io, SFM_READ, &info, &file);
  if (opened == nullptr) return std::nullopt;
  sf_close(opened);
  return info;
}

// The frames libsndfile reads from such a file.
std::optional<sf_count_t> FramesByName(const std::vector<unsigned char>& kept, std::uint64_t size) {
  const std::optional<SF_INFO> info = InfoByName(kept, size);
  if (!info || info->frames < 0 || info->frames == SF_COUNT_MAX) return std::nullopt;
  return info->frames;
}

// Its format, when it holds sound.
std::optional<int> FormatByName(const std::vector<unsigned char>& kept, std::uint64_t size) {
  const std::optional<SF_INFO> info = InfoByName(kept, size);
  if (!info || info->channels < 1 || info->samplerate < 1) return std::nullopt;
  return info->format;
}

std::string PipeRefusal(const std::string& what) {
  return "pipes cannot carry " + what +
         ": libsndfile reads it only from a file it can seek in; give the file by name";
}

// Encodings whose frames follow from the bytes they take (and from the header), so that
// libsndfile counts them without decoding: all but DWVW, whose count it finds by decoding the
// whole file. Ogg streams end at their last page whatever they announce, and libsndfile finds
// their length only at the end of the whole stream.
bool MeasuredByItsBytes(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_DWVW_12:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_DWVW_24:
    case SF_FORMAT_DWVW_N:
      return false;
    default:
      return (format & SF_FORMAT_TYPEMASK) != SF_FORMAT_OGG;
  }
}

bool IsTunerFormat(const SF_INFO& info) {
  return info.samplerate == kSampleRate && info.channels == 1 &&
         (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
}

}  // namespace

std::string DescribeFormat(const SF_INFO& info) {
  return std::to_string(info.samplerate) + " Hz " + ChannelText(info.channels) + " " +
         EncodingText(info.format);
}

SndfileSource::Opened SndfileSource::Open(int fd, bool owns_fd, bool live, const FileCheck& check) {
  const bool pipe = IsPipe(fd);
  // A pipe is read through a watch, which judges its length once it has ended.
  std::unique_ptr<WatchedPipe> watch;
  if (!check.Whole) {
    watch = std::make_unique<WatchedPipe>(fd);
    if (!watch->Valid()) {
      if (owns_fd) close(fd);
      return {nullptr, std::string("cannot read the input: ") + std::strerror(errno)};
    }
  }
  const int read_fd = watch ? watch->ReadEnd() : fd;
  std::string refusal = RefusalOf(check.Header.Format);
  SF_INFO info{};
  // libsndfile is told to leave the descriptor open, so that every path here closes it once.
  SNDFILE* file = refusal.empty() ? sf_open_fd(read_fd, SFM_READ, &info, SF_FALSE) : nullptr;
  if (file == nullptr) {
    // When it fails to open, libsndfile closes the descriptor after all.
    if (watch && fcntl(read_fd, F_GETFD) == -1) watch->ForgetReadEnd();
    const HeaderFacts seen = watch ? watch->Header() : check.Header;
    if (refusal.empty()) refusal = RefusalOf(seen.Format);
    const std::string cut = watch ? watch->Fault() : check.Truncation;
    if (refusal.empty() && seen.RateNotFinite) refusal = kRateNotFinite;
    // What libsndfile reads only from a file it can seek in: FLAC, and the sound of other
    // formats that it opens from the same bytes as a file.
    if (watch && refusal.empty()) {
      const std::optional<int> by_name = FormatByName(watch->KeptBytes(), watch->Total());
      if (seen.Format == "FLAC") {
        refusal = PipeRefusal("FLAC");
      } else if (by_name) {
        refusal = PipeRefusal(EncodingText(*by_name) + " in " + FormatName(*by_name));
      }
    }
    std::string error = !refusal.empty() ? refusal : OpenFailureText(cut);
    // Some formats need to seek, which a pipe cannot.
    if (pipe && refusal.empty() && cut.empty() && !StreamableName(seen.Format)) {
      error += " (from a pipe only some formats, WAV among them, can be read)";
    }
    watch.reset();
    if (owns_fd && fcntl(fd, F_GETFD) != -1) close(fd);
    return {nullptr, error};
  }
  const HeaderFacts header = watch ? watch->Header() : check.Header;
  std::unique_ptr<SndfileSource> source(new SndfileSource(file, owns_fd ? fd : -1, info, live));
  source->watch_ = std::move(watch);
  source->format_ = header.Format.empty() ? FormatName(info.format) : header.Format;
  refusal = RefusalOf(source->format_);
  if (refusal.empty()) refusal = RefusalOf(FormatName(info.format));
  if (!refusal.empty()) return {nullptr, refusal};
  if (header.RateNotFinite) {
    return {nullptr, kRateNotFinite};
  }
  // libsndfile measures G.72x ADPCM in AU by the file's size, and gives none of it from a pipe.
  const int encoding = info.format & SF_FORMAT_SUBMASK;
  if (source->watch_ && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AU &&
      (encoding == SF_FORMAT_G721_32 || encoding == SF_FORMAT_G723_24 ||
       encoding == SF_FORMAT_G723_40)) {
    return {nullptr, PipeRefusal(EncodingText(info.format) + " in AU")};
  }
  if (info.channels < 1 || info.samplerate < 1) {
    return {nullptr, "not an audio file libsndfile can read: no channels or no sample rate"};
  }
  // Refused before the resampler is set to work: a rate far below any sound takes it seconds
  // for a few kilobytes.
  if (info.samplerate < kLowestRate || info.samplerate > kHighestRate) {
    return {nullptr, "sample rate " + std::to_string(info.samplerate) +
                         " Hz is not one of recorded sound (" + std::to_string(kLowestRate) +
                         " to " + std::to_string(kHighestRate) + " Hz are read)"};
  }
  if (source->resampler_ && !source->resampler_->Error().empty()) {
    return {nullptr, source->resampler_->Error()};
  }
  source->truncation_ = check.Truncation;
  if (live) {
    const std::string log = HeaderLog(file);
    // libsndfile reads some headers (RF64's, for one) past the start of the sound and cannot
    // go back on a pipe: the first samples would be lost.
    if (log.find("pipe seek to value other than pipeoffset") != std::string::npos) {
      return {nullptr,
              "libsndfile cannot read this format from a pipe without losing its first samples; "
              "give the file by name"};
    }
    // It notes when the header itself ran short, which it otherwise lets pass.
    source->header_short_ = log.find("returned short count") != std::string::npos;
  }
  return {std::move(source), {}};
}

SndfileSource::SndfileSource(SNDFILE* file, int owned_fd, const SF_INFO& info, bool live)
    : file_(file),
      owned_fd_(owned_fd),
      info_(info),
      live_(live),
      pass_through_(IsTunerFormat(info)) {
  if (pass_through_ || info.channels < 1 || info.samplerate < 1) return;
  conversion_ =
      DescribeFormat(info) + " converted to " + std::to_string(kSampleRate) + " Hz mono 16-bit";
  interleaved_.resize(static_cast<std::size_t>(kChunkFrames) *
                      static_cast<std::size_t>(info.channels));
  if (info.samplerate != kSampleRate) resampler_ = std::make_unique<MonoResampler>(info.samplerate);
}

SndfileSource::~SndfileSource() {
  sf_close(file_);
  watch_.reset();  // before the descriptor it watches is closed
  if (owned_fd_ >= 0) close(owned_fd_);
}

std::string SndfileSource::Error() const {
  if (resampler_ && !resampler_->Error().empty()) return resampler_->Error();
  if (!truncation_.empty()) return truncation_ + " (cut " + HowFar() + ")";
  if (sf_error(file_) == SF_ERR_NO_ERROR) return {};
  return "read error: " + SndfileErrorText(file_) + " (" + HowFar() + ")";
}

std::string SndfileSource::HowFar() const {
  if (frames_read_ == 0) return "before any sound";
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f",
                static_cast<double>(frames_read_) / static_cast<double>(info_.samplerate));
  return "after " + std::to_string(frames_read_) + " frames, " + seconds + " s of sound";
}

std::string SndfileSource::Warning() const {
  if (non_finite_ == 0) return {};
  return std::to_string(non_finite_) + (non_finite_ == 1 ? " sample was" : " samples were") +
         " not a finite number (NaN or infinite) and read as 0";
}

void SndfileSource::NoteEndOfInput() {
  if (input_ended_) return;
  input_ended_ = true;
  if (!truncation_.empty()) return;
  if (watch_) truncation_ = watch_->Fault();
  // libsndfile notes when the header itself ran short, which it otherwise lets pass.
  if (truncation_.empty() && header_short_) {
    truncation_ = TruncatedText(format_, "the input ends inside its header");
  }
  if (truncation_.empty() && made_up_) {
    truncation_ = TruncatedText(format_, "the header announces " + std::to_string(info_.frames) +
                                             " frames, the input ends near frame " +
                                             std::to_string(held_ ? *held_ : *drained_at_));
  }
  if (!truncation_.empty()) return;
  // A whole input from which libsndfile's decoder gave less than the same bytes give by name:
  // sound lost, which is told as a cut would be.
  if (held_ && cut_.empty() && frames_read_ < *held_) {
    truncation_ = "libsndfile reads only " + std::to_string(frames_read_) + " of the " +
                  std::to_string(*held_) + " frames of this " + format_ + " file (" +
                  EncodingText(info_.format) + ") from a pipe; give the file by name";
    return;
  }
  const bool length_known = info_.frames != SF_COUNT_MAX;
  // A program writing to a pipe, not knowing the length, puts a placeholder near 2^31 or 2^32
  // bytes in the header (or 0, which libsndfile reads as no frames at all).
  const auto frames = static_cast<std::uint64_t>(info_.frames);
  const std::uint64_t bytes_per_frame =
      static_cast<std::uint64_t>(info_.channels) * BytesPerSample(info_.format);
  const bool placeholder =
      live_ && (frames >= kPlaceholderSize32 || frames * bytes_per_frame >= kPlaceholderSize32);
  if (length_known && !placeholder && frames_read_ < info_.frames) {
    // Formats that state their length (FLAC, for one) but end early, and a pipe that ends
    // before the length its header gives.
    truncation_ = TruncatedText(format_, "it ends after " + std::to_string(frames_read_) + " of " +
                                             std::to_string(info_.frames) + " frames");
    if (live_ && frames_read_ == 0 && !Streamable(info_.format)) {
      truncation_ += " (from a pipe only some formats, WAV among them, can be read)";
    }
  } else if (!length_known && !live_ && (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG) {
    // libsndfile finds the length of an Ogg file in its last page, which only a stream cut
    // short lacks.
    truncation_ = TruncatedText(format_, "the stream ends without its final page");
  }
}

bool SndfileSource::PastTheCut() {
  // libsndfile takes a pipe's header at its word: some decoders (IMA and Microsoft ADPCM, G.721,
  // NMS ADPCM among them) go on giving silence up to the length the header announced, long
  // after the input has ended, where a named file's sound stops at its last byte. So once the
  // pipe is drained, the reading stops where the same bytes stop by name.
  if (!watch_) return false;
  if (!drained_at_) {
    if (!watch_->Drained()) return false;
    drained_at_ = frames_read_;
    cut_ = watch_->Fault();
    if (MeasuredByItsBytes(info_.format)) {
      held_ = FramesByName(watch_->KeptBytes(), watch_->Total());
    }
  }
  if (held_) {
    if (frames_read_ < *held_) return false;
    // An input whole by its bytes may still announce more frames than they hold (a WAV's fact
    // chunk or data size beyond the file): then the decoder goes on.
    if (cut_.empty() && !made_up_) {
      std::vector<float> frame(static_cast<std::size_t>(std::max(info_.channels, 1)));
      made_up_ = sf_readf_float(file_, frame.data(), 1) > 0;
    }
    return true;
  }
  // When libsndfile cannot measure the bytes so: what it still holds of the input once the
  // pipe is drained is far less than this.
  constexpr sf_count_t kHeldFrames = 1 << 16;
  // An input whole by its bytes may still announce more frames than they hold (a WAV's fact
  // chunk or data size beyond the file). Its largest codec block is the most libsndfile can
  // still hold.
  constexpr sf_count_t kHeldFramesOfAWholeInput = 1 << 17;
  const sf_count_t since_drained = frames_read_ - *drained_at_;
  if (!cut_.empty()) return since_drained > kHeldFrames;
  made_up_ = (info_.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_OGG &&
             since_drained > kHeldFramesOfAWholeInput;
  return made_up_;
}

sf_count_t SndfileSource::Held(sf_count_t got) {
  PastTheCut();  // notes the drain, if this read met it
  if (!held_ || got <= 0) return got;
  const sf_count_t held = std::clamp<sf_count_t>(*held_ - frames_read_, 0, got);
  // The decoder went on past the bytes: of a whole input, its header announced more than it holds.
  if (held < got && cut_.empty()) made_up_ = true;
  return held;
}

std::size_t SndfileSource::Read(std::span<std::int16_t> out) {
  return pass_through_ ? ReadPassThrough(out) : ReadConverted(out);
}

std::size_t SndfileSource::ReadPassThrough(std::span<std::int16_t> out) {
  std::size_t done = 0;
  while (done < out.size() && !input_ended_) {
    if (PastTheCut()) {
      NoteEndOfInput();
      break;
    }
    const sf_count_t got = Held(
        sf_read_short(file_, out.data() + done, static_cast<sf_count_t>(out.size() - done)));
    if (got <= 0) {
      NoteEndOfInput();
      break;
    }
    frames_read_ += got;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool SndfileSource::ReadMonoChunk() {
  if (PastTheCut()) {
    NoteEndOfInput();
    return false;
  }
  const sf_count_t got = Held(sf_readf_float(file_, interleaved_.data(), kChunkFrames));
  if (got <= 0) {
    NoteEndOfInput();
    return false;
  }
  frames_read_ += got;
  mono_used_ = 0;
  mono_count_ = static_cast<std::size_t>(got);
  const auto read =
      std::span(interleaved_).first(mono_count_ * static_cast<std::size_t>(info_.channels));
  non_finite_ += ZeroNonFinite(read);
  MixToMono(read, info_.channels, std::span(mono_).first(mono_count_));
  return true;
}

bool SndfileSource::ConvertMore() {
  converted_used_ = converted_count_ = 0;
  if (!resampler_) {
    if (!ReadMonoChunk()) return false;
    std::copy_n(mono_.begin(), mono_count_, converted_.begin());
    converted_count_ = mono_count_;
    mono_used_ = mono_count_;
    return true;
  }
  while (converted_count_ == 0) {
    if (mono_used_ == mono_count_ && !input_ended_) ReadMonoChunk();
    const auto pending = std::span(mono_).subspan(mono_used_, mono_count_ - mono_used_);
    const MonoResampler::Step step = resampler_->Process(pending, converted_, input_ended_);
    mono_used_ += static_cast<std::size_t>(step.Used);
    converted_count_ = static_cast<std::size_t>(step.Produced);
    if (!resampler_->Error().empty()) return false;
    if (converted_count_ == 0 && step.Used == 0 && input_ended_) return false;
  }
  return true;
}

std::size_t SndfileSource::ReadConverted(std::span<std::int16_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    if (converted_used_ == converted_count_ && !ConvertMore()) break;
    const std::size_t n = std::min(out.size() - done, converted_count_ - converted_used_);
    for (std::size_t i = 0; i < n; ++i)
      out[done + i] = FloatToSample(converted_[converted_used_ + i]);
    converted_used_ += n;
    done += n;
  }
  return done;
}
