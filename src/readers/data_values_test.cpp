#include "data_values.h"

#include <gtest/gtest.h>

#include <cmath>

#include "test_support.h"

namespace ldsgen::testing {
namespace {

// Every case's values of the measured variables, as Mplus pours the file's values into cases:
// separated by blanks, tabs or commas, lines not counted; a missing value, by the file's code,
// NaN; a column the model does not measure passed over.
TEST(DataValues, PoursTheValuesIntoCases) {
  const struct {
    const char* what;
    Model model;
    std::string text;
    std::vector<std::vector<double>> cases;
  } cases[] = {
      {"lines as cases", Model(), "1 2 3\n4,5,6\n", {{1, 2, 3}, {4, 5, 6}}},
      {"a case over two lines, tabs", Model(), "1\t2\n3 4 5\r\n6\n", {{1, 2, 3}, {4, 5, 6}}},
      // Nothing between two commas is no value, as Mplus reads free-format data.
      {"empty fields", Model(), "1,,2 ,, 3,\n,4,5\t,6\n", {{1, 2, 3}, {4, 5, 6}}},
      {"the missing mark", Model(), ". 2 3\n", {{NAN, 2, 3}}},
      {"a numeric code, as a number",
       with_options({{"missing", "-999"}}),
       "-999.00 2 -999\n",
       {{NAN, 2, NAN}}},
      {"columns mapped, in any case",
       with_options({{"columns", "id Y2 age y1 y3"}}),
       "7 2 40 1 3\n8 5 41 4 6\n",
       {{1, 2, 3}, {4, 5, 6}}},
      // A header line names the columns: the model's are found by their names, in any case,
      // and a column the model does not use may hold words.
      {"a header", Model(), "\nY2 sex y1 y3\n2 m 1 3\n5 f 4 6\n", {{1, 2, 3}, {4, 5, 6}}},
      {"R's write.csv, NA as the code",
       with_options({{"missing", "NA"}}),
       "\"\",\"y1\",\"y2\",\"y3\"\r\n\"1\",1,NA,3\r\n\"2\",4,5,\"6\"\r\n",
       {{1, NAN, 3}, {4, 5, 6}}},
      {"a header under --columns, which place the columns",
       with_options({{"columns", "y3 y2 y1"}}),
       "a b c\n3 2 1\n",
       {{1, 2, 3}}},
      {"a header alone", Model(), "y1 y2 y3", {}},
      // Commas separate a header's names, which may hold blanks, as the data check reads them.
      {"a name with blanks",
       Model(),
       "ID,y1,y2,y3,age at start\n1,1,2,3,40\n2,4,5,6,41\n",
       {{1, 2, 3}, {4, 5, 6}}},
      {"a name with blanks, under --columns",
       with_options({{"columns", "id age y1 y2 y3"}}),
       "ID,age at start,y1,y2,y3\n1,40,1,2,3\n",
       {{1, 2, 3}}},
      {"NA under a header, whatever the code",
       with_options({{"missing", "-9"}}),
       "y1 y2 y3\nNA -9 3\n",
       {{NAN, NAN, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<double>> read;
    EXPECT_EQ(read_cases(c.text, c.model, 3, {"y1", "y2", "y3"},
                         [&](const std::vector<double>& row) { read.push_back(row); }),
              "");
    ASSERT_EQ(read.size(), c.cases.size());
    for (std::size_t k = 0; k < read.size(); ++k)
      for (std::size_t v = 0; v < 3; ++v) {
        if (std::isnan(c.cases[k][v])) {
          EXPECT_TRUE(std::isnan(read[k][v]));
        } else {
          EXPECT_EQ(read[k][v], c.cases[k][v]);
        }
      }
  }
}

TEST(DataValues, SaysWhyAFileCantBeRead) {
  const struct {
    Model model;
    std::string text, why;
  } cases[] = {
      {Model(), "1 2 3\n4 NA 6\n", "line 2 of the data file holds 'NA', which is no number"},
      {Model(), "1 2 3\n4 5\n",
       "the data file's last case has 2 of its 3 values: the file is cut short or its columns are "
       "not named"},
      {with_options({{"columns", "id y1 y2"}}), "1 2 3\n", "the data file has no column y3"},
      {Model(), "y1 Y2 z\n1 2 3\n", "the data file's header line names no column y3"},
      {with_options({{"columns", "y1 y2 y3"}}), "y1 y2 y3 y4\n1 2 3\n",
       "the data file's header line names 4 columns, but --columns names 3"},
      // A value quoted in a message is cut.
      {Model(), "1 2 3\n4 " + std::string(100, '7') + "e 6\n",
       "line 2 of the data file holds '7777777777777777777777777777777777777777...', which is no "
       "number"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_cases(c.text, c.model, 3, {"y1", "y2", "y3"}, [](const std::vector<double>&) {}),
              c.why);
}

// A header holds a value that is neither a number nor the missing-value code.
TEST(DataValues, AHeaderHoldsAName) {
  const struct {
    std::vector<std::string_view> values;
    const char* missing;
    bool header;
  } cases[] = {
      {{"1", "", "3"}, ".", false},    {{"1", "-9.0", "2"}, "-9", false},
      {{"1", "NA", "3"}, "NA", false}, {{"\"\"", "\"1\""}, ".", true},
      {{"1", "NA", "3"}, ".", true},   {{"y1", "y2"}, ".", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_header(c.values, c.missing), c.header) << c.values[1];
}

// Reading stops at the first value refused: the rest of the file is not asked for.
TEST(DataValues, StopsAtTheFirstError) {
  int cases = 0;
  CaseReader reader(Model(), 3, {"y1", "y2", "y3"}, [&](const std::vector<double>&) { ++cases; });
  EXPECT_TRUE(reader.text("1 2 3\n4 5"));
  EXPECT_FALSE(reader.text(" x\n7 8 9\n"));
  EXPECT_FALSE(reader.text("7 8 9\n"));
  EXPECT_EQ(cases, 1);
  EXPECT_EQ(reader.end(), "line 2 of the data file holds 'x', which is no number");
  // A line of words a mebibyte long is no header: a file that is not text.
  CaseReader names(Model(), 3, {"y1", "y2", "y3"}, [](const std::vector<double>&) {});
  const std::string name = "y" + std::string(1000, 'a') + " ";
  bool more = true;
  for (int k = 0; k < 2000 && more; ++k) more = names.text(name);
  EXPECT_FALSE(more);
  EXPECT_EQ(names.end(),
            "the data file's first line holds words and is longer than a mebibyte: no header");
  // Numbers may fill it: Mplus reads values, not lines.
  int many = 0;
  CaseReader numbers(Model(), 3, {"y1", "y2", "y3"}, [&](const std::vector<double>&) { ++many; });
  for (int k = 0; k < 300000; ++k) numbers.text("1 2 3 ");
  EXPECT_EQ(numbers.end(), "");
  EXPECT_EQ(many, 300000);
}

// Blocks may end anywhere, inside a value or the header too: the cases are the same.
TEST(DataValues, BlocksEndAnywhere) {
  for (const std::string header : {"", "\"y1\" , y2,y3\n", "\n y1,y2,y3,age at start\r\n"}) {
    const std::string extra = header.find("age") != std::string::npos ? ",40" : "";
    const std::string text =
        header + "1.25 2 3" + extra + "\n4,-5.5,6" + extra + "\r\n. 8 9" + extra;
    for (std::size_t size : {1, 2, 3, 7, 100}) {
      std::vector<double> seen;
      CaseReader reader(Model(), 3, {"y3", "y1"}, [&](const std::vector<double>& row) {
        seen.insert(seen.end(), row.begin(), row.end());
      });
      for (std::size_t at = 0; at < text.size(); at += size) reader.text(text.substr(at, size));
      EXPECT_EQ(reader.end(), "");
      ASSERT_EQ(seen.size(), 6u) << size;
      EXPECT_EQ(seen[0], 3);
      EXPECT_EQ(seen[1], 1.25);
      EXPECT_EQ(seen[3], 4);
      EXPECT_TRUE(std::isnan(seen[5]));
    }
  }
}

}  // namespace
}  // namespace ldsgen::testing
