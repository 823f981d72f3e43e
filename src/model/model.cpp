/*
 * Holds the model's settings and the rules for naming its variables and checking its input. The
 * change and coupling queries say which paths a variable's change has. level_count, level_of and
 * occasion_at map occasions onto a grid of levels set by --times; levels no occasion measures are
 * phantoms. The word tables turn enum values into command-line words and back by index. The
 * *_problem functions return an empty string for acceptable input and otherwise the first message
 * found. observed_name and observed_match build and recognise measured variables' names from the
 * stems.
 */
#include "model.h"

#include <algorithm>

#include "characters.h"

namespace ldsgen {

// For stem y this gives level ly, difference dy, slope sy and initial level y0.
VariableNames::VariableNames(std::string_view s)
    : stem(s), level("l" + stem), difference("d" + stem), slope("s" + stem), initial(stem + "0") {}

// Dual has both a slope and a proportional change, Constant only the slope, and Proportional only
// the proportional change.
bool Model::slope(bool x) const {
  return change(x) == Change::Dual || change(x) == Change::Constant;
}

bool Model::proportional(bool x) const {
  return change(x) == Change::Dual || change(x) == Change::Proportional;
}

// With x true, asks whether y drives x (YToX); with x false, whether x drives y. Both counts
// either way, and a univariate model is never coupled, whatever coupling holds.
bool Model::coupled_into(bool x) const {
  if (kind == ModelKind::Univariate) return false;
  return coupling == Coupling::Both || coupling == (x ? Coupling::YToX : Coupling::XToY);
}

bool Model::change_coupled_into(bool x) const {
  if (kind == ModelKind::Univariate) return false;
  return change_coupling == Coupling::Both ||
         change_coupling == (x ? Coupling::YToX : Coupling::XToY);
}

// With times 0 1 3 there are 4 levels, one past the last time. Without times, each occasion is a
// level.
std::int64_t level_count(const Model& m, std::int64_t occasions) {
  return m.times.empty() ? occasions : m.times.back() + 1;
}

// Occasions count from 1 and times from 0, so with times 0 1 3, occasion 3 is level 4.
std::int64_t level_of(const Model& m, std::int64_t occasion) {
  return m.times.empty() ? occasion : m.times[static_cast<std::size_t>(occasion - 1)] + 1;
}

// Gives 0 for a level no occasion measures: with times 0 1 3, level 4 gives occasion 3 and level 3
// gives 0. The binary search needs times ascending.
std::int64_t occasion_at(const Model& m, std::int64_t level) {
  if (m.times.empty()) return level;
  const auto at = std::lower_bound(m.times.begin(), m.times.end(), level - 1);
  return at != m.times.end() && *at == level - 1 ? at - m.times.begin() + 1 : 0;
}

// With times 0 1 3 and stem ly this gives ly3. It gives none where every level is measured.
std::string phantom_names(const Model& m, std::string_view level_stem, std::int64_t occasions) {
  std::string names;
  for (std::int64_t k = 1; k <= level_count(m, occasions); ++k)
    if (occasion_at(m, k) == 0)
      names += (names.empty() ? "" : " ") + std::string(level_stem) + std::to_string(k);
  return names.empty() ? "none" : names;
}

// For n levels: x of a univariate model gets {false, 1, 0}. A variable without differences gets
// {true, n, n}, one with differences but no slope {false, 1, n-1}, and one with a slope {false, 1,
// 0}.
FinalLatents final_latents(const Model& m, bool x, std::int64_t n) {
  if (x && m.kind == ModelKind::Univariate) return {false, 1, 0};
  if (!m.differences(x)) return {true, n, n};
  if (!m.slope(x)) return {false, 1, n - 1};
  return {false, 1, 0};
}

bool has_final_pairs(const Model& m, std::int64_t n) {
  const FinalLatents y = final_latents(m, false, n), x = final_latents(m, true, n);
  // True where either range holds two or more, or both hold one or more. With n = 3, y without a
  // slope (1 to 2) suffices alone, while two variables with slopes (1 to 0 each) give false.
  return y.first < y.last || x.first < x.last || (y.first <= y.last && x.first <= x.last);
}

namespace {

// In the order of the enums.
const char* const kChangeWords[] = {"dual", "proportional", "constant", "none"};
const char* const kCouplingWords[] = {"both", "y-to-x", "x-to-y", "none"};
const char* const kResidualsWords[] = {"equal", "free"};

}  // namespace

// The enumerator's value is the table index and the loop bound the table's length. An unknown
// word, or a word in other case, gives nullopt.
std::optional<Change> change_argument(std::string_view word) {
  for (int k = 0; k < 4; ++k)
    if (word == kChangeWords[k]) return static_cast<Change>(k);
  return std::nullopt;
}

std::optional<Coupling> coupling_argument(std::string_view word) {
  for (int k = 0; k < 4; ++k)
    if (word == kCouplingWords[k]) return static_cast<Coupling>(k);
  return std::nullopt;
}

std::optional<Residuals> residuals_argument(std::string_view word) {
  for (int k = 0; k < 2; ++k)
    if (word == kResidualsWords[k]) return static_cast<Residuals>(k);
  return std::nullopt;
}

const char* change_word(Change change) {
  return kChangeWords[static_cast<int>(change)];
}

const char* coupling_word(Coupling coupling) {
  return kCouplingWords[static_cast<int>(coupling)];
}

const char* residuals_word(Residuals residuals) {
  return kResidualsWords[static_cast<int>(residuals)];
}

namespace {
const char* const kInvarianceWords[] = {"strong", "weak"};
}  // namespace

std::optional<Invariance> invariance_argument(std::string_view word) {
  for (int k = 0; k < 2; ++k)
    if (word == kInvarianceWords[k]) return static_cast<Invariance>(k);
  return std::nullopt;
}

const char* invariance_word(Invariance invariance) {
  return kInvarianceWords[static_cast<int>(invariance)];
}

namespace {

std::string digits(std::int64_t n) {
  return std::to_string(n);
}

}  // namespace

bool is_decimal(std::string_view s) {
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  bool digit = false, point = false;
  for (char c : s) {
    if (is_digit(c)) {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit && s.size() <= 20;
}

// A stem ends in a letter or "_", so that a name made of it and an occasion reads back one way.
namespace {

// What every name Mplus takes is made of: a letter, then letters, digits and _. `shown` names
// it in the message.
std::string characters_problem(std::string_view name, const std::string& shown) {
  // name must be non-empty for front(); both callers reject empty names before calling.
  if (!is_letter(name.front())) return shown + " does not start with a letter";
  for (char c : name)
    if (!is_letter(c) && !is_digit(c) && c != '_')
      return shown + " holds a character other than letters, digits and _";
  return "";
}

}  // namespace

std::string stem_problem(std::string_view stem) {
  const std::string shown = "the name '" + std::string(stem) + "'";
  if (stem.empty()) return "a variable's name is empty";
  if (std::string problem = characters_problem(stem, shown); !problem.empty()) return problem;
  // A trailing digit would let stem y1 at occasion 2 read as y12, stem y at occasion 12.
  if (is_digit(stem.back()))
    return shown + " ends in a digit, which would run into the occasions (" + std::string(stem) +
           "1 ...)";
  if (stem.size() + 2 > kLongestName)  // l, the stem, 1
    return shown + " is too long: its level at occasion 1 would be l" + std::string(stem) +
           "1, longer than the 8 characters Mplus allows";
  return "";
}

// Names ending in an occasion clash when their stems' prefixes do; the slopes (sy) clash only
// where the stems are the same, which the first of those already is.
std::string stems_clash(std::string_view y, std::string_view x) {
  // Compares y's stem, level and difference names with x's, ignoring case. For example, y = ly and
  // x = y clash, since x's level ly is y's stem.
  const VariableNames a(y), b(x);
  for (const std::string* p : {&a.stem, &a.level, &a.difference})
    for (const std::string* q : {&b.stem, &b.level, &b.difference})
      if (lower_case(*p) == lower_case(*q))
        return "the names '" + std::string(y) + "' and '" + std::string(x) +
               "' would both declare " + *p + "1";
  return "";
}

std::string stem_length_problem(const Model& model, std::int64_t occasions) {
  if (!model.named) return "";
  for (const std::string* stem : {&model.y_name, &model.x_name}) {
    if (stem == &model.x_name && model.kind == ModelKind::Univariate) break;
    // The longest name is the level at the last occasion; with 12 levels, stem abcde makes
    // labcde12. model_count_problem passes level_count, so phantom levels count too.
    const std::string longest = "l" + *stem + digits(occasions);
    if (longest.size() > kLongestName)
      return "with " + digits(occasions) + " occasions the name '" + *stem + "' makes " + longest +
             ", longer than the 8 characters Mplus allows";
  }
  return "";
}

std::string column_name_problem(std::string_view name) {
  const std::string shown = "the column name '" + std::string(name) + "'";
  if (name.empty()) return "a column's name is empty";
  if (std::string problem = characters_problem(name, shown); !problem.empty()) return problem;
  if (name.size() > kLongestName) return shown + " is longer than the 8 characters Mplus allows";
  return "";
}

std::string indicator_letter(const Model& model, int indicator) {
  // Indicators count from 0, so indicator 1 gets b. With one indicator there is no letter.
  return model.indicators > 1 ? std::string(1, static_cast<char>('a' + indicator)) : "";
}

// Counts reach 2^31: the observed variables are worked out one at a time, never listed.
std::int64_t observed_count(const Model& model, std::int64_t occasions) {
  return (model.kind == ModelKind::Bivariate ? 2 * occasions : occasions) * model.indicators;
}

// Each variable's in order of occasion, an occasion's indicators together: y1a y1b y2a y2b.
std::string observed_name(const Model& model, std::int64_t place, std::int64_t occasions) {
  // With 2 indicators and 3 occasions, each is 6. Place 7 is then x's at = 1: occasion 1,
  // indicator b, giving x1b.
  const std::int64_t k = model.indicators, each = occasions * k;
  const std::string& stem = place < each ? model.y_name : model.x_name;
  const std::int64_t at = place < each ? place : place - each;
  return stem + digits(at / k + 1) + indicator_letter(model, static_cast<int>(at % k));
}

// Returns the model's own spelling of the matched name, or empty where name is no measured
// variable.
std::string observed_match(const Model& model, std::string_view name, std::int64_t occasions) {
  // An indicator's letter after the occasion, where there are several.
  std::string letter;
  if (model.indicators > 1) {
    if (name.empty()) return "";
    const char c = lower(name.back());
    // With several indicators, the last character, in either case, must be one of the first
    // `indicators` letters. It is removed before the occasion is read.
    if (c < 'a' || c >= 'a' + model.indicators) return "";
    letter = std::string(1, c);
    name.remove_suffix(1);
  }
  std::size_t stem = name.size();
  while (stem > 0 && is_digit(name[stem - 1])) --stem;
  const std::string_view number = name.substr(stem);
  // A leading zero is refused, which also refuses occasion 0. At most 10 digits keep the sum
  // within int64.
  if (number.empty() || number.size() > 10 || number.front() == '0') return "";
  std::int64_t occasion = 0;
  for (char c : number) occasion = occasion * 10 + (c - '0');
  if (occasion > occasions) return "";
  for (const std::string* s : {&model.y_name, &model.x_name}) {
    if (s == &model.x_name && model.kind == ModelKind::Univariate) break;
    if (same_name(name.substr(0, stem), *s)) return *s + digits(occasion) + letter;
  }
  return "";
}

namespace {

// Whether a column's name is one the model gives a latent variable: ly3, dx1, y0, sy.
bool latent_name(const Model& model, std::string_view column, std::int64_t occasions) {
  // Names are lower-cased first, so a column Ly3 clashes with ly3.
  const std::string name = lower_case(column);
  for (const std::string* stem : {&model.y_name, &model.x_name}) {
    if (stem == &model.x_name && model.kind == ModelKind::Univariate) break;
    const VariableNames v(lower_case(*stem));
    if (name == v.initial || name == v.slope) return true;
    for (const std::string* prefix : {&v.level, &v.difference}) {
      if (name.size() <= prefix->size() || name.compare(0, prefix->size(), *prefix) != 0) continue;
      const std::string_view number = std::string_view(name).substr(prefix->size());
      // Columns have at most 8 characters, so the number is small.
      if (number.front() == '0' || !std::all_of(number.begin(), number.end(), is_digit)) continue;
      std::int64_t occasion = 0;
      for (char c : number) occasion = occasion * 10 + (c - '0');
      if (occasion <= occasions) return true;
    }
  }
  return false;
}

}  // namespace

std::string columns_problem(const Model& model, std::int64_t occasions) {
  if (model.columns.empty()) return "";
  // Each column is at most one observed variable: the first one lacking comes soon.
  for (std::int64_t place = 0; place < observed_count(model, occasions); ++place) {
    const std::string name = observed_name(model, place, occasions);
    const bool listed = std::any_of(model.columns.begin(), model.columns.end(),
                                    [&](const std::string& c) { return same_name(c, name); });
    if (!listed)
      return "the data file's columns lack " + name + ", one of the model's " + digits(occasions) +
             " occasions: list every column of the file in order";
  }
  for (const std::string& column : model.columns)
    if (latent_name(model, column, level_count(model, occasions)))
      return "the column '" + column +
             "' has the name of one of the model's latent variables: rename it";
  return "";
}

std::string model_count_problem(const Model& model, std::int64_t occasions) {
  // Stops at the first failure: the times count, name lengths, enough levels for change-to-change
  // coupling, then the columns.
  if (!model.times.empty() && static_cast<std::int64_t>(model.times.size()) != occasions)
    return "--times gives " + std::to_string(model.times.size()) + " times, one an occasion, and " +
           digits(occasions) + " occasions were asked for";
  if (std::string problem = stem_length_problem(model, level_count(model, occasions));
      !problem.empty())
    return problem;
  // With two levels there is one difference score each: no change comes after another.
  if (level_count(model, occasions) < 3 &&
      (model.change_coupled_into(false) || model.change_coupled_into(true)))
    return "a change-to-change coupling needs 3 or more occasions: with 2, no change follows "
           "another";
  return columns_problem(model, occasions);
}

std::string add_start(Model* model, std::string_view text) {
  const std::size_t equals = text.find('=');
  const std::string shown = "the starting value '" + std::string(text) + "'";
  if (equals == std::string_view::npos) return shown + " is not LABEL=VALUE";
  const std::string_view label = text.substr(0, equals), value = text.substr(equals + 1);
  // A numeric label of at most two digits sets a start by number. For example, 12=0.5 sets
  // starts[12], while 123=1 is refused.
  const bool number = !label.empty() && std::all_of(label.begin(), label.end(), is_digit);
  // A factor label must still pass the name check and the 40-character limit below. Labels such as
  // var-x, shorter than 6 characters, go to named_starts instead.
  const bool factor =
      label.size() >= 6 && (label.rfind("mean-", 0) == 0 || label.rfind("var-", 0) == 0);
  // A name is an R name (beta_y) or a key (coupling-y-to-x): letters, digits, _ and -.
  const bool name = !label.empty() && is_letter(label.front()) &&
                    std::all_of(label.begin(), label.end(), [](char c) {
                      return is_letter(c) || is_digit(c) || c == '_' || c == '-';
                    });
  if ((number && label.size() > 2) || (!number && (!name || label.size() > 40)))
    return shown + " names no label: a label is a number such as 1, or its name such as beta_y";
  // Splitting at the first '=' puts any second '=' in the value, where is_decimal() refuses it.
  if (!is_decimal(value)) return shown + " is not a decimal number such as -0.2";
  if (value.size() > kLongestStart)
    return shown + " is longer than " + std::to_string(kLongestStart) + " characters";
  if (number) {
    int n = 0;
    for (char c : label) n = n * 10 + (c - '0');
    // A later start for the same number or factor label replaces the earlier one. Named starts are
    // appended, so repeats are all kept in order.
    model->starts[n] = std::string(value);
  } else if (factor) {
    model->factor_starts[std::string(label)] = std::string(value);
  } else {
    model->named_starts.emplace_back(label, value);
  }
  return "";
}

}  // namespace ldsgen
