/*
 * Tests that the data-file check reports what Mplus, or the fit, would misread in a file's
 * beginning, and how its advice and proposed columns follow from that. Most tests build a
 * DataBeginning with read(), pass it to check_data() with a model and an occasion count, and
 * compare the warnings, the misread list or the sample with exact expected text. column_options()
 * and propose_columns() take the DataSample that check_data() returns, with the same model and
 * count. The last tests cover data_path(), the VARIABLE section the script writes and the column
 * options set_model_option() refuses.
 */
#include "data_file.h"

#include <gtest/gtest.h>

#include <set>

#include "data_values.h"
#include "model_options.h"
#include "mplus_sections.h"
#include "script.h"
#include "svg.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

// Builds a beginning marked kRead. whole defaults to true, so the last line counts as complete;
// false marks a cut beginning, whose short last line must not draw a warning.
DataBeginning read(std::string text, bool whole = true) {
  DataBeginning data;
  data.status = DataBeginning::kRead;
  data.text = std::move(text);
  data.whole = whole;
  return data;
}

// The tail of the script's count warnings; its 3 is the value count at the 3 occasions every case
// that appends it is checked at.
const char kShift[] =
    ": Mplus reads 3 values a case, so the cases shift and the results are wrong; name every "
    "column of the file, the model's among them";

// Each file draws exactly these warnings, against the univariate script of 3 occasions unless
// the case says otherwise.
TEST(DataFile, WarnsOfWhatMplusWouldReadWrongly) {
  // model defaults to a default Model, the univariate one the comment above names; whole defaults
  // to true as in read().
  const struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> warnings;
    Model model = {};
    bool whole = true;
  } cases[] = {
      {"exactly right", "1 2 3\n4 5 6\n", {}},
      {"an ID column",
       "1 10 11 12\n2 10 11 12\n",
       {std::string("every line of data read (2 lines) has 4 values, but the script names 3") +
        kShift}},
      {"a header",
       "y1 y2 y3\n1 2 3\n",
       {"line 1 holds names, not numbers (y1 y2 y3): a header line, which Mplus would read as "
        "data; remove it"}},
      {"one column short",
       "1 2\n",
       {std::string("the line of data has 2 values, but the script names 3") + kShift}},
      {"ragged lines",
       "1 2 3\n4 5\n6 7 8\n9 10 11 12\n",
       {"line 2 has 2 values where line 1 has 3 (2 lines differ): Mplus reads values, not lines, "
        "so every case after it is shifted"}},
      {"ragged and too wide",
       "0 1 2 3\n4 5\n",
       {"line 1 has 4 values, but the script names 3",
        "line 2 has 2 values where line 1 has 4 (1 line differs): Mplus reads values, not lines, "
        "so every case after it is shifted"}},
      // Nothing between two commas is no value to Mplus: the line holds a value less.
      {"NA and empty fields",
       "1,NA,3\n4,,6\n. 8 9\n",
       {"line 2, value 2 is empty (nothing between two commas): Mplus reads no value there, so "
        "every value after it moves one column left (1 such value)",
        "line 2 has 2 values where line 1 has 3 (1 line differs): Mplus reads values, not lines, "
        "so every case after it is shifted",
        "line 1, value 2 is 'NA': neither a number nor the missing mark '.' (1 such value); "
        "Mplus can't read it"}},
      {"an empty field first",
       "1,,3\n4,NA,6\n",
       {"line 1, value 2 is empty (nothing between two commas): Mplus reads no value there, so "
        "every value after it moves one column left (1 such value)",
        "line 1 has 2 values, but the script names 3",
        "line 2 has 3 values where line 1 has 2 (1 line differs): Mplus reads values, not lines, "
        "so every case after it is shifted",
        "line 2, value 2 is 'NA': neither a number nor the missing mark '.' (1 such value); "
        "Mplus can't read it"}},
      {"-999 codes",
       "1 2 3\n-999 5 6\n7 8 -999\n-999 9 -999\n2 3 4\n",
       {"-999 appears 4 times in columns 1 and 3, far from the other values: a missing-value "
        "code? Mplus takes it as a value unless the script names it as the code"}},
      {"-999 named as the code",
       "1 2 3\n-999 5 6\n-999.0 9 10\n",
       {},
       with_options({{"missing", "-999"}})},
      {"a code in a column with a range of its own", "20 2 3\n99 5 6\n99 9 10\n80 1 1\n", {}},
      {"a code seen once", "1 2 3\n-999 5 6\n", {}},
      {"a code seen once in each of two columns",
       "1 2 3\n-99 5 6\n4 -99 6\n",
       {"-99 appears 2 times in columns 1 and 2, far from the other values: a missing-value "
        "code? Mplus takes it as a value unless the script names it as the code"}},
      {"commas, tabs and CR LF", "1,2,3\r\n4\t5\t6\r\n7, 8 ,9\r\n", {}},
      {"a beginning that ends inside a line", "1 2 3\n4 5", {}, {}, false},
      {"the file's columns named",
       "7 1.5 2e3 3 44\n8 . -1.5E-2 4 45\n",
       {},
       with_options({{"columns", "id y1 y2 y3 age"}, {"id", "id"}})},
      {"the bivariate model", "1 2 3 4 5 6\n", {}, Model(ModelKind::Bivariate)},
      {"groups, every code given",
       "1 2 3 4\n2 5 6 7\n1.0 8 9 1\n",
       {},
       with_options({{"columns", "sex y1 y2 y3"}, {"groups", "sex"}, {"group-codes", "1 2"}})},
      {"a code not given and one not there",
       "1 2 3 4\n3 5 6 7\n. 8 9 1\n",
       {"the group column sex holds the codes 1 and 3 in the lines read: 3 is not among the "
        "codes given, so those cases are in no group and are left out; give every group's code "
        "with --group-codes",
        "the group column sex holds the codes 1 and 3 in the lines read: no case has the code "
        "2 (boys), so that group has no cases there"},
       with_options(
           {{"columns", "sex y1 y2 y3"}, {"groups", "sex"}, {"group-codes", "1=girls 2=boys"}})},
      {"a column of many values as codes",
       "1 0 0 0\n2 0 0 0\n3 0 0 0\n4 0 0 0\n5 0 0 0\n6 0 0 0\n7 0 0 0\n8 0 0 0\n9 0 0 0\n",
       {"the group column sex holds the codes 1, 2, 3, 4, 5, 6, 7 and 2 others in the lines "
        "read: 3, 4, 5, 6, 7, 8 and 9 are not among the codes given, so those cases are in no "
        "group and are left out; give every group's code with --group-codes"},
       with_options({{"columns", "sex y1 y2 y3"}, {"groups", "sex"}, {"group-codes", "1 2"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case is checked at 3 occasions, so a univariate script names 3 columns and the
    // bivariate one 6, which is why "1 2 3 4 5 6" draws nothing for it.
    EXPECT_EQ(check_data(read(c.text, c.whole), c.model, 3).warnings, c.warnings);
  }
}

// The check reads a line's values as the fit reads them, and as Mplus does: blanks, tabs and
// commas separate them, and nothing between two commas is no value. The check counted `1,,3`
// as three values where the fit read two.
TEST(DataFile, TheCheckAndTheFitReadTheSameValues) {
  // values holds the number of values each line yields, one entry per line, for the check and the
  // fit alike.
  const struct {
    const char* text;
    std::vector<std::size_t> values;  // on each line
  } cases[] = {
      {"1,,3\n4,5,6\n", {2, 3}}, {"1,2,3\n,4,5,6\n", {3, 3}},
      {"1,2,3,\n", {3}},         {"1 , 2 , 3\n", {3}},
      {"1, ,3\n", {2}},          {"1\t2\t3\n4\t\t5\n", {3, 2}},
      {",,1,,\n", {1}},          {"1,2\t,\t3\n", {3}},
  };
  // Each text is read twice: by check_data(), whose rows give the values per line, and line by
  // line by read_cases(), whose count of cases gives the same number.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::size_t> checked;
    for (const std::vector<std::string>& row : check_data(read(c.text), Model(), 3).rows)
      checked.push_back(row.size());
    EXPECT_EQ(checked, c.values);
    // One value a case: the fit reads as many cases as a line holds values.
    std::vector<std::size_t> fitted;
    // A view over the text that loses one line, newline included, per pass.
    std::string_view text = c.text;
    while (!text.empty()) {
      // Every text here ends in a newline, so find() locates one on each pass and
      // remove_prefix(end + 1) steps past it.
      const std::size_t end = text.find('\n');
      std::size_t cases = 0;
      // With one variable, y1, at 1 occasion a case is a single value, so the callback runs once
      // per value. For ",,1,," the count is 1: empty fields between commas and at either end give
      // no value. The empty string returned means no problem.
      EXPECT_EQ(read_cases(text.substr(0, end), Model(), 1, {"y1"},
                           [&](const std::vector<double>&) { ++cases; }),
                "");
      fitted.push_back(cases);
      text.remove_prefix(end + 1);
    }
    EXPECT_EQ(fitted, c.values);
  }
}

// A default DataBeginning has status kAbsent, which draws no warning; kUnreadable draws exactly
// one, ending in the system's reason kept in why.
TEST(DataFile, AFileThatIsNotThereDrawsNothingAndOneThatCantBeReadOneWarning) {
  EXPECT_EQ(check_data(DataBeginning{}, Model(), 3).warnings, std::vector<std::string>{});
  DataBeginning unreadable;
  unreadable.status = DataBeginning::kUnreadable;
  unreadable.why = "Permission denied";
  EXPECT_EQ(check_data(unreadable, Model(), 3).warnings,
            std::vector<std::string>{
                "the data file can't be read, so it was not checked: Permission denied"});
}

// Only the first 1,000 lines of the first mebibyte count: a file of any size costs no more.
TEST(DataFile, OnlyTheBeginningIsRead) {
  std::string lines;
  for (int k = 0; k < 1000; ++k) lines += "1 2 3\n";
  EXPECT_EQ(check_data(read(lines + "1 2\n", false), Model(), 3).warnings.size(), 0u);
}

// What is no text data file is said to be none, and no warning quotes more than a short part of
// a line: a file of NUL bytes or a first line of a mebibyte drew no word, or a warning of
// megabytes.
TEST(DataFile, WhatIsNoTextDataFileIsSaidToBeNone) {
  // Each text is passed with whole set to false, and each must draw one warning and nothing more.
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {std::string(kDataBytes - 4, '1') + " 2 3\n",
       "the data file does not look like a text data file (its first line is longer than a "
       "mebibyte), so it was not checked"},
      {std::string(900000, '\0'),
       "the data file does not look like a text data file (line 1 holds a NUL byte), so it was "
       "not checked"},
      {std::string("1 2 3\n4 5 6\n7\0 8 9\n", 18),
       "the data file does not look like a text data file (line 3 holds a NUL byte), so it was "
       "not checked"},
  };
  // Only the single refusal is expected, so no count or value warning may follow it.
  for (const auto& c : cases) {
    const DataSample s = check_data(read(c.text, false), Model(), 3);
    EXPECT_EQ(s.warnings, std::vector<std::string>{c.says});
  }
  // A 100,000-character word, once in a header and once amid the data; any warning quoting it must
  // stay under 300 characters and show the word cut short, with "..." after it.
  const std::string word(100000, 'w');
  for (const std::string& text : {word + " a b\n1 2 3\n", "1 2 3\n4 " + word + " 6\n"}) {
    for (const std::string& warning : check_data(read(text), Model(), 3).warnings) {
      EXPECT_LT(warning.size(), 300u) << warning.substr(0, 300);
      EXPECT_NE(warning.find("wwwwwwwwwwwwwwwwwwww..."), std::string::npos) << warning;
    }
  }
}

// The console's advice: the options that read a file as its header names its columns, the
// columns --columns places otherwise than the header, a missing-value code to give.
TEST(DataFile, AdvisesTheOptionsThatReadTheFile) {
  // "age at start" loses its spaces and is cut to the 8 characters Mplus takes, giving ageatsta.
  // -999 appears three times, in the age, y1 and y2 columns, which is why --missing=-999 is
  // advised.
  const std::string file = "id,age at start,y1,y2,y3\n1,40,2,3,4\n2,-999,3,-999,5\n3,30,-999,2,1\n";
  const struct {
    Model model;
    std::string text;
    std::vector<std::string> advice;
  } cases[] = {
      {Model(),
       file,
       {"to read its columns as its header names them, give --columns=\"id ageatsta y1 y2 y3\" "
        "--id=id --missing=-999 and remove the header line"}},
      {with_options({{"columns", "id age y2 y1 y3"}}),
       file,
       {"to read -999 as missing, give --missing=-999"}},
      {with_options({{"columns", "id age y1 y2 y3"}, {"missing", "-999"}}), file, {}},
      {Model(), "1 -999 3\n4 5 -999\n", {"to read -999 as missing, give --missing=-999"}},
      // A header that names the variables by a stem of its own: the advice names the stems too,
      // so that the options it gives are taken.
      {Model(),
       "id,age,dep1,dep2,dep3\n1,40,2,3,4\n",
       {"to read its columns as its header names them, give --y-name=dep "
        "--columns=\"id age dep1 dep2 dep3\" --id=id and remove the header line"}},
      {Model(ModelKind::Bivariate),
       "ANX1 ANX2 ANX3 dep1 dep2 dep3\n1 2 3 4 5 6\n",  // y's stem the header's first
       {"to read its columns as its header names them, give --y-name=anx --x-name=dep "
        "--columns=\"anx1 anx2 anx3 dep1 dep2 dep3\" and remove the header line"}},
      {Model(ModelKind::Bivariate),
       "id,age,score\n1,40,2\n",
       {"its header names none of the model's variables (y1, y2 and y3 ... x3): give every "
        "column's name with --columns, the model's among them, and remove the header line"}},
      {Model(), "1 2 3\n", {}},
      {Model(), "1e400 2 3\n4 5 6\n", {}},  // a number past a double is still no name
  };
  // The advice is built from the sample of the same model and count, as the console would build
  // it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(column_options(check_data(read(c.text), c.model, 3), c.model, 3), c.advice);
  }
}

// A header that places the model's variables otherwise than --columns is warned of, as the
// warning it is, for the script and the fit alike.
TEST(DataFile, WarnsOfAHeaderAgainstTheColumns) {
  // The same file and columns are checked for the script and for the fit, and both must end their
  // warnings with the same text. The message quotes the first three mismatched columns and counts
  // the rest.
  for (DataUse use : {DataUse::kScript, DataUse::kFit}) {
    const Model model = with_options({{"columns", "a b c d e f y1 y2 y3"}});
    const DataSample s =
        check_data(read("y3 y2 y1 y3 y2 y1 v w x\n1 2 3 4 5 6 7 8 9\n"), model, 3, use);
    ASSERT_FALSE(s.warnings.empty());
    EXPECT_EQ(s.warnings.back(),
              "its header places the model's variables otherwise than --columns: column 1 is y3 in "
              "the header, a in --columns; column 2 is y2 in the header, b in --columns; column 3 "
              "is y1 in the header, c in --columns; 3 more");
  }
}

// The fit reads a header as the columns' names and refuses a file whose values would pour into
// cases wrongly, with the options that read it.
TEST(DataFile, TheFitRefusesAFileItWouldReadWrongly) {
  // 40 identical lines of 13 values: every line agrees with the others, so the only complaint is
  // the count against the model's 3.
  std::string thirteen;
  for (int line = 0; line < 40; ++line) thirteen += "1 2 3 4 5 6 7 8 9 10 11 12 13\n";
  const struct {
    const char* what;
    Model model;
    std::string text;
    std::vector<std::string> misread, advice;
  } cases[] = {
      {"a header naming the columns", Model(), "id,y3,y1,y2\n1,2,3,4\n", {}, {}},
      {"R's write.csv", Model(), "\"\",\"y1\",\"y2\",\"y3\"\n\"1\",1,NA,3\n\"2\",4,5,6\n", {}, {}},
      {"NA without a header",
       Model(),
       "1 2 3\n4 NA 6\n",
       {},
       {"to read NA as missing, give --missing=NA"}},
      {"R's write.csv, NA given",
       with_options({{"missing", "NA"}}),
       "\"\",\"y1\",\"y2\",\"y3\"\n\"1\",1,NA,3\n",
       {},
       {}},
      {"13 values a line",
       Model(),
       thirteen,
       {"every line of data read (40 lines) has 13 values, but the model names 3: the fit reads 3 "
        "values a case, so the cases shift and the results are wrong; name every column of the "
        "file, the model's among them"},
       {}},
      {"thousands separators",
       Model(),
       "1,114 2 3\n1 2 3\n",
       {"line 1 has 4 values, but the model names 3",
        "line 2 has 3 values where line 1 has 4 (1 line differs): the fit reads values, not "
        "lines, so every case after it is shifted (a comma in a number, 1,114 or 11,48, separates "
        "two values)"},
       {}},
      {"empty fields, on every line",
       Model(),
       "1,,3,\n4, ,6\n",
       {"line 1, value 2 is empty (nothing between two commas): the fit reads no value there, so "
        "every value after it moves one column left (2 such values)",
        "every line of data read (2 lines) has 2 values, but the model names 3: the fit reads 3 "
        "values a case, so the cases shift and the results are wrong; name every column of the "
        "file, the model's among them"},
       {}},
      {"a header without the model's names",
       Model(),
       "id,dep1,dep2,dep3\n1,2,3,4\n",
       {"its header line names no column y1"},
       {"to read its columns as its header names them, give --y-name=dep"}},
      {"a header with the stems of two variables",
       Model(ModelKind::Bivariate),
       "anx1 anx2 anx3 dep1 dep2 dep3\n1 2 3 4 5 6\n",
       {"its header line names no column y1"},
       {"to read its columns as its header names them, give --y-name=anx --x-name=dep"}},
      {"a header without them, nor stems",
       with_options({{"missing", "-9"}}),
       "a b c\n1 2 3\n",
       {"its header line names no column y1"},
       {"name the model's variables so in its header, or give every column's name with "
        "--columns, the model's among them"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DataSample s = check_data(read(c.text), c.model, 3, DataUse::kFit);
    EXPECT_EQ(s.misread, c.misread);
    EXPECT_EQ(s.warnings, std::vector<std::string>{});
    EXPECT_EQ(column_options(s, c.model, 3), c.advice);
  }
}

// Names are proposed in time that grows with the columns, not their cube: 10,000 columns
// sharing their first 8 characters get names of their own.
TEST(DataFile, ManyColumnsSharingTheirStartGetNamesOfTheirOwn) {
  // 10,000 header names that all begin "question", longer than 8 characters, above one line of as
  // many values.
  std::string header, values;
  for (int k = 0; k < 10000; ++k) {
    header += "question_" + std::to_string(k) + " ";
    values += "1 ";
  }
  const DataSample s = check_data(read(header + "\n" + values + "\n"), Model(), 3);
  std::set<std::string> names;
  // Each name must fit in 8 characters and be distinct once lower-cased, so names that differ only
  // in case would count as one.
  for (const ProposedColumn& c : propose_columns(s, Model(), 3)) {
    EXPECT_LE(c.name.size(), 8u);
    names.insert(lower_case(c.name));
  }
  EXPECT_EQ(names.size(), 10000u);
}

// The largest count costs no more than a small one: nothing is made for every occasion.
TEST(DataFile, TheLargestCountIsCheckedInLittleMemory) {
  // The largest int32 count. At this count the bivariate model names 2 × 2147483647 = 4294967294
  // columns, a number past int32, which the warning must still quote exactly.
  const std::int32_t most = 2147483647;
  EXPECT_EQ(columns_problem(with_options({{"columns", "id y1 y3"}}), most),
            "the data file's columns lack y2, one of the model's 2147483647 occasions: list every "
            "column of the file in order");
  // One line of 3 values against 4294967294 names draws a single count warning, the line being
  // both the first and the last.
  const DataSample s = check_data(read("1 2 3\n"), Model(ModelKind::Bivariate), most);
  EXPECT_EQ(s.warnings.size(), 1u);
  EXPECT_NE(s.warnings[0].find("the script names 4294967294"), std::string::npos);
  // Names from the header such as y2000000000 are kept as they stand at this count.
  std::vector<std::string> names;
  for (const ProposedColumn& c : propose_columns(
           check_data(read("id y2000000000 x7\n1 2 3\n"), Model(ModelKind::Bivariate), most),
           Model(ModelKind::Bivariate), most))
    names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"id", "y2000000000", "x7"}));
}

// A header and six lines of data at 2 occasions. -99 appears three times, in the y1 and y2
// columns, so it becomes missing_code. The header is rows[0], so rows[1] holds the first line of
// data; of seven lines, six are kept.
TEST(DataFile, TheSampleHoldsTheFirstRowsAndTheLikelyCode) {
  const DataSample s =
      check_data(read("id,y1,y2\n1,-99,3\n2,4,-99\n3,5,6\n4,-99,7\n5,6,7\n6,7,8\n"), Model(), 2);
  EXPECT_TRUE(s.header);
  EXPECT_EQ(s.columns, 3u);
  EXPECT_EQ(s.missing_code, "-99");
  ASSERT_EQ(s.rows.size(), 6u);
  EXPECT_EQ(s.rows[1], (std::vector<std::string>{"1", "-99", "3"}));
}

// A relative name is joined to the script's directory, separator included, without folding "..". A
// name beginning with / or a drive letter is kept whole, and the quotes around "my data.dat" are
// dropped.
TEST(DataFile, MplusLooksBesideTheScript) {
  const struct {
    const char *script, *data, *path;
  } cases[] = {
      {"model.inp", "d.dat", "d.dat"},
      {"out/model.inp", "d.dat", "out/d.dat"},
      {"out/model.inp", "../d.dat", "out/../d.dat"},
      {"out/model.inp", "/data/d.dat", "/data/d.dat"},
      {"C:\\work\\model.inp", "\"my data.dat\"", "C:\\work\\my data.dat"},
      {"C:\\work\\model.inp", "D:\\d.dat", "D:\\d.dat"},
  };
  for (const auto& c : cases) EXPECT_EQ(data_path(c.script, c.data), c.path) << c.data;
}

// Roles come from the header's names where there is one, else from the count of columns.
TEST(DataFile, ProposesNamesAndRolesForTheColumns) {
  using R = ProposedColumn::Role;
  // With a header, "ID" keeps its case in the kId role while Y1 is lower-cased to the model's y1.
  // Dots are dropped (wave1), a name starting with a digit gets a v in front (v2nd), and
  // score_first2 becomes score_f2 so it does not repeat score_fi. Without a header, 3 columns are
  // the model's y1 to y3; 5 are an ID, y1 to y3 and an unused v5; 2, fewer than the model needs,
  // are all unused.
  const struct {
    const char* text;
    std::vector<std::pair<R, std::string>> proposed;
  } cases[] = {
      {"ID,Y1,y2,y3,age_at_start\n1 2 3 4 5\n",
       {{R::kId, "ID"},
        {R::kObserved, "y1"},
        {R::kObserved, "y2"},
        {R::kObserved, "y3"},
        {R::kUnused, "age_at_s"}}},
      {"subject wave.1 wave.2 2nd y1\n1 2 3 4 5\n",
       {{R::kId, "subject"},
        {R::kUnused, "wave1"},
        {R::kUnused, "wave2"},
        {R::kUnused, "v2nd"},
        {R::kObserved, "y1"}}},
      {"id, y1 ,y2,y3,age at start\n1,2,3,4,5\n",
       {{R::kId, "id"},
        {R::kObserved, "y1"},
        {R::kObserved, "y2"},
        {R::kObserved, "y3"},
        {R::kUnused, "ageatsta"}}},
      {"score_first score_first2 y3\n1 2 3\n",
       {{R::kUnused, "score_fi"}, {R::kUnused, "score_f2"}, {R::kObserved, "y3"}}},
      {"1 2 3\n", {{R::kObserved, "y1"}, {R::kObserved, "y2"}, {R::kObserved, "y3"}}},
      {"1 2 3 4 5\n",
       {{R::kId, "id"},
        {R::kObserved, "y1"},
        {R::kObserved, "y2"},
        {R::kObserved, "y3"},
        {R::kUnused, "v5"}}},
      {"1 2\n", {{R::kUnused, "v1"}, {R::kUnused, "v2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case uses the default model at 3 occasions, so y1, y2 and y3 are the observed names.
    const Model model;
    std::vector<std::pair<R, std::string>> proposed;
    for (const ProposedColumn& p : propose_columns(check_data(read(c.text), model, 3), model, 3))
      proposed.emplace_back(p.role, p.name);
    EXPECT_EQ(proposed, c.proposed);
  }
}

// The script names every column, uses the model's, and says which is the ID and how a missing
// value is marked; every line fits in the 90 characters Mplus reads.
TEST(DataFile, TheScriptNamesTheFilesColumns) {
  // Writes the VARIABLE and ANALYSIS sections for five named columns, and the text must match to
  // the character, breaks and spacing included.
  StringSink sink;
  ScriptWriter w(sink);
  write_variable_sections(
      w, with_options({{"columns", "id y1 y2 y3 age"}, {"id", "id"}, {"missing", "-999"}}), 3);
  w.flush();
  EXPECT_EQ(sink.str(),
            "VARIABLE: NAMES ARE \nid y1 y2 y3 age ;\n USEVARIABLE ARE \ny1 y2 y3 ;\n"
            " IDVARIABLE=id;\n MISSING=ALL (-999);\n ANALYSIS: TYPE=MEANSTRUCTURE;\n"
            " ITERATIONS = 8000;\nMODEL:\n");
  // 81 names, an ID plus y and covar at 40 occasions, far more than one 90-character line holds,
  // so the writer must break the lists.
  std::string many = "id";
  for (int k = 1; k <= 40; ++k) many += " y" + std::to_string(k) + " covar" + std::to_string(k);
  StringSink wide;
  ScriptWriter v(wide);
  write_variable_sections(v, with_options({{"columns", many.c_str()}, {"missing", "*"}}), 40);
  v.flush();
  for (const std::string& line : lines(wide.str())) EXPECT_LE(line.size(), 90u) << line;
  // A missing mark of * is written without ALL and parentheses, unlike the -999 above.
  EXPECT_NE(wide.str().find("\n MISSING=*;\n"), std::string::npos);
}

// set_model_option() returns the problem as text; each case needs only a part of it, so the id
// case checks just the start of its message. "ID" repeats "id" because names are compared without
// case.
TEST(DataFile, ColumnsMplusCantTakeAreRefused) {
  const struct {
    const char *option, *value, *says;
  } cases[] = {
      {"columns", "id y1 identity1", "'identity1' is longer than the 8 characters Mplus allows"},
      {"columns", "id y1 ID", "the columns name 'id' twice"},
      {"columns", "id y1 a-b", "'a-b' holds a character other than letters, digits and _"},
      {"columns", "1st y1", "'1st' does not start with a letter"},
      {"columns", " , ", "no columns are given"},
      {"id", "case.no", "holds a character other than"},
      {"missing", "N/A", "'N/A' is not ., *, NA or a number such as -999"},
  };
  // A fresh default Model per case, so no option set by one case carries into the next.
  for (const auto& c : cases) {
    Model model;
    const std::string problem = set_model_option(&model, c.option, c.value);
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
  }
  // At 2 occasions y0 clashes with a latent variable's name, while Y1, dy3 and ly01 are taken
  // without complaint.
  const Model latent = with_options({{"columns", "id y1 y2 y0"}});
  EXPECT_EQ(columns_problem(latent, 2),
            "the column 'y0' has the name of one of the model's latent variables: rename it");
  EXPECT_EQ(columns_problem(with_options({{"columns", "id Y1 y2 dy3 ly01"}}), 2), "");
  // Only drawings of ldsgen's are drawn over.
  EXPECT_FALSE(is_ldsgen_svg(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
      "version=\"1.1\" width=\"10\"><title>My chart</title>"));
}

}  // namespace
}  // namespace ldsgen::testing
