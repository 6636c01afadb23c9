// JSON pieces for the machine-readable output: strings and numbers written so that any JSON
// reader takes them back unchanged.
#pragma once

#include <string>
#include <string_view>

// `text` as a quoted JSON string. Quotes, backslashes and control characters are escaped; bytes
// that are not valid UTF-8 (file names need not be) become U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);

// "%.9g": enough digits that the text reads back to the same 32-bit float. Not-a-number and
// infinities, which JSON lacks, become null.
void AppendJsonFloat(std::string& out, float value);
