#include "piece_writer.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "test_support.h"

namespace ldsgen::testing {
namespace {

TEST(Index, FormatsTheWholeSixtyFourBitRange) {
  struct Case {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {-2, "-2"},
      {1000000, "1000000"},
      {std::int64_t{INT_MAX} + 1, "2147483648"},
      {std::int64_t{INT_MIN} - 1, "-2147483649"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    Index i(c.value);
    EXPECT_EQ(std::string(i.data(), i.size()), c.text);
  }
}

TEST(Index, CountingCarriesAndBorrowsLikeFormattingAnew) {
  for (std::int64_t start : {std::int64_t{1}, std::int64_t{INT_MAX} - 5, INT64_MAX - 1300}) {
    Index counted(start);
    for (std::int64_t value = start; value < start + 1200; ++value, ++counted) {
      ASSERT_EQ(std::to_string(value), std::string(counted.data(), counted.size()));
      ASSERT_EQ(counted.value(), value);
      const Index before = counted - 1, after = counted + 1;
      ASSERT_EQ(std::to_string(value - 1), std::string(before.data(), before.size()));
      ASSERT_EQ(std::to_string(value + 1), std::string(after.data(), after.size()));
    }
  }
}

// A piece longer than the buffer, such as a data file's name of 200,000 bytes.
TEST(ScriptWriter, APieceLongerThanTheBufferIsWrittenWhole) {
  const std::string name(200000, 'n');
  StringSink out;
  ScriptWriter w(out);
  w.line("TITLE: a title");
  w.line(std::string_view(name), "\";");
  ASSERT_TRUE(w.flush());
  EXPECT_EQ(lines(out.str()).at(0), "TITLE: a title");
  EXPECT_EQ(lines(out.str()).at(1), name + "\";");
}

// Names, numbers of every length, literals and views are written whole wherever a line falls,
// across the buffer's blocks: the fixed arrays copied for names and numbers never leave bytes of
// their own behind.
TEST(ScriptWriter, PiecesOfEveryKindAreWrittenWholeAcrossBlocks) {
  StringSink out;
  ScriptWriter w(out);
  std::string want;
  const Name names[] = {Name("y"), Name("lanxiety"), Name(""), Name("-0.1234567890123")};
  const std::int64_t numbers[] = {1, 99, 2147483647, INT64_MIN, -5};
  for (int k = 0; k < 20000; ++k) {
    const Name& name = names[k % 4];
    const Index index(numbers[k % 5]);
    const std::string_view view = k % 7 == 0 ? "a view" : "";
    w.line(name, index, " by ", view, name, "@1;");
    const std::string n(name.data(), name.size()), i(index.data(), index.size());
    want += n + i + " by " + std::string(view) + n + "@1;\n";
  }
  ASSERT_TRUE(w.flush());
  EXPECT_EQ(out.str(), want);
}

// A loop whose steps differ only in their occasion numbers writes, with the numbers counted up in
// the text of a step, exactly what joining every step's pieces writes: across new digits, the
// neighbours' own new digits, the buffer's blocks and the largest counts.
TEST(ScriptWriter, RepeatedStepsWriteWhatTheirPiecesWrite) {
  const Name ly("ly"), dy("dy");
  // Steps short and long (past the 64 bytes copied in one piece), with i, i + 1 and i - 1.
  const auto body = [&](ScriptWriter& w, const Index& i) {
    w.line(dy, i, " by ", ly, i + 1, " @1;");
    w.line("[", ly, i, "@0]; ", ly, i - 1, "@0;");
    if (i.value() % 2 == 0 || i.value() > 9000)
      w.line("[y", i, "@0]; [", ly, i, "@0]; [", dy, i, "@0]; ", ly, i, "@0; ", dy, i, "@0;");
  };
  const std::pair<std::int64_t, std::int64_t> ranges[] = {
      {1, 3},     {1, 12},    {2, 101},
      {95, 1003}, {1, 20000}, {9990, 10011},
      {998, 998}, {-3, 12},   {2147483600, 2147483647}};
  for (const auto& [first, last] : ranges) {
    SCOPED_TRACE(std::to_string(first) + " to " + std::to_string(last));
    StringSink joined, repeated;
    ScriptWriter a(joined), b(repeated);
    for_each_occasion(a, first, last, [&](const Index& i) { body(a, i); });
    for_each_line(b, first, last, [&](const Index& i) { body(b, i); });
    ASSERT_TRUE(a.flush() && b.flush());
    EXPECT_EQ(repeated.str(), joined.str());
    EXPECT_EQ(b.lines(), a.lines());
  }
}

TEST(ScriptWriter, StopsAtTheFirstRefusedWrite) {
  MemoryFile file(10);
  ScriptWriter w(file);
  for_each_occasion(w, 1, 100000, [&](Index i) { w.line("y", i, " with x", i, "* (7);"); });
  EXPECT_FALSE(w.flush());
  EXPECT_FALSE(w.error().empty());
  EXPECT_EQ(file.text(), "y1 with x1");
  int calls = 0;
  for_each_occasion(w, 1, 100, [&](Index) { ++calls; });
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace ldsgen::testing
