// The words the user reads for each way recording or a device query can fail, written once: the
// result codes' texts (wave_error_text.cpp) and the audio server's failures (pulse_connection.cpp)
// both take them from here, so one fault never reads two ways.
#pragma once

namespace fault_words {

inline constexpr char kNoServer[] = "No audio server is running";
inline constexpr char kServerNotAnswering[] = "The audio server is not answering";
inline constexpr char kServerTooSlow[] = "The audio server did not answer in time";
inline constexpr char kConnectionLost[] = "The connection to the audio server was lost";
inline constexpr char kNoRecordingDevice[] = "The audio server has no recording device";
inline constexpr char kAccessRefused[] = "The audio server refused access";
inline constexpr char kDeviceBusy[] = "The recording device is busy";
inline constexpr char kFormatRefused[] = "The device records only 44100 Hz mono 16-bit PCM";
inline constexpr char kServerError[] = "The audio system reported an error";
inline constexpr char kServerStopped[] = "The audio server stopped while recording";
inline constexpr char kRecordingEnded[] = "The audio server ended the recording";

}  // namespace fault_words
