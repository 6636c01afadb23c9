/*
 * Turns the text of a Scala scale file into a Scale, or into a message saying where and why it was
 * refused. Reading from disk only loads the bytes, under a size limit, and hands them to the
 * parser. The parser pulls lines in order from one reader: description, count, then as many
 * pitches as the count says, each turned into a ratio or cents and checked against the one before.
 * The first fault ends the parse, so a result holds either a whole scale or an error. Words and
 * lines are views into the caller's text, which must outlive the parse.
 */
#include "scala_file.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// In bytes: 1048576 still passes, one more is refused.
constexpr std::size_t kLargestFile = 1 << 20;

// Text borrows from the parsed text; Number counts from 1 and includes comment lines, so it
// matches what an editor shows.
struct Line {
  std::string_view Text;
  int Number = 0;
};

// Walks the lines that are not comments, counting every line for the messages.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}

  std::optional<Line> Next() {
    // A newline at the very end of the text yields no extra blank line, because nothing is left
    // after it.
    while (!rest_.empty()) {
      const std::size_t end = rest_.find('\n');
      std::string_view text = rest_.substr(0, end);
      rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
      ++number_;
      // The file is opened in binary, so the carriage return of a CRLF ending is still here.
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      // Only a "!" in the first column makes a comment. Blank lines are returned, since a blank
      // description is valid; the parser skips them elsewhere.
      if (!text.starts_with('!')) return Line{text, number_};
    }
    return std::nullopt;
  }
  // Where the file ended: its last line, or line 1 of an empty file.
  int LastNumber() const { return number_ > 0 ? number_ : 1; }

 private:
  std::string_view rest_;
  int number_ = 0;
};

std::string_view Trim(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// The first word: what follows it on the line is a comment.
std::string_view FirstWord(std::string_view text) {
  text = Trim(text);
  return text.substr(0, text.find_first_of(" \t"));
}

// True only when the number takes up the whole text: "12x", an empty text and a value too large
// for the type all fail. from_chars ignores the locale and takes a leading minus but no plus.
template <class Number>
bool ReadWhole(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');  // appended, not added: GCC 12 sees overlaps in "'" + text at -O3
  quoted.append(text);
  quoted += '\'';
  return quoted;
}

// One pitch, or the reason it is not one.
std::optional<ScalePitch> ReadPitch(std::string_view word, std::string& error) {
  ScalePitch pitch;
  if (word.find('.') != std::string_view::npos) {
    if (word.starts_with('+')) word.remove_prefix(1);
    if (!ReadWhole(word, pitch.Cents) || !std::isfinite(pitch.Cents)) {
      error = Quoted(word) + " is not a number of cents";
      return std::nullopt;
    }
    // A zero denominator marks a pitch held in cents; PitchCents and PitchRatio choose by it. No
    // ratio can be mistaken for one, as both its parts must be above zero.
    pitch.Numerator = 0;
    pitch.Denominator = 0;
    return pitch;
  }
  // Without a slash the whole word is the numerator over 1, so "2" reads as 2/1, an octave.
  const std::size_t slash = word.find('/');
  const std::string_view numerator = word.substr(0, slash);
  const std::string_view denominator =
      slash == std::string_view::npos ? std::string_view{"1"} : word.substr(slash + 1);
  if (!ReadWhole(numerator, pitch.Numerator) || !ReadWhole(denominator, pitch.Denominator)) {
    // Picks the message only: a word made of digits, signs and slashes was meant as a ratio, such
    // as "3/" or one with too large a part; other words get the list of accepted forms.
    const bool digits = word.find_first_not_of("+-0123456789/") == std::string_view::npos;
    error = Quoted(word) + (digits && !word.empty()
                                ? " is not a ratio of two whole numbers below 2^63"
                                : " is not a pitch (cents with a decimal point, a ratio n/d or "
                                  "a whole number)");
    return std::nullopt;
  }
  if (pitch.Numerator <= 0 || pitch.Denominator <= 0) {
    error = "the ratio " + Quoted(word) + " must have both parts above zero";
    return std::nullopt;
  }
  return pitch;
}

std::string Where(const std::string& name, int line) {
  std::string where = name;
  where += ':';
  where += std::to_string(line);
  where += ": ";
  return where;
}

}  // namespace

double PitchCents(const ScalePitch& pitch) {
  if (pitch.Denominator == 0) return pitch.Cents;
  // For 3/2 this gives 1200 * (1.58496 - 1), about 701.955 cents.
  return 1200.0 * (std::log2(static_cast<double>(pitch.Numerator)) -
                   std::log2(static_cast<double>(pitch.Denominator)));
}

ScalaResult ParseScala(std::string_view text, const std::string& name) {
  ScalaResult result;
  LineReader lines(text);
  // Taken as it stands, even when blank: skipping a blank description would make the count line
  // the description and the first pitch the count.
  const std::optional<Line> description = lines.Next();
  if (!description) {
    result.Error = Where(name, lines.LastNumber()) + "the description line is missing";
    return result;
  }
  std::optional<Line> count_line = lines.Next();
  while (count_line && Trim(count_line->Text).empty()) count_line = lines.Next();
  if (!count_line) {
    result.Error = Where(name, lines.LastNumber()) + "the number of pitches is missing";
    return result;
  }
  int count = 0;
  const std::string_view count_word = FirstWord(count_line->Text);
  if (!ReadWhole(count_word, count)) {
    result.Error = Where(name, count_line->Number) + Quoted(count_word) +
                   " is not the number of pitches";
    return result;
  }
  // At least one pitch is needed because the last is the period, which FromScala takes with
  // back().
  if (count < 1 || count > kScalaMostPitches) {
    result.Error = Where(name, count_line->Number) + "the number of pitches must be 1 to " +
                   std::to_string(kScalaMostPitches) + ", not " + std::to_string(count);
    return result;
  }
  Scale scale;
  scale.Name = name;
  scale.Description = std::string(Trim(description->Text));
  // The tonic, at 0 cents, is not in the file, so starting here makes the first pitch lie above
  // it.
  double previous = 0;
  std::string_view period_word;
  int period_line = 0;
  // Stops once the count is reached; whatever follows the last pitch is not read.
  while (static_cast<int>(scale.Pitches.size()) < count) {
    std::optional<Line> line = lines.Next();
    while (line && Trim(line->Text).empty()) line = lines.Next();
    if (!line) {
      result.Error = Where(name, lines.LastNumber()) + "the file ends after " +
                     std::to_string(scale.Pitches.size()) + " of its " + std::to_string(count) +
                     " pitches";
      return result;
    }
    std::string error;
    const std::optional<ScalePitch> pitch = ReadPitch(FirstWord(line->Text), error);
    if (!pitch) {
      result.Error = Where(name, line->Number) + error;
      return result;
    }
    const double cents = PitchCents(*pitch);
    // Equal pitches are refused too, and the negated form would also catch a NaN. Cents and ratios
    // may be mixed, as both are compared in cents: 3/2 (701.955) may follow 700.0.
    if (!(cents > previous)) {
      result.Error = Where(name, line->Number) +
                     (scale.Pitches.empty() ? std::string("the first pitch must lie above the tonic")
                                            : std::string("the pitches must rise, each above the "
                                                          "one before"));
      return result;
    }
    previous = cents;
    // Kept past the loop so that a bad period can be reported with its own word and line, after
    // the last pitch has turned out to be the period.
    period_word = FirstWord(line->Text);
    period_line = line->Number;
    scale.Pitches.push_back(*pitch);
  }
  // The message below spells out both limits, so changing a constant must stop the build until the
  // text is changed with it.
  static_assert(kScalaLeastPeriodCents == 10 && kScalaMostPeriodCents == 10000, "the message");
  // Checked in cents as read: a ratio's cents are near enough at these bounds.
  if (!(previous >= kScalaLeastPeriodCents && previous <= kScalaMostPeriodCents)) {
    result.Error = Where(name, period_line) + "the period (the last pitch) " +
                   Quoted(period_word) + " must lie between 10 and 10000 cents";
    return result;
  }
  result.Value = std::move(scale);
  return result;
}

ScalaResult ReadScalaFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {std::nullopt, path + ": cannot be opened"};
  // One byte over the limit, so a file that is too large shows itself by filling the buffer
  // without being read to its end.
  std::string text(kLargestFile + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets the fail and end-of-file bits, which is the normal case;
  // only the bad bit means a read error. gcount then gives the true length.
  if (file.bad()) return {std::nullopt, path + ": cannot be read"};
  text.resize(static_cast<std::size_t>(file.gcount()));
  if (text.size() > kLargestFile) return {std::nullopt, path + ": too large for a scale file"};
  return ParseScala(text, path);
}
