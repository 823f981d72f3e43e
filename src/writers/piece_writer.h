// The piece writer: every line of a script is written through it, as a row of pieces (literal
// texts, names, starting values and decimal integers) that it joins and ends with a line end.
#ifndef LDSGEN_PIECE_WRITER_H_
#define LDSGEN_PIECE_WRITER_H_

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(LDSGEN_SMALL_WRITER) || !defined(__GNUC__)
#define LDSGEN_INLINE inline
#else
#define LDSGEN_INLINE [[gnu::always_inline]] inline
#endif

namespace ldsgen {

/// An occasion number in plain decimal, formatted once and then counted up or down in place, and
/// copied into every piece that names it. It holds 64 bits because i+1 steps past the 32-bit
/// range at its end. Span count from 1, so counting never goes below 0.
class Index {
 public:
  explicit Index(std::int64_t value);
  std::int64_t value() const { return value_; }
  const char* data() const { return digits_; }
  std::size_t size() const { return size_; }
  static constexpr std::size_t kWidth = 20;  // "-9223372036854775808"

  /// Steps to the next occasion by counting up the digits in place, which costs far less than
  /// formatting the number anew: loops step through millions of occasions.
  Index& operator++() {
    ++value_;
    for (std::size_t k = size_; k-- > 0;) {
      if (digits_[k] != '9') {
        ++digits_[k];
        return *this;
      }
      digits_[k] = '0';
    }
    digits_[0] = '1';  // 99 became 00: now 100
    digits_[size_++] = '0';
    return *this;
  }

  Index& operator--() {
    --value_;
    std::size_t k = size_;
    while (digits_[--k] == '0') digits_[k] = '9';
    --digits_[k];
    if (digits_[0] == '0' && size_ > 1) std::memmove(digits_, digits_ + 1, --size_);  // 100 to 99
    return *this;
  }

 private:
  std::int64_t value_;
  char digits_[kWidth] = {};
  unsigned char size_;
};

/// A short text of a statement, a name (at most 8 characters in Mplus) or a starting value
/// (at most kWidth), held in a fixed array with room to spare, so that the writer copies the
/// whole array, which costs far less than copying a count of bytes known only at run time.
class Name {
 public:
  static constexpr std::size_t kWidth = 16;  // one move of a vector register
  /// Takes at most kWidth bytes: the model refuses longer names and starting values.
  explicit Name(std::string_view text)
      : size_(static_cast<unsigned char>(std::min(text.size(), kWidth))) {
    std::memcpy(text_, text.data(), size_);
  }
  const char* data() const { return text_; }
  std::size_t size() const { return size_; }

 private:
  char text_[kWidth] = {};
  unsigned char size_;
};

/// The occasion before or after, as the statement tables write them: i - 1, i + 1.
inline Index operator+(Index i, std::int64_t step) {
  return step == 1 ? ++i : Index(i.value() + step);
}
inline Index operator-(Index i, std::int64_t step) {
  return step == 1 ? --i : Index(i.value() - step);
}

/// Where a writer's text goes, in blocks: a file, the web page, a counter.
class Sink {
 public:
  virtual ~Sink() = default;
  /// Takes a whole block; false (with errno set where the system said why) if it could not.
  virtual bool write(const char* data, std::size_t size) = 0;
  /// Hands on what it holds; false if it could not.
  virtual bool flush() { return true; }
};

/// Buffers script text and hands it to a sink in large blocks, so a script of hundreds of
/// megabytes costs few system calls. A failed write is remembered and everything after it is
/// dropped: callers check ok() inside their loops so that a full disk stops a long script at once.
class ScriptWriter {
 public:
  explicit ScriptWriter(Sink& out);
  /// A writer that only counts the bytes and lines it is given, so that the size of a script is
  /// known before it is written; loops over occasions then write one occasion for many.
  struct Counting {};
  explicit ScriptWriter(Counting);
  ScriptWriter(const ScriptWriter&) = delete;
  ScriptWriter& operator=(const ScriptWriter&) = delete;

  /// Appends the pieces and ends the line. Inlined into the loops that write millions of lines
  /// (where size matters more, in the web page's core, it is one call).
  template <typename... Pieces>
  LDSGEN_INLINE void line(const Pieces&... pieces) {
    part(pieces..., "\n");
    ++lines_;
  }

  /// Appends the pieces without ending the line.
  template <typename... Pieces>
  LDSGEN_INLINE void part(const Pieces&... pieces) {
#ifdef LDSGEN_SMALL_WRITER
    // Where size matters more than speed (the web page's core): one call, not inlined copies.
    const std::string_view views[] = {view(pieces)...};
    append_views(views, sizeof...(pieces));
#else
    if (counting_) {
      bytes_ += (std::size_t{0} + ... + view(pieces).size());
      return;
    }
    // Room is checked once for the whole line, against the most its pieces can take (whole
    // arrays for names and numbers, which the compiler adds up where it can), so the pieces
    // are copied without checks and their sizes are not added up first.
    const std::size_t most = (std::size_t{0} + ... + room(pieces));
    if (most > kCapacity - used_) {
      drain();
      if (most > kCapacity) {
        (append(view(pieces)), ...);
        return;
      }
    }
    char* const start = buffer_.get() + used_;
    char* end = start;
    ((end = copy(end, pieces)), ...);
    used_ += static_cast<std::size_t>(end - start);
#endif
  }

  /// Hands all buffered text to the sink and flushes it. Returns ok().
  bool flush();

  /// Where the text stands, so that what a loop's step wrote can be read back with since().
  struct Mark {
    std::uint64_t drains;
    std::size_t used;
  };
  Mark mark() const {
    return {drains_, used_};
  }
  /// The text written since the mark, if it is all still in the buffer (none was handed on).
  bool since(Mark m, std::string_view* text) const {
    if (m.drains != drains_ || counting_) return false;
    *text = std::string_view(buffer_.get() + m.used, used_ - m.used);
    return true;
  }
  /// The longest text a step of for_each_line() repeats.
  static constexpr std::size_t kChunk = 256;
  /// Appends a text of at most kChunk bytes holding `lines` line ends, from an array with room
  /// for kShortChunk bytes: a short one is copied as a whole kShortChunk, which the compiler
  /// does in a few moves.
  static constexpr std::size_t kShortChunk = 64;
  void chunk(const char* text, std::size_t size, std::uint64_t lines) {
    if (kChunk > kCapacity - used_) drain();
    char* to = buffer_.get() + used_;
    if (size <= kShortChunk) {
      std::memcpy(to, text, kShortChunk);
    } else {
      std::memcpy(to, text, size);
    }
    used_ += size;
    lines_ += lines;
  }

  bool ok() const {
    return error_.empty();
  }
  bool counting() const {
    return counting_;
  }
  /// What a counting writer was given: bytes with LF line ends, and lines.
  std::uint64_t bytes() const {
    return bytes_;
  }
  std::uint64_t lines() const {
    return lines_;
  }
  /// Counts what `body` writes as written `times` times over.
  template <typename Body>
  void repeat(std::uint64_t times, Body body) {
    const std::uint64_t bytes = bytes_, lines = lines_;
    body();
    bytes_ += (bytes_ - bytes) * (times - 1);
    lines_ += (lines_ - lines) * (times - 1);
  }
  /// Why the sink refused the text; empty while ok().
  const std::string& error() const {
    return error_;
  }

 private:
  static constexpr std::size_t kCapacity = 64 * 1024;

  template <std::size_t N>
  static std::string_view view(const char (&text)[N]) {
    return {text, N - 1};
  }
  static std::string_view view(std::string_view text) {
    return text;
  }
  static std::string_view view(const Index& index) {
    return {index.data(), index.size()};
  }
  static std::string_view view(const Name& name) {
    return {name.data(), name.size()};
  }

  // The most bytes a piece's copy writes.
  template <std::size_t N>
  static constexpr std::size_t room(const char (&)[N]) {
    return N - 1;
  }
  static std::size_t room(std::string_view text) {
    return text.size();
  }
  static constexpr std::size_t room(const Index&) {
    return Index::kWidth;
  }
  static constexpr std::size_t room(const Name&) {
    return Name::kWidth;
  }

  template <std::size_t N>
  static char* copy(char* to, const char (&text)[N]) {
    std::memcpy(to, text, N - 1);
    return to + N - 1;
  }
  static char* copy(char* to, std::string_view text) {
    std::memcpy(to, text.data(), text.size());
    return to + text.size();
  }
  // Copying an index's whole array costs less than copying just its digits, whose count varies;
  // the buffer has spare bytes past its capacity for the overhang.
  static char* copy(char* to, const Index& index) {
    std::memcpy(to, index.data(), 16);  // one move: occasions have at most 10 digits
    if (index.size() > 16) std::memcpy(to + 16, index.data() + 16, Index::kWidth - 16);
    return to + index.size();
  }
  static char* copy(char* to, const Name& name) {
    std::memcpy(to, name.data(), Name::kWidth);
    return to + name.size();
  }
  // The room past the buffer's capacity that whole arrays may overhang.
  static constexpr std::size_t kOverhang = 64;

  void append(std::string_view text);
#ifdef LDSGEN_SMALL_WRITER
  void append_views(const std::string_view* views, std::size_t count);
#endif
  void drain();

  Sink& out_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::string error_;
  bool counting_ = false;
  std::uint64_t bytes_ = 0, lines_ = 0;
  std::uint64_t drains_ = 0;  // how many times the buffer was handed on
};

/// Calls body(Index(i)) for i = first ... last, in 64 bits, and stops early once the writer has
/// failed: at the far ends of the integer range a script runs to hundreds of gigabytes.
/// A counting writer calls it once per run of occasions whose numbers, and those of their
/// neighbours i - 1 and i + 1, have as many digits: their lines are all as long.
template <typename Body>
void for_each_occasion(ScriptWriter& w, std::int64_t first, std::int64_t last, Body body) {
  if (!w.counting()) {
    for (Index i(first); i.value() <= last && w.ok(); ++i) body(i);
    return;
  }
  // Counts of occasions are 32-bit, so ten times one never overflows.
  for (std::int64_t low = 1; low <= last; low *= 10) {
    const std::int64_t a = std::max(first, low), b = std::min(last, low * 10 - 1);
    if (a > b) continue;
    body(Index(a));
    if (b - a >= 2) w.repeat(static_cast<std::uint64_t>(b - a - 1), [&] { body(Index(a + 1)); });
    if (b > a) body(Index(b));
  }
}

/// Calls body(Index(i)) for i = first ... last one by one, writing or counting, for a body whose
/// lines differ in more than their occasion's numbers (the levels of occasions unequally spaced
/// in time): for a few occasions.
template <typename Body>
void for_each_one(ScriptWriter& w, std::int64_t first, std::int64_t last, Body body) {
  for (Index i(first); i.value() <= last && w.ok(); ++i) body(i);
}

/// Calls body(Index(i)) for i = first ... last as for_each_occasion does, for a body whose text
/// differs from one occasion to the next only in its occasion numbers (i, i - 1, i + 1): within a
/// run of numbers with as many digits, the text of one step is written again with its numbers
/// counted up in place, which costs far less than joining its pieces anew.
template <typename Body>
void for_each_line(ScriptWriter& w, std::int64_t first, std::int64_t last, Body body) {
#ifdef LDSGEN_SMALL_WRITER
  for_each_occasion(w, first, last, body);
#else
  if (w.counting()) return for_each_occasion(w, first, last, body);
  Index i(first);
  while (i.value() <= last && w.ok()) {
    // Two steps written as they are; where their texts differ, by one in a last digit, are the
    // numbers' last digits.
    std::string_view a, b;
    ScriptWriter::Mark m = w.mark();
    body(i);
    const bool have_a = w.since(m, &a) && i.value() < last;
    ++i;
    if (!have_a || !w.ok()) continue;
    m = w.mark();
    body(i);
    const bool have_b = w.since(m, &b);
    ++i;
    if (!have_b || a.size() != b.size() || b.size() > ScriptWriter::kChunk) continue;
    std::size_t units[16];
    std::size_t numbers = 0;
    bool counted = true;
    for (std::size_t k = 0; k < b.size() && counted; ++k) {
      if (a[k] == b[k]) continue;
      counted = numbers < 16 && a[k] >= '0' && a[k] < '9' && b[k] == a[k] + 1;
      if (counted) units[numbers++] = k;
    }
    if (!counted) continue;
    // Up to the occasion whose neighbour i + 1 would take a digit more.
    std::int64_t next_power = 10;
    while (next_power <= i.value() && next_power < INT64_MAX / 10) next_power *= 10;
    const std::int64_t run_last = std::min(last, next_power - 2);
    char text[ScriptWriter::kChunk + ScriptWriter::kShortChunk];
    std::memcpy(text, b.data(), b.size());
    const auto lines = static_cast<std::uint64_t>(std::count(b.begin(), b.end(), '\n'));
    // The text holds the numbers: the run counts in a plain integer, and the index is set
    // after it.
    std::int64_t k = i.value();
    for (; k <= run_last && w.ok(); ++k) {
      for (std::size_t n = 0; n < numbers; ++n) {
        for (std::size_t d = units[n];; --d) {
          if (text[d] != '9') {
            ++text[d];
            break;
          }
          text[d] = '0';
        }
      }
      w.chunk(text, b.size(), lines);
    }
    if (k != i.value()) i = Index(k);
  }
#endif
}

/// Span first ... last.
struct Span {
  std::int64_t first, last;
};

/// Calls body(Index(i), Index(j)) for every i of `is` and j of `js`, only with i < j when
/// `ordered`. A counting writer calls it once for each pair of runs of numbers of as many digits.
template <typename Body>
void for_each_pair(ScriptWriter& w, Span is, Span js, bool ordered, Body body) {
  if (!w.counting()) {
    for (Index i(is.first); i.value() <= is.last && w.ok(); ++i)
      for (Index j(ordered ? i.value() + 1 : js.first); j.value() <= js.last && w.ok(); ++j)
        body(i, j);
    return;
  }
  for (std::int64_t low = 1; low <= is.last; low *= 10) {
    const std::int64_t a = std::max(is.first, low), b = std::min(is.last, low * 10 - 1);
    for (std::int64_t high = 1; high <= js.last && a <= b; high *= 10) {
      const std::int64_t c = std::max(js.first, high), d = std::min(js.last, high * 10 - 1);
      if (c > d || (ordered && high < low)) continue;
      const auto rows = static_cast<std::uint64_t>(b - a + 1);
      const auto columns = static_cast<std::uint64_t>(d - c + 1);
      // Within one run, an ordered pair is one of rows * (rows - 1) / 2.
      const std::uint64_t pairs = ordered && high == low ? rows * (rows - 1) / 2 : rows * columns;
      if (pairs > 0) w.repeat(pairs, [&] { body(Index(a), Index(c)); });
    }
  }
}

}  // namespace ldsgen

#endif  // LDSGEN_PIECE_WRITER_H_
