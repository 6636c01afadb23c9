// Where a WAV or AIFF header says its sound data ends. libsndfile quietly shortens a data chunk
// that runs past the end of the file, so a cut-off recording would otherwise pass unnoticed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

// `head`: the first bytes of the file. The byte offset one past the sound data chunk ("data"
// in RIFF WAVE, "SSND" in AIFF/AIFC); nothing when the file is neither, the chunk lies beyond
// `head`, or its size is a placeholder written by a program that could not seek back.
std::optional<std::uint64_t> DeclaredSoundDataEnd(std::span<const unsigned char> head);
