// The capability and volume calls: check the arguments, then ask the installed source. Called on
// the window's thread only, like the rest of the layer.
#include <memory>
#include <utility>
#include <vector>

#include "caps_source.h"
#include "pulse_caps.h"
#include "wave_audio.h"
#include "wave_error_text.h"
#include "wave_sources.h"

namespace {

// There is one device each way: the default one, named by the mapper or by its index 0.
bool IsDefaultDevice(UINT device_id) { return device_id == WAVE_MAPPER || device_id == 0; }

}  // namespace

// Weak: the test build's seam takes its place at link time.
__attribute__((weak)) CapsSource& CapsSourceInUse() {
  static const std::unique_ptr<CapsSource> source = MakePulseCaps();
  return *source;
}

MMRESULT waveOutGetDevCapsA(UINT uDeviceID, WAVEOUTCAPSA* pwoc, UINT cbwoc) {
  if (pwoc == nullptr || cbwoc != sizeof(WAVEOUTCAPSA)) return MMSYSERR_INVALPARAM;
  if (!IsDefaultDevice(uDeviceID)) return MMSYSERR_BADDEVICEID;
  ClearLastWaveFailure();  // only this query's own failure may word its code
  return CapsSourceInUse().OutCaps(pwoc);
}

MMRESULT waveInGetDevCapsA(UINT uDeviceID, WAVEINCAPSA* pwic, UINT cbwic) {
  if (pwic == nullptr || cbwic != sizeof(WAVEINCAPSA)) return MMSYSERR_INVALPARAM;
  if (!IsDefaultDevice(uDeviceID)) return MMSYSERR_BADDEVICEID;
  ClearLastWaveFailure();  // only this query's own failure may word its code
  return CapsSourceInUse().InCaps(pwic);
}

MMRESULT waveInListSources(std::vector<WaveInSource>* sources) {
  if (sources == nullptr) return MMSYSERR_INVALPARAM;
  ClearLastWaveFailure();
  std::vector<WaveInSource> found;
  const MMRESULT result = CapsSourceInUse().Sources(&found);
  if (result == MMSYSERR_NOERROR) *sources = std::move(found);
  return result;
}

MMRESULT waveOutGetVolume(UINT uDeviceID, DWORD* pdwVolume) {
  if (pdwVolume == nullptr) return MMSYSERR_INVALPARAM;
  if (!IsDefaultDevice(uDeviceID)) return MMSYSERR_BADDEVICEID;
  ClearLastWaveFailure();  // only this query's own failure may word its code
  return CapsSourceInUse().OutVolume(pdwVolume);
}
