/*
 * Tests the command-line reader and the help that goes with it, calling read_command_line, usage,
 * option_names and version_text directly on argument lists without running the program. Each
 * reading test lists arguments beside what should come of them: the fields set, the model they
 * fill, or the exact refusal in error. summary flattens a result to one line, so a whole reading
 * is checked by one string comparison. The last test holds the help, the manual page read through
 * golden, and the version text to the options the reader takes.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "test_support.h"

namespace ldsgen::testing {
namespace {

// What a command line gives, in one line of text, for comparing whole results at once.
std::string summary(const CommandLine& c) {
  // Prints "name=value " only when the option was given; an empty value still shows, as "data= "
  // for --data=, so an empty answer stays distinct from a missing one.
  auto show = [](const char* name, const std::optional<std::string>& v) {
    return v ? std::string(name) + "=" + *v + " " : "";
  };
  // A refusal replaces the whole summary, so a refusing case is checked on its message alone and
  // the fields set before it are ignored.
  if (!c.error.empty()) return "error: " + c.error;
  // Fields come in this fixed order, whatever order they were given in; that is why "--draw=s.inp
  // --svg s.svg" reads "svg=s.svg draw=s.inp ". Options outside these six fields and three flags
  // are not shown here.
  return show("script", c.script) + show("model", c.model) + show("data", c.data) +
         show("occasions", c.occasions) + show("svg", c.svg) + show("draw", c.draw) +
         (c.quiet ? "quiet " : "") + (c.help ? "help " : "") + (c.version ? "version " : "");
}

TEST(CommandLine, ReadsOptionsTheGnuWay) {
  // The empty argument list sets nothing, so its summary is the empty string.
  struct Case {
    std::vector<std::string> args;
    std::string read;
  } cases[] = {
      {{}, ""},
      {{"s.inp"}, "script=s.inp "},
      {{"-m", "bi", "-d", "d.dat", "-n", "5", "s.inp"},
       "script=s.inp model=bi data=d.dat occasions=5 "},
      {{"--model=uni", "--data=d.dat", "--occasions=4"}, "model=uni data=d.dat occasions=4 "},
      {{"--model", "1", "--data", "C:\\My Data\\w.dat"}, "model=1 data=C:\\My Data\\w.dat "},
      {{"-mbi", "-n5", "-qd", "d"}, "model=bi data=d occasions=5 quiet "},
      {{"s.inp", "--mod=0", "--occ", "3"}, "script=s.inp model=0 occasions=3 "},
      {{"--svg=s.svg", "-q", "s.inp"}, "script=s.inp svg=s.svg quiet "},
      {{"--draw", "s.inp"}, "draw=s.inp "},
      {{"--draw=s.inp", "--svg", "s.svg"}, "svg=s.svg draw=s.inp "},
      {{"-h"}, "help "},
      {{"--help"}, "help "},
      {{"-V"}, "version "},
      {{"--vers"}, "version "},
      {{"--", "-s.inp"}, "script=-s.inp "},
      {{"-", "-n", "3"}, "script=- occasions=3 "},
      {{"--data="}, "data= "},
      {{"--model=2"}, "model=2 "},  // judged later, with the answers' own rules
      {{"--colour"}, "error: unrecognized option '--colour'"},
      {{"-x"}, "error: invalid option -- 'x'"},
      {{"-qx"}, "error: invalid option -- 'x'"},
      {{"--d=x"},
       "error: option '--d' is ambiguous; possibilities: '--data' '--draw' '--dynamics' "
       "'--diagram' '--dropout'"},
      {{"--model"}, "error: option '--model' requires an argument"},
      {{"-n"}, "error: option requires an argument -- 'n'"},
      {{"--quiet=yes"}, "error: option '--quiet' doesn't allow an argument"},
      {{"a.inp", "b.inp"}, "error: one script at a time: 'a.inp' and 'b.inp' were given"},
      {{"--draw=s.inp", "-n", "4"}, "error: --draw draws an existing script and takes no answers"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    // Joins the arguments with spaces so that a failing case reports which arguments it was
    // reading.
    SCOPED_TRACE(shown);
    EXPECT_EQ(summary(read_command_line(c.args)), c.read);
  }
}

// The model's options are read into the model they describe; a variable's own change option wins
// over --change, wherever it stands.
TEST(CommandLine, ReadsTheModelsOptions) {
  auto read = [](std::vector<std::string> args) { return read_command_line(args); };
  const CommandLine all =
      read({"--y-name=anx", "--x-name", "dep", "--change=constant", "--x-change=proportional",
            "--coupling=y-to-x", "--start=1=-0.2", "--start", "3=0.1", "--no-legend"});
  // ASSERT rather than EXPECT, so the field checks below are skipped when the arguments are
  // refused.
  ASSERT_EQ(all.error, "");
  const Model& m = all.variant;
  EXPECT_EQ(m.y_name + m.x_name, "anxdep");
  // Giving either name sets named; the empty command line leaves it false, as checked further
  // down.
  EXPECT_TRUE(m.named);
  EXPECT_EQ(m.y_change, Change::Constant);
  EXPECT_EQ(m.x_change, Change::Proportional);
  EXPECT_EQ(m.coupling, Coupling::YToX);
  // The label is the number before the first '='; everything after it, sign included, is kept as
  // text.
  EXPECT_EQ(m.starts.at(1), "-0.2");
  EXPECT_EQ(m.starts.at(3), "0.1");
  EXPECT_TRUE(all.no_legend);
  EXPECT_FALSE(read({}).variant.named);
  // --x-change holds even when --change comes after it, so a variable's own change option is not
  // overwritten by the general one, whereas an ordinary repeated option keeps its last value.
  EXPECT_EQ(read({"--x-change=none", "--change=dual"}).variant.x_change, Change::None);

  // Each message is the bare refusal held in error; the kTryHelp hint is not part of it.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } refused[] = {
      {{"--y-name=2y"}, "the name '2y' does not start with a letter"},
      {{"--change=linear"}, "unknown change 'linear': dual, proportional, constant or none"},
      {{"--coupling=x"}, "unknown coupling 'x': both, y-to-x, x-to-y or none"},
      {{"--start=1"}, "the starting value '1' is not LABEL=VALUE"},
      {{"--c=none"},
       "option '--c' is ambiguous; possibilities: '--change' '--coupling' '--change-coupling' "
       "'--columns' '--covariates' '--ci' '--cases' '--compare' '--comparison'"},
      {{"--id=case"}, "--id names one of the data file's columns: give them all with --columns"},
      {{"--covariates=age"},
       "--covariates names columns of the data file: give them all with --columns"},
      {{"--at=age=40", "a.inp"},
       "--at gives the covariates' values the dynamics are drawn at: give --dynamics"},
      {{"--fit", "-m", "uni", "-d", "d.dat"},
       "--fit asks nothing: give the model (-m), the data file (-d) and the occasions (-n)"},
      {{"--fit", "-m", "uni", "-d", "d.dat", "-n", "3", "--draw=s.inp"},
       "--fit fits the model to the data file and writes no script: give -m, -d and -n"},
      {{"--fit", "-m", "uni", "-d", "d.dat", "-n", "3", "s.inp"},
       "--fit fits the model to the data file and writes no script: give -m, -d and -n"},
      {{"--estimates=e.csv", "s.inp"},
       "--estimates and --measures write what --fit finds: give --fit"},
      {{"--parameters=p.csv", "s.inp"}, "--parameters writes what --fit finds: give --fit"},
      {{"--diagram=d.svg", "s.inp"}, "--diagram draws the estimates --fit finds: give --fit"},
      {{"--standardized=yes", "s.inp"}, "option '--standardized' doesn't allow an argument"},
      {{"--ci=95", "s.inp"},
       "the confidence level '95' is not a number between 0 and 1, such as 0.95"},
      {{"--estimator=wls", "s.inp"}, "unknown estimator 'wls': ml or mlr"},
  };
  // Only the refusal is compared, not the fields read before it.
  for (const auto& r : refused) EXPECT_EQ(read(r.args).error, r.error);
  // The last value of an option holds, as GNU programs take it; starting values add up.
  EXPECT_EQ(read({"--coupling=x", "--coupling=none"}).error, "");
  const CommandLine twice = read({"--start=1=0.1", "--y-name=a", "--start=2=3", "--y-name=b"});
  EXPECT_EQ(twice.variant.y_name, "b");
  // Starting values collect by label across repeats, while --y-name keeps only its last value,
  // "b".
  EXPECT_EQ(twice.variant.starts, (std::map<int, std::string>{{1, "0.1"}, {2, "3"}}));
}

// The help names every option and every exit status, as the manual page and README do.
TEST(CommandLine, HelpNamesEveryOptionAndStatus) {
  const std::string help = usage();
  // The exit statuses carry two leading spaces and a trailing one so they match entries in the
  // status list rather than digits inside other text.
  for (const char* word : {"--model",    "--data",      "--occasions",
                           "--svg",      "--draw",      "--quiet",
                           "--y-name",   "--x-name",    "--change",
                           "--y-change", "--x-change",  "--coupling",
                           "--start",    "--no-legend", "--help",
                           "--version",  "  0 ",        "  1 ",
                           "  2 ",       "  130 ",      "143",
                           "--lavaan",   "--columns",   "--id",
                           "--missing",  "--dynamics",  "--change-coupling",
                           "--fit",      "--estimates", "--measures",
                           "--diagram"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
  // The manual page describes every option the program takes, and no other.
  const std::string manual = golden("../../doc/ldsgen.1");
  std::set<std::string> described;
  // Matches option names as the roff source writes them, each hyphen escaped as a backslash and a
  // hyphen; the group takes the name after the two leading escaped hyphens.
  const std::regex option(R"(\\-\\-((?:[a-z]|\\-)+))");
  for (auto m = std::sregex_iterator(manual.begin(), manual.end(), option);
       m != std::sregex_iterator(); ++m)
    described.insert(std::regex_replace(m->str(1), std::regex(R"(\\-)"), "-"));
  const std::vector<std::string> names = option_names();
  // Comparing sets checks both ways: every option the program takes is described, and no described
  // option is missing from it, regardless of repeats or order.
  EXPECT_EQ(described, std::set<std::string>(names.begin(), names.end()));
  // rfind from position 0 can only match at the start, so this checks that the text begins with
  // "ldsgen ".
  EXPECT_EQ(version_text().rfind("ldsgen ", 0), 0u);
  EXPECT_NE(version_text().find("MIT License"), std::string::npos);
}

}  // namespace
}  // namespace ldsgen::testing
