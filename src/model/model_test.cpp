#include "model.h"

#include <gtest/gtest.h>

#include <regex>

#include "lavaan_writer.h"
#include "model_checks.h"
#include "model_options.h"
#include "script.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

TEST(Model, StemsThatCantNameAVariableAreRefused) {
  const struct {
    const char* stem;
    const char* says;
  } cases[] = {
      {"", "empty"},
      {"1anx", "does not start with a letter"},
      {"_anx", "does not start with a letter"},
      {"an-x", "other than letters, digits and _"},
      {"anx2", "ends in a digit"},
      {"anxiety", "is too long: its level at occasion 1 would be lanxiety1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stem);
    EXPECT_NE(stem_problem(c.stem).find(c.says), std::string::npos) << stem_problem(c.stem);
  }
  for (const char* good : {"y", "anx", "Dep_2a", "abcdef", "a_"}) EXPECT_EQ(stem_problem(good), "");
}

// Names are the same to Mplus whatever their case; a stem may be another's level or difference.
TEST(Model, StemsThatWouldDeclareOneNameTwiceClash) {
  const struct {
    const char *y, *x, *clash;
  } cases[] = {
      {"anx", "anx", "anx1"}, {"anx", "ANX", "anx1"}, {"y", "ly", "ly1"},
      {"dy", "y", "dy1"},     {"y", "x", nullptr},    {"sy", "y", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.y) + " " + c.x);
    const std::string said = stems_clash(c.y, c.x);
    if (c.clash) {
      EXPECT_NE(said.find(std::string("would both declare ") + c.clash), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
}

// The longest name is the level at the last occasion; 8 characters are allowed.
TEST(Model, AChosenStemRefusesACountThatMakesItsNamesTooLong) {
  Model m(ModelKind::Bivariate);
  m.named = true;
  m.x_name = "dep_a";
  EXPECT_EQ(stem_length_problem(m, 99), "");
  EXPECT_EQ(stem_length_problem(m, 100),
            "with 100 occasions the name 'dep_a' makes ldep_a100, longer than the 8 characters "
            "Mplus allows");
  m.named = false;  // the default names only warn, as they always have
  EXPECT_EQ(stem_length_problem(m, 100), "");
}

TEST(Model, LabelsKeepTheirMeaningAndGoWithTheirPart) {
  Model m(ModelKind::Bivariate);
  EXPECT_EQ(labels(m), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  m.y_change = Change::Constant;
  m.coupling = Coupling::XToY;
  EXPECT_EQ(labels(m), (std::vector<int>{2, 4, 5, 6, 7}));
  Model u;
  u.y_change = Change::None;
  EXPECT_EQ(labels(u), (std::vector<int>{2}));
}

TEST(Model, StartingValuesAreDecimalsForLabelsTheModelHas) {
  const struct {
    const char* given;
    const char* says;  // nullptr: taken
  } cases[] = {
      {"1=-0.2", nullptr},
      {"2=+5", nullptr},
      {"2=.5", nullptr},
      {"1=abc", "not a decimal"},
      {"1=1e3", "not a decimal"},
      {"1=", "not a decimal"},
      {"1=-", "not a decimal"},
      {"x=1", "no parameter named 'x'"},
      {"1", "not LABEL=VALUE"},
      {"9=1", "has no label 9: its labels are 1 and 2"},
      {"beta_y=-0.2", nullptr},
      {"beta-y=-0.2", nullptr},
      {"1=-0.1234567890123", nullptr},
      {"1=0.1234567890123456", "is longer than 16 characters"},
      {"resvar_y=2", nullptr},
      {"mean-y0=20", nullptr},
      {"var-sy=1", nullptr},
      {"mean_sy=3", nullptr},
      {"cov_y0_sy=1", "has no parameter named 'cov_y0_sy'"},
      {"y0_on_age=1", "has no parameter named 'y0_on_age'"},
      {"=1", "names no label"},
      {"1x=1", "names no label"},
      {"a b=1", "names no label"},
      {"beta_x=1", "has no parameter named 'beta_x': its labels' names are beta_y and resvar_y"},
      {"var-sx=1",
       "has no 'var-sx' to start: its initial levels' and slopes' are mean-y0, "
       "mean-sy, var-y0 and var-sy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    Model m;
    std::string said = add_start(&m, c.given);
    if (said.empty()) said = starts_problem(m);
    if (c.says) {
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
}

// Covariates are columns of the data file that are none of the model's variables and not its ID.
TEST(Model, CovariatesAreOtherColumnsOfTheFile) {
  const struct {
    const char* columns;
    const char* covariates;
    const char* problem;
  } cases[] = {
      {"id y1 y2 y3 age sex", "age SEX", ""},
      {"id y1 y2 y3 age", "age sex", "the covariate 'sex' is not one of the data file's columns"},
      {"", "age", "the covariate 'age' is not one of the data file's columns"},
      {"id y1 y2 y3 y4", "y4", "the covariate 'y4' is one of the model's variables"},
      {"id y1 y2 y3 y0", "y0", ""},
      {"id y1 y2 y3 age", "id", "the covariate 'id' is the ID column"},
      {"id y1 y2 y3 age", "age,Age",
       "the covariates name 'age' twice: Mplus takes names in any "
       "case as one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.covariates);
    Model m;
    if (*c.columns) {
      ASSERT_EQ(set_model_option(&m, "columns", c.columns), "");
    }
    m.id = *c.columns ? "id" : "";
    std::string problem = set_model_option(&m, "covariates", c.covariates);
    if (problem.empty()) problem = model_problem(m);
    EXPECT_EQ(problem, c.problem);
  }
}

// Groups: a column of the file's with codes, whole numbers, named or not; --equal names what
// the model has.
TEST(Model, GroupsAreAColumnWithCodes) {
  const struct {
    const char *groups, *codes, *equal, *problem;
  } cases[] = {
      {"sex", "1=girls 2=boys", "beta-y,resvar_y 2 change all", ""},
      {"SEX", "1,2", "", ""},
      {"sex", "", "",
       "--groups needs --group-codes: the codes its column holds and the groups' "
       "names (\"1=girls 2=boys\")"},
      {"", "1 2", "", "--group-codes needs --groups: the column that holds the codes"},
      {"", "", "all", "--equal needs --groups: the parameters are held equal across groups"},
      {"sex", "1=girls", "",
       "--group-codes gives one group: groups are compared, so give two or more"},
      {"sex", "1=girls -2=boys", "", "the group code '-2' is not a whole number such as 1"},
      {"sex", "1=girls 01=boys", "", "the group code 01 is given twice"},
      {"sex", "1=girls 2=Girls", "", "the group name 'Girls' is given twice"},
      {"sex", "1=girls 2=", "",
       "the group name '' can't name a group in Mplus: a column's name is empty"},
      {"sex", "1 2", "beta-x",
       "the model has no 'beta-x' to hold equal across the groups: name a "
       "parameter as --start does, change or all"},
      {"grp", "1 2", "", "the group column 'grp' is not one of the data file's columns"},
      {"y2", "1 2", "", "the group column 'y2' is one of the model's variables"},
      {"id", "1 2", "", "the group column 'id' is the ID column"},
      {"age", "1 2", "", "the group column 'age' is a covariate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.groups) + " " + c.codes);
    Model m;
    ASSERT_EQ(set_model_option(&m, "columns", "id y1 y2 y3 sex age"), "");
    m.id = "id";
    m.covariates = {"age"};
    std::string problem;
    for (const auto& [name, value] :
         {std::pair{"groups", c.groups}, {"group-codes", c.codes}, {"equal", c.equal}})
      if (problem.empty() && *value) problem = set_model_option(&m, name, value);
    if (problem.empty()) problem = model_problem(m);
    EXPECT_EQ(problem, c.problem);
  }
  Model m;
  ASSERT_EQ(set_model_option(&m, "group-codes", "1=girls 20"), "");
  ASSERT_EQ(m.groups.size(), 2u);
  EXPECT_EQ(m.groups[1].code + " " + m.groups[1].name, "20 g20");
}

// Several indicators: an occasion's together in the file's order, each by its letter, in any
// case; the file's columns must hold every one.
TEST(Model, IndicatorsAreNamedByOccasionAndLetter) {
  Model m(ModelKind::Bivariate);
  ASSERT_EQ(set_model_option(&m, "indicators", "3"), "");
  EXPECT_EQ(observed_count(m, 4), 24);
  const struct {
    std::int64_t place;
    const char* name;
  } names[] = {{0, "y1a"}, {2, "y1c"}, {3, "y2a"}, {11, "y4c"}, {12, "x1a"}, {23, "x4c"}};
  for (const auto& n : names) EXPECT_EQ(observed_name(m, n.place, 4), n.name);
  const struct {
    const char *column, *match;
  } matches[] = {{"Y2B", "y2b"}, {"x4c", "x4c"}, {"y2d", ""}, {"y2", ""}, {"y5a", ""}, {"", ""}};
  for (const auto& c : matches) EXPECT_EQ(observed_match(m, c.column, 4), c.match) << c.column;
  ASSERT_EQ(set_model_option(&m, "columns", "id y1a y1b y1c x1a x1b x1c"), "");
  EXPECT_EQ(model_count_problem(m, 1), "");
  ASSERT_EQ(set_model_option(&m, "columns", "id y1a y1c x1a x1b x1c"), "");
  EXPECT_EQ(model_count_problem(m, 1),
            "the data file's columns lack y1b, one of the model's 1 occasions: list every column "
            "of the file in order");
  for (const char* wrong : {"0", "10", "two", ""})
    EXPECT_EQ(set_model_option(&m, "indicators", wrong),
              "the indicators '" + std::string(wrong) + "' are not a count from 1 to 9");
  EXPECT_EQ(set_model_option(&m, "invariance", "partial"),
            "unknown invariance 'partial': strong or weak");
}

// The options by name, as the page gives them.
TEST(Model, OptionsAreSetByName) {
  Model m(ModelKind::Bivariate);
  EXPECT_EQ(set_model_option(&m, "change", "constant"), "");
  EXPECT_EQ(set_model_option(&m, "x-change", "none"), "");
  EXPECT_EQ(m.y_change, Change::Constant);
  EXPECT_EQ(m.x_change, Change::None);
  EXPECT_EQ(set_model_option(&m, "colour", "red"), "no model option 'colour'");
  EXPECT_EQ(set_model_option(&m, "residuals", "some"), "unknown residuals 'some': equal or free");
  EXPECT_EQ(set_model_option(&m, "residuals", "free"), "");
  EXPECT_EQ(m.residuals, Residuals::Free);
  EXPECT_EQ(set_model_option(&m, "y-name", "9"), "the name '9' does not start with a letter");
}

// The page's fields are made from the table: every choice they offer and every value they hold at
// first must be one the option takes, or the page would refuse its own first answers.
TEST(Model, ThePagesFieldsOfferOnlyValuesTheOptionsTake) {
  for (const ModelOption& o : model_options()) {
    if (!o.page.id) continue;
    SCOPED_TRACE(o.name);
    for (const Choice& c : o.page.choices) {
      Model m(ModelKind::Bivariate);
      EXPECT_EQ(o.set(&m, o.name, c.value), "") << c.value;
    }
    Model m(ModelKind::Bivariate);
    if (*o.page.value) {
      EXPECT_EQ(o.set(&m, o.name, o.page.value), "");
    }
  }
}

// An output's model comes back to the page as options, which must set the same model again.
// Times are whole units from 0, each later than the one before, one an occasion; the levels are
// every unit's, a phantom where no occasion measures one.
TEST(Model, TimesPlaceTheOccasionsOnLevelsAUnitApart) {
  const struct {
    const char *times, *refusal;
  } refused[] = {
      {"1 2 3", "the first time is 1, not 0"},
      {"0 2 2", "the time 2 is not later than the one before it"},
      {"0 1.5", "the time '1.5' is not a whole number of units from 0 to 999"},
      {"0 1000", "the time '1000' is not a whole number of units from 0 to 999"},
      {"0 -1", "the time '-1' is not a whole number of units from 0 to 999"},
      {"0", "--times gives one time: an occasion needs another to change by"},
  };
  for (const auto& c : refused) {
    Model m;
    EXPECT_EQ(set_model_option(&m, "times", c.times), c.refusal);
    EXPECT_TRUE(m.times.empty());
  }
  Model m;
  ASSERT_EQ(set_model_option(&m, "times", "0, 1 2\t4 6"), "");
  EXPECT_EQ(level_count(m, 5), 7);
  EXPECT_EQ(level_of(m, 4), 5);
  EXPECT_EQ(occasion_at(m, 5), 4);
  EXPECT_EQ(occasion_at(m, 6), 0);
  EXPECT_EQ(phantom_names(m, "lanx", 5), "lanx4 lanx6");
  EXPECT_EQ(model_count_problem(m, 4),
            "--times gives 5 times, one an occasion, and 4 occasions were asked for");
  EXPECT_EQ(model_count_problem(m, 5), "");
  EXPECT_EQ(phantom_names(Model(), "ly", 3), "none");
  // Identified or not at the times given, not at a count of occasions.
  EXPECT_TRUE(occasions_warnings(m, 5).empty());
  ASSERT_EQ(set_model_option(&m, "times", "0 3"), "");
  EXPECT_EQ(occasions_warnings(m, 2),
            std::vector<std::string>{"the model is not identified at the times given"});
}

TEST(Model, AModelsOptionsSetTheSameModel) {
  Model m(ModelKind::Bivariate);
  for (const auto& [name, value] : {std::pair{"y-name", "anx"},
                                    {"x-name", "dep"},
                                    {"y-change", "proportional"},
                                    {"x-change", "none"},
                                    {"coupling", "x-to-y"},
                                    {"change-coupling", "y-to-x"}})
    ASSERT_EQ(set_model_option(&m, name, value), "");
  Model again(ModelKind::Bivariate);
  EXPECT_EQ(set_model_options(&again, options_of(m)), "");
  EXPECT_EQ(options_of(again), options_of(m));
  EXPECT_EQ(again.y_name, "anx");
  EXPECT_EQ(again.x_change, Change::None);
  EXPECT_EQ(again.coupling, Coupling::XToY);
  EXPECT_EQ(again.change_coupling, Coupling::YToX);
  EXPECT_EQ(options_of(Model(ModelKind::Univariate)).size(), 6u);
}

TEST(Model, StartingValuesGoAfterTheStarOfEveryStatementWithTheLabel) {
  Model m(ModelKind::Bivariate);
  for (const char* start : {"1=-0.2", "3=0.1", "6=2", "7=.3"}) ASSERT_EQ(add_start(&m, start), "");
  const std::string text = script_of(m, 3);
  for (const char* line :
       {"\ndy1 on ly1 *-0.2 (1);\n", "\ndy2 on ly2 *-0.2 (1);\n", "\ndx2 on ly2*0.1(3);\n",
        "\ny3* (5);x3*2 (6);\n", "\ny1 with x1*.3 (7);\n", "\ndx1 on lx1 * (2);\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

// A label goes by its R name or key too, and the initial levels' and slopes' means and
// variances take starting values by their keys, in both scripts.
TEST(Model, StartingValuesByNameAndForTheFactors) {
  Model m = with_options({{"y-name", "anx"}, {"x-name", "dep"}, {"x-change", "proportional"}},
                         ModelKind::Bivariate);
  // The factors by key, by R name (mean_anx0) and by the R name before the stems took part in
  // it (var_y0).
  for (const char* start : {"beta_anx=-0.2", "coupling-y-to-x=0.1", "rescov_anx_dep=.3",
                            "mean_anx0=20", "mean-x0=10", "mean-sy=3", "var_y0=15", "var-sy=1"})
    ASSERT_EQ(add_start(&m, start), "") << start;
  ASSERT_EQ(starts_problem(m), "");
  const std::string text = script_of(m, 3);
  for (const char* line :
       {"\ndanx1 on lanx1 *-0.2 (1);\n", "\nddep1 on lanx1*0.1(3);\n", "\nanx1 with dep1*.3 (7);\n",
        "\n[anx0*20 dep0*10 sanx*3];\n", "\nanx0*15 dep0 sanx*1;\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  StringSink sink;
  ScriptWriter w(sink);
  write_lavaan_script(w, m, "d.dat", 3);
  w.flush();
  for (const char* line :
       {"\nanx0 ~ mean_anx0*1 + start(20)*1\n", "\nsanx ~ mean_sanx*1 + start(3)*1\n",
        "\ndep0 ~ mean_dep0*1 + start(10)*1\n", "\nanx0 ~~ var_anx0*anx0 + start(15)*anx0\n",
        "\nsanx ~~ var_sanx*sanx + start(1)*sanx\n", "\ndep0 ~~ var_dep0*dep0\n",
        "ddep1 ~ coupling_anx_to_dep*lanx1 + start(0.1)*lanx1\n"})
    EXPECT_NE(sink.str().find(line), std::string::npos) << line;
  // The page's hint names every label and key the model takes.
  EXPECT_EQ(start_names(Model()),
            (std::vector<std::string>{
                "1, beta_y or beta-y (the proportional change of y)",
                "2, resvar_y (the residual variance of y)",
                "mean-y0, mean-sy, var-y0, var-sy (the means and variances of the initial levels "
                "and slopes)"}));
  EXPECT_EQ(start_names(m),
            (std::vector<std::string>{
                "1, beta_anx or beta-y (the proportional change of anx)",
                "2, beta_dep or beta-x (the proportional change of dep)",
                "3, coupling_anx_to_dep or coupling-y-to-x (the coupling from anx to dep)",
                "4, coupling_dep_to_anx or coupling-x-to-y (the coupling from dep to anx)",
                "5, resvar_anx (the residual variance of anx)",
                "6, resvar_dep (the residual variance of dep)",
                "7, rescov_anx_dep (the residual covariance of anx and dep)",
                "mean-y0, mean-sy, mean-x0, var-y0, var-sy, var-x0 (the means and variances of the "
                "initial levels and slopes)"}));
}

// The couplings' R names say their direction; the names R scripts gave them before still start
// them, and a number goes before any name.
TEST(Model, CouplingsTakeTheirFormerRNames) {
  const struct {
    std::vector<const char*> given;
    const char *stem_y, *stem_x, *line;
  } cases[] = {
      {{"gamma_yx=0.1"}, "y", "x", "\ndx1 on ly1*0.1(3);\n"},
      {{"gamma_xy=0.2"}, "y", "x", "\ndy1 on lx1*0.2(4);\n"},
      {{"gamma_anx_dep=0.3"}, "anx", "dep", "\nddep1 on lanx1*0.3(3);\n"},
      {{"coupling_dep_to_anx=0.4"}, "anx", "dep", "\ndanx1 on ldep1*0.4(4);\n"},
      {{"3=0.5", "coupling_y_to_x=0.6"}, "y", "x", "\ndx1 on ly1*0.5(3);\n"},
      {{"coupling_y_to_x=0.6", "gamma_yx=0.7"}, "y", "x", "\ndx1 on ly1*0.7(3);\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Model m = with_options({{"y-name", c.stem_y}, {"x-name", c.stem_x}}, ModelKind::Bivariate);
    for (const char* start : c.given) ASSERT_EQ(add_start(&m, start), "");
    ASSERT_EQ(starts_problem(m), "");
    EXPECT_NE(script_of(m, 3).find(c.line), std::string::npos) << script_of(m, 3);
  }
  // A covariance of the initial levels and slopes is not a label, nor written with a value.
  Model m(ModelKind::Bivariate);
  ASSERT_EQ(add_start(&m, "cov-y0-sy=1"), "");
  EXPECT_NE(starts_problem(m).find("no parameter named 'cov-y0-sy'"), std::string::npos);
}

// Every name made of y or x, in statements and comments alike, becomes the stem's.
TEST(Model, ChosenNamesReplaceYAndXAndNothingElse) {
  Model named(ModelKind::Bivariate);
  named.y_name = "anx";
  named.x_name = "dep";
  const std::string today = script_of(ModelKind::Bivariate, 5);
  const std::regex name(R"(\b([lds]?)([yx])([0-9]*)\b)");
  const std::string renamed = std::regex_replace(today, name, "$1<$2>$3");
  const std::string expected = std::regex_replace(
      std::regex_replace(renamed, std::regex("<y>"), "anx"), std::regex("<x>"), "dep");
  EXPECT_EQ(script_of(named, 5), expected);
  EXPECT_NE(expected.find("!coupling from anx to dep\n"), std::string::npos);
}

// The parts a variant drops leave no statement behind, and what its zeros need is stated.
TEST(Model, VariantsWriteOnlyTheirParts) {
  const struct {
    Change y;
    Coupling coupling;
    std::vector<const char*> has, lacks;
  } cases[] = {
      {Change::Constant, Coupling::Both, {"sy by dy1 @1;", "[y0 x0 sy sx];"}, {"dy1 on ly1"}},
      {Change::Proportional,
       Coupling::YToX,
       {"dy1 on ly1 * (1);", "dx1 on ly1*(3);", "[y0 x0 sx];"},
       {"sy by", "dy1 on lx1", "!coupling from x to y"}},
      {Change::None,
       Coupling::XToY,
       {"dy1 by ly2 @1;", "dy1 on lx1*(4);", "dy1 with dy2@0;"},
       {"sy by", "dy1 on ly1", "dx1 on ly1"}},
      {Change::None, Coupling::YToX, {"[y1@0]; [ly1@0]; ly1@0;", "ly3 with dx1@0;"}, {"dy1"}},
  };
  for (const auto& c : cases) {
    Model m(ModelKind::Bivariate);
    m.y_change = c.y;
    m.x_change = c.y == Change::None ? Change::Proportional : Change::Dual;
    m.coupling = c.coupling;
    const std::string text = script_of(m, 3);
    SCOPED_TRACE(text);
    for (const char* s : c.has) EXPECT_NE(text.find(s), std::string::npos) << s;
    for (const char* s : c.lacks) EXPECT_EQ(text.find(s), std::string::npos) << s;
  }
}

TEST(Model, WarnsWhereAVariantIsNotIdentified) {
  Model constant;
  constant.y_change = Change::Constant;
  EXPECT_EQ(occasions_warnings(constant, 2),
            std::vector<std::string>{
                "the model is not identified with 2 occasions: it has more parameters than the "
                "data have means and covariances; 3 or more occasions are needed"});
  EXPECT_TRUE(occasions_warnings(constant, 3).empty());
  Model none;
  none.y_change = Change::None;
  EXPECT_TRUE(occasions_warnings(none, 2).empty());
  // A slope that enough moments still can't separate from its variable's other parts.
  Model few(ModelKind::Bivariate);
  few.y_change = Change::Constant;
  few.x_change = Change::None;
  few.coupling = Coupling::None;
  EXPECT_EQ(occasions_warnings(few, 2)[0],
            "the model is not identified with 2 occasions; 3 or more occasions are needed");
  // Dual change in both variables is hard to estimate at 3 occasions, whatever the coupling.
  Model one_way(ModelKind::Bivariate);
  one_way.coupling = Coupling::YToX;
  EXPECT_EQ(occasions_warnings(one_way, 3),
            std::vector<std::string>{"the bivariate model is identified with 3 occasions but hard "
                                     "to estimate; 4 or more occasions are recommended"});
  // A change coupling needs a change before the one it predicts; it is identified where the
  // couplings of levels are.
  Model changes(ModelKind::Bivariate);
  changes.change_coupling = Coupling::Both;
  EXPECT_NE(model_count_problem(changes, 2).find("3 or more occasions"), std::string::npos);
  EXPECT_EQ(model_count_problem(changes, 3), "");
  // Two occasions far apart in time have levels between them, and changes after changes.
  changes.times = {0, 4};
  EXPECT_EQ(model_count_problem(changes, 2), "");
  changes.times.clear();
  EXPECT_NE(occasions_warnings(changes, 3)[0].find("not identified with 3 occasions; 4 or more"),
            std::string::npos);
  EXPECT_TRUE(occasions_warnings(changes, 4).empty());
  // Each variable's change must be its own as well: a variable of no change has a first
  // difference score that nothing predicts, which SEM engines would let covary.
  EXPECT_EQ(model_problem(changes), "");
  changes.coupling = Coupling::None;
  changes.x_change = Change::None;
  EXPECT_EQ(model_problem(changes),
            "a change-to-change coupling needs both variables to change: x has no change of its "
            "own (give it a change other than none, or couple the other's level to it)");
  changes.coupling = Coupling::YToX;
  EXPECT_EQ(model_problem(changes), "");
  Model never(ModelKind::Bivariate);
  never.x_change = Change::None;
  never.coupling = Coupling::XToY;
  EXPECT_EQ(occasions_warnings(never, 50)[0],
            "the model is not identified with any number of occasions: the level of x never "
            "changes, so its coupling to the change of y can't be told apart from the slope of y");
}

// The page's options, a line each: a value may hold '='; an empty line is none; a
// line without '=' is an option without a value, refused as the console refuses it.
TEST(Model, OptionsAsLinesAreTheOptionsGiven) {
  Model m;
  EXPECT_EQ(set_model_option_lines(&m, "y-name=anx\n\nstart=1=0.5\nstart=2=0.3\nmissing=-9"), "");
  EXPECT_EQ(m.y_name, "anx");
  EXPECT_EQ(m.missing, "-9");
  Model other;
  EXPECT_EQ(set_model_option_lines(&other, "y-name"), set_model_options(&other, {{"y-name", ""}}));
}

}  // namespace
}  // namespace ldsgen::testing
