#include "script_size.h"

#include <gtest/gtest.h>

#include "script.h"

namespace ldsgen::testing {
namespace {

// Counts what the writer hands over, without keeping it.
class Counter : public Sink {
 public:
  ScriptSize size;
  bool write(const char* data, std::size_t n) override {
    size.bytes += n;
    for (std::size_t i = 0; i < n; ++i) size.lines += data[i] == '\n';
    return true;
  }
};

ScriptSize written(const Model& model, const std::string& data, std::int64_t occasions) {
  Counter counter;
  ScriptWriter w(counter);
  write_script(w, model, data, occasions);
  w.flush();
  return counter.size;
}

// Every occasion count up to 1,200, and the counts around each new digit and line break beyond.
TEST(ScriptSize, EqualsTheWrittenSize) {
  std::vector<std::int64_t> counts;
  for (std::int64_t n = 2; n <= 1200; ++n) counts.push_back(n);
  for (std::int64_t n : {9999, 10000, 10001, 99998, 99999, 100000, 100001, 123457})
    counts.push_back(n);
  const std::string long_path =
      "\"C:\\Users\\researcher\\Documents\\A study of change over many years\\wave one\\"
      "and wave two\\data.dat\"";
  for (ModelKind kind : {ModelKind::Univariate, ModelKind::Bivariate}) {
    for (const std::string& data : {std::string("d.dat"), long_path}) {
      for (std::int64_t n : counts) {
        SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " " + data + " " + std::to_string(n));
        const ScriptSize expected = written(kind, data, n), computed = script_size(kind, data, n);
        ASSERT_EQ(computed.bytes, expected.bytes);
        ASSERT_EQ(computed.lines, expected.lines);
      }
    }
  }
}

// Every change kind and coupling, and stems of other lengths: their statements come and go and
// the zero covariances among difference scores grow with the square of the count.
TEST(ScriptSize, EqualsTheWrittenSizeOfEveryVariant) {
  std::vector<std::int64_t> counts;
  for (std::int64_t n = 2; n <= 120; ++n) counts.push_back(n);
  for (std::int64_t n : {999, 1000, 1001, 1002}) counts.push_back(n);
  for (ModelKind kind : {ModelKind::Univariate, ModelKind::Bivariate}) {
    for (Change y : {Change::Dual, Change::Proportional, Change::Constant, Change::None}) {
      for (Change x : {Change::Proportional, Change::None}) {
        for (Coupling c : {Coupling::Both, Coupling::YToX, Coupling::None}) {
          Model m(kind);
          m.y_change = y;
          m.x_change = x;
          m.coupling = c;
          m.y_name = "anx";
          m.x_name = "d_";
          m.starts[7] = "-0.25";
          m.residuals = c == Coupling::YToX ? Residuals::Free : Residuals::Equal;
          if (c == Coupling::None) {
            m.columns = {"id", "anx1", "age", "sex"};
            m.covariates = {"age", "sex"};
          }
          // Several indicators, of both invariances.
          if (y == Change::Constant || y == Change::None) {
            m.indicators = y == Change::Constant ? 3 : 9;
            m.invariance = x == Change::None ? Invariance::Weak : Invariance::Strong;
            m.starts[10] = "0.75";
          }
          // Groups; residuals free at each occasion held equal take a label each, past 99.
          if (c != Coupling::Both) {
            m.group_column = "grp";
            m.groups = {{"1", "girls"}, {"20", "g20"}, {"3", "boys"}};
            if (c == Coupling::YToX) m.equal = {"resvar_anx", "mean-anx0"};
            if (c == Coupling::None) m.equal = {"all"};
          }
          for (std::int64_t n : counts) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " " +
                         std::to_string(static_cast<int>(y)) + std::to_string(static_cast<int>(x)) +
                         std::to_string(static_cast<int>(c)) + " " + std::to_string(n));
            const ScriptSize expected = written(m, "d.dat", n),
                             computed = script_size(m, "d.dat", n);
            ASSERT_EQ(computed.bytes, expected.bytes);
            ASSERT_EQ(computed.lines, expected.lines);
          }
        }
      }
    }
  }
}

// Occasions unequally spaced: phantom levels between them, levels and occasions of different
// digits (a level past 99 at occasion 12), both scripts.
TEST(ScriptSize, EqualsTheWrittenSizeWithPhantoms) {
  for (const std::vector<std::int64_t>& times :
       {std::vector<std::int64_t>{0, 1, 2, 4, 6},
        {0, 9, 10, 11},
        {0, 3},
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 98, 99, 100, 101, 999}}) {
    for (ModelKind kind : {ModelKind::Univariate, ModelKind::Bivariate}) {
      for (Change change : {Change::Dual, Change::None}) {
        Model m(kind);
        m.times = times;
        m.y_change = change;
        m.change_coupling = kind == ModelKind::Bivariate ? Coupling::Both : Coupling::None;
        m.indicators = change == Change::None ? 2 : 1;
        const auto n = static_cast<std::int64_t>(times.size());
        SCOPED_TRACE(std::to_string(n) + " " + std::to_string(static_cast<int>(kind)));
        const ScriptSize expected = written(m, "d.dat", n), computed = script_size(m, "d.dat", n);
        EXPECT_EQ(computed.bytes, expected.bytes);
        EXPECT_EQ(computed.lines, expected.lines);
      }
    }
  }
}

// The largest count: hundreds of gigabytes, worked out without writing them.
TEST(ScriptSize, TheLargestCountIsHundredsOfGigabytes) {
  const ScriptSize uni = script_size(ModelKind::Univariate, "d.dat", 2147483647);
  EXPECT_GT(uni.bytes, 500'000'000'000u);
  EXPECT_GT(script_size(ModelKind::Bivariate, "d.dat", 2147483647).bytes, 2 * uni.bytes);
}

}  // namespace
}  // namespace ldsgen::testing
