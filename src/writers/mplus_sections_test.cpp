/*
 * Checks the shared Mplus sections by writing them through a ScriptWriter into a StringSink,
 * flushing, and reading the text back. It covers the VARIABLE section's two copies of the variable
 * list, the banner test that tells an ldsgen script from other files, and the DATA statement's
 * quoting and breaking of long file names. Each helper writes one section alone, so a failed
 * expectation points at that section's writer. The DATA cases compare the statement data_statement
 * builds with the lines actually written, so both are held to the same breaks and the same width
 * warning.
 */
#include "mplus_sections.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "data_statement.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

// The lines between "VARIABLE: NAMES ARE " and " USEVARIABLE ARE ", and the lines after that
// up to " MISSING=.;": the two copies of the variable list.
std::pair<std::string, std::string> variable_lists(ModelKind kind, std::int64_t n) {
  StringSink out;
  ScriptWriter w(out);
  write_variable_sections(w, kind, n);
  w.flush();
  const std::string text = out.str();
  const std::string names = "VARIABLE: NAMES ARE \n", used = " USEVARIABLE ARE \n";
  // a lands just past the NAMES header and b at the USEVARIABLE header, so the first list lies
  // between them; c and d bound the second list the same way, ending where the MISSING line
  // starts.
  std::size_t a = text.find(names) + names.size(), b = text.find(used);
  std::size_t c = b + used.size(), d = text.find(" MISSING=.;\n");
  // Everything from the MISSING line on is fixed text, so a list that runs on, or a line lost
  // between the sections, fails here.
  EXPECT_EQ(text.substr(d),
            " MISSING=.;\n ANALYSIS: TYPE=MEANSTRUCTURE;\n ITERATIONS = 8000;\nMODEL:\n");
  return {text.substr(a, b - a), text.substr(c, d - c)};
}

std::string names(char letter, int first, int last) {
  std::string text;
  // Each name keeps a trailing space, as the expected lists have one after every name, so lists
  // built here compare and join without separators.
  for (int i = first; i <= last; ++i) text += letter + std::to_string(i) + " ";
  return text;
}

TEST(VariableList, ShortListsStayOnOneLinePerVariable) {
  struct Case {
    ModelKind kind;
    std::int64_t n;
    std::string list;
  } cases[] = {
      {ModelKind::Univariate, 0, ";\n"},
      {ModelKind::Bivariate, 0, "\n;\n"},
      {ModelKind::Univariate, -5, ";\n"},
      {ModelKind::Univariate, 1, "y1 ;\n"},
      {ModelKind::Bivariate, 1, "y1 \nx1 ;\n"},
      {ModelKind::Univariate, 24, names('y', 1, 24) + ";\n"},
      {ModelKind::Bivariate, 24, names('y', 1, 24) + "\n" + names('x', 1, 24) + ";\n"},
  };
  // A count of zero or below writes no names: the univariate list is only the semicolon, and the
  // bivariate one keeps an empty y line before it. Twenty-four names take 9 × 3 + 15 × 4 = 87
  // characters, still one line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    auto [first, second] = variable_lists(c.kind, c.n);
    EXPECT_EQ(first, c.list);
    EXPECT_EQ(second, c.list);
  }
}

// Mplus drops what stands past column 90, so longer lists are broken before the name that would
// take a line past 89 characters.
TEST(VariableList, LongListsWrapBeforeColumn90) {
  struct Case {
    ModelKind kind;
    std::int64_t n;
    std::string list;
  } cases[] = {
      {ModelKind::Univariate, 25, names('y', 1, 24) + "\ny25 ;\n"},
      {ModelKind::Bivariate, 25, names('y', 1, 24) + "\ny25 \n" + names('x', 1, 24) + "\nx25 ;\n"},
      {ModelKind::Univariate, 100,
       names('y', 1, 24) + "\n" + names('y', 25, 46) + "\n" + names('y', 47, 68) + "\n" +
           names('y', 69, 90) + "\n" + names('y', 91, 100) + ";\n"},
  };
  // With 25 names, the 87 characters of y1 to y24 plus "y25" would reach 90, past 89, so y25
  // starts a new line; from there each name takes 4 characters, so 22 fit in 88.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(variable_lists(c.kind, c.n).first, c.list);
  }
}

TEST(VariableList, EveryLineFitsAndEveryNameAppearsOnceInOrder) {
  // The counts sit around the first break at 24, where names gain a digit, and reach six-digit
  // names.
  for (std::int64_t n : {23, 24, 25, 26, 99, 999, 1000, 10000, 100001}) {
    SCOPED_TRACE(n);
    const std::string list = variable_lists(ModelKind::Bivariate, n).first;
    std::string joined;
    // Joining the lines back must give every y name, then every x name, then the semicolon, so a
    // name dropped, repeated or split across a break fails.
    for (const std::string& line : lines(list)) {
      EXPECT_LE(line.size(), 90u);
      joined += line;
    }
    EXPECT_EQ(joined,
              names('y', 1, static_cast<int>(n)) + names('x', 1, static_cast<int>(n)) + ";");
  }
}

TEST(ScriptStart, OnlyFilesThatBeginWithTheBannerAreScripts) {
  const std::string edge = "!*********************************************!";
  struct Case {
    std::string start;
    bool script;
  } cases[] = {
      {"", true},
      {edge, true},
      {edge + "\n!This M+", true},
      {edge + "\r\n!This", true},
      {edge + "\r", true},
      {edge + " \n", false},
      {edge + "*", false},
      {"1 2 3\n4 5 6\n", false},
      {"\n" + edge, false},
      {edge.substr(0, 46), false},
      // Saved by an editor that puts a byte order mark first.
      {"\xEF\xBB\xBF" + edge + "\r\n!This M+ latent", true},
      {"\xEF\xBB\xBF"
       "1 2 3\r\n",
       false},
      {"\xEF\xBB" + edge, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // Only the first kScriptStart bytes are checked: the edge may be followed by a line end or by
    // nothing, but not by other text, and a byte order mark counts only when whole.
    EXPECT_EQ(is_ldsgen_script(c.start.substr(0, kScriptStart)), c.script);
  }
}

// The DATA statement joined back into one line, and its lines checked against Mplus's width.
std::string joined_data_lines(const std::string& name, bool* too_wide) {
  StringSink out;
  ScriptWriter w(out);
  write_data_section(w, name);
  w.flush();
  std::string joined;
  for (const std::string& line : lines(out.str())) {
    // A line past 90 characters is noted so the written text can be compared with the statement's
    // own too_wide flag; lines beginning with '!' are Mplus comments and are left out of the join.
    if (line.size() > 90) *too_wide = true;
    if (line[0] != '!') joined += line;
  }
  return joined;
}

TEST(DataStatement, LongNamesAreQuotedAndBrokenAfterSlashes) {
  const std::string windows =
      "C:\\Users\\someone\\Documents\\Research\\LongitudinalStudy2024\\cleaned_data\\"
      "wave_all_participants.dat";
  std::string posix;
  while (posix.size() < 190) posix += "/folder" + std::to_string(posix.size());
  posix += "/data.dat";
  const std::string long_segment = "/data/" + std::string(120, 's') + "/d.dat";
  struct Case {
    std::string name;
    std::size_t lines;
    bool warned;
  } cases[] = {
      {"d.dat", 1, false},
      {std::string(75, 'a'), 1, false},           // 14 + 75 + 1 = 90
      {"C:\\" + std::string(73, 'a'), 2, false},  // 76 characters: one too many
      {"C:\\" + std::string(74, 'a'), 2, false},
      {"C:\\data\\" + std::string(69, 'a'), 2, false},  // 78
      {std::string(70, 'a') + "/bcde", 1, false},
      {std::string(70, 'a') + "/bcdef", 2, false},  // 91: quoted and broken
      {std::string(77, 'a') + "/b.dat", 2, false},
      {windows, 2, false},
      {posix, 3, false},
      {"\"C:\\My Data\\" + std::string(80, 'w') + "\\wave.dat\"", 3, false},
      {long_segment, 3, true},
      {std::string(120, 'n'), 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DataStatement statement = data_statement(c.name);
    // 14 characters of head, 75 of name and the semicolon make 90, one line; 76 of name make 91,
    // so it is quoted and broken. A slashless stretch wider than a line cannot be broken to fit
    // and is warned about.
    EXPECT_EQ(statement.lines.size(), c.lines);
    EXPECT_EQ(statement.too_wide, c.warned);
    bool too_wide = false;
    const std::string joined = joined_data_lines(c.name, &too_wide);
    EXPECT_EQ(too_wide, c.warned);
    // A broken name is quoted for Mplus, so the joined statement holds the quotes once: added
    // around a plain name, kept on one typed quoted.
    const bool quoted = c.name.front() == '"';
    if (c.lines == 1) {
      EXPECT_EQ(joined, "DATA: FILE IS " + c.name + ";");
    } else {
      EXPECT_EQ(joined, "DATA: FILE IS " + (quoted ? c.name : '"' + c.name + '"') + ";");
    }
  }
  // Each line after the first starts in column 1, and breaks come just after a slash.
  const std::vector<DataLine> broken = data_statement(windows).lines;
  // The quote opens on the first line, which ends on the backslash it broke after; the next line
  // has no head, so it starts in column 1, and the last tail closes the quote and the statement.
  EXPECT_EQ(broken[0].head, "DATA: FILE IS \"");
  EXPECT_EQ(broken[0].text.back(), '\\');
  EXPECT_EQ(broken[1].head, "");
  EXPECT_EQ(broken[1].tail, "\";");
}

}  // namespace
}  // namespace ldsgen::testing
