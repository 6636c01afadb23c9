// The recording sources the audio server offers: listed for --list-devices, and looked up for
// --device by the name the server gives a source or the description a user knows it by.
#pragma once

#include <string>
#include <string_view>

// Prints one source a line on standard output: name, description, native rate and "default" for
// the default one, tab-separated. Answers the exit status: 0, or 1 with the cause on standard
// error when the server cannot be asked.
int ListRecordingSources();

// Selects the source `wanted` names for the recordings that follow: a name first, else a
// description. Answers the exit status to end with: 0 when it is selected; 2 when there is no
// such source, naming it and listing the sources there are; 1 when the server cannot be asked.
// Says why on standard error.
int SelectRecordingSource(std::string_view wanted);
