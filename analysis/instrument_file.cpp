/*
 * Turns a name or a path into an instrument: a built-in set is looked up first, and otherwise the
 * file is read whole, with a size limit, and parsed line by line. Each line loses its comment and
 * outer blanks before it is read as one note or one frequency. The first fault ends the parse, so
 * a result holds either a full set or one message, never a partial set. The string views point
 * into the caller's text, and the names kept are copied out of it.
 */
#include "instrument_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>

#include "plain_decimal.h"

namespace {

constexpr std::size_t kLargestFile = 1 << 16;

std::string_view Trim(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  // Without this, an all-blank text would reach substr with npos as its start, which throws.
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// The line without its comment: a "#" that starts the line or follows a blank. A "#" after a
// letter is a sharp ("D#3").
std::string_view WithoutComment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    // In "D#3 # top" the first "#" follows a letter and stays; the second follows a blank and cuts
    // the line there.
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      return line.substr(0, i);
    }
  }
  return line;
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');  // appended: GCC 12 sees overlaps in "'" + text at -O3
  quoted.append(text);
  quoted += '\'';
  return quoted;
}

std::string Where(const std::string& name, int line) {
  return name + ":" + std::to_string(line) + ": ";
}

bool IsHzUnit(std::string_view text) {
  // Setting bit 0x20 folds ASCII capitals to small letters, so "HZ" and "hz" pass as well.
  return text.size() == 2 && (text[0] | 0x20) == 'h' && (text[1] | 0x20) == 'z';
}

// One string from the words of a line, or what is wrong with them.
std::optional<StringNote> ReadString(std::string_view text, std::string& error) {
  const std::size_t gap = text.find_first_of(" \t");
  std::string_view word = text.substr(0, gap);
  const std::string_view after =
      gap == std::string_view::npos ? std::string_view{} : Trim(text.substr(gap));
  // Needs a text that is not empty and has no leading blank, as the parser's trimming ensures. The
  // first character alone picks the branch, so "-5" is reported as a bad note.
  const bool number = (word[0] >= '0' && word[0] <= '9') || word[0] == '.';
  if (!number) {
    if (!after.empty()) {
      error = Quoted(text) + ": one string a line, a note such as D#3 or a frequency in Hz";
      return std::nullopt;
    }
    const std::optional<int> note = ParseStringNote(word);
    if (!note) {
      error = Quoted(word) +
              " is not a note (a letter A to G, then # or b, then an octave 0 to 8: D#3) or a "
              "frequency in Hz";
      return std::nullopt;
    }
    return StringNote{std::string(word), *note, 0};
  }
  std::string_view digits = word;
  if (digits.size() > 2 && IsHzUnit(digits.substr(digits.size() - 2))) {
    digits.remove_suffix(2);  // "146.8Hz"
    // A second word after an attached unit ("146.8Hz Hz") empties the digits, so that the number
    // check below refuses the line.
    if (!after.empty()) digits = {};
  } else if (!after.empty() && !IsHzUnit(after)) {
    digits = {};
  }
  double hz = 0;
  if (!IsPlainDecimal(digits) ||
      std::from_chars(digits.data(), digits.data() + digits.size(), hz).ec != std::errc()) {
    error = Quoted(text) + " is not a frequency in Hz (such as 146.8 or 146.8 Hz) or a note";
    return std::nullopt;
  }
  // Both ends are allowed: 16 and 20000 pass.
  if (!(hz >= kLowestStringHz && hz <= kHighestStringHz)) {
    error = "a string of " + std::string(digits) + " Hz lies outside 16 to 20000 Hz";
    return std::nullopt;
  }
  return StringNote{std::string(digits), 0, hz};
}

}  // namespace

InstrumentResult ParseInstrumentFile(std::string_view text, const std::string& name) {
  Instrument instrument{name, {}};
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Counted before blank and comment lines are skipped, so that messages give the line an editor
    // shows.
    ++number;
    // Must come before Trim, which leaves a carriage return in place.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(WithoutComment(line));
    if (line.empty()) continue;
    std::string error;
    std::optional<StringNote> string = ReadString(line, error);
    if (!string) return {std::nullopt, Where(name, number) + error};
    if (instrument.Strings.size() == kMostStrings) {
      return {std::nullopt, Where(name, number) + "more than " + std::to_string(kMostStrings) +
                                " strings"};
    }
    instrument.Strings.push_back(std::move(*string));
  }
  if (instrument.Strings.empty()) {
    return {std::nullopt, name + ": no strings in it (one a line: a note such as E2, or Hz)"};
  }
  return {std::move(instrument), {}};
}

InstrumentResult ReadInstrumentFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {std::nullopt, path + ": cannot be opened: " + std::strerror(errno)};
  // One byte over the limit: a file of exactly 65536 bytes passes, and a longer one fills the
  // extra byte and is refused.
  std::string text(kLargestFile + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A short file also sets the fail bit on reaching its end, so only bad() tells a real read
  // error.
  if (file.bad()) return {std::nullopt, path + ": cannot be read"};
  text.resize(static_cast<std::size_t>(file.gcount()));
  if (text.size() > kLargestFile) return {std::nullopt, path + ": too large for a set of strings"};
  return ParseInstrumentFile(text, path);
}

InstrumentResult LoadInstrument(std::string_view name_or_path) {
  if (std::optional<Instrument> built_in = FindInstrument(name_or_path)) {
    return {std::move(built_in), {}};
  }
  // A file named plainly "mystrings" has to be given as "./mystrings".
  if (name_or_path.find_first_of("/.") == std::string_view::npos) {
    return {std::nullopt, "unknown instrument " + Quoted(name_or_path) + ": give " +
                              InstrumentNames() + ", or a file of strings"};
  }
  return ReadInstrumentFile(std::string(name_or_path));
}
