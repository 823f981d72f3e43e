// The statements of an Mplus script, read for its path diagram: which variables each joins and
// whether its parameter is fixed, free or labelled.
#ifndef LDSGEN_MPLUS_STATEMENTS_H_
#define LDSGEN_MPLUS_STATEMENTS_H_

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ldsgen {

/// The stems of a script's two variables' names, in lower case: y and x unless it says otherwise;
/// the second is empty for one variable.
using Stems = std::array<std::string, 2>;

/// Reads a script line by line and keeps only what the diagram shows, so that a script of
/// millions of lines costs no more memory than one of ten.
class StatementReader {
 public:
  /// One line of the script, without its line end (a trailing CR is ignored).
  void line(std::string_view text);
  /// Text as it comes, in blocks that may end inside a line; end() takes a last line that has
  /// no line end. A line longer than a mebibyte is read only that far.
  void text(std::string_view block);
  void end();
  /// Whether any statement of a MODEL section was understood.
  bool any() const { return !paths_.empty() || last_ > 0; }

  /// Statements of the MODEL section that the diagram does not know, as written.
  const std::vector<std::string>& unknown() const { return unknown_; }
  /// The columns the initial levels and slopes are regressed on (y0 sy ON age sex), in the order
  /// the script first names them.
  const std::vector<std::string>& covariates() const { return covariates_; }
  /// The groups the GROUPING statement names, as code and name, and its column; none without.
  const std::vector<std::pair<std::string, std::string>>& groups() const { return groups_; }
  const std::string& group_column() const { return group_column_; }
  /// How many indicators each level has: y1a y1b y1c are 3; 1 where observed variables have no
  /// letter.
  int indicators() const { return indicators_; }

  /// What a model statement says, reduced to what a diagram draws.
  struct Node {
    char role;  // 'o' observed, 'l' level, 'd' difference, 'i' initial level, 's' slope,
                // 'c' covariate
    char var;   // 'y' for the first variable, 'x' for the second
    std::int64_t occasion;      // 0 for the initial level, the slope and a covariate
    std::size_t covariate = 0;  // a covariate's place in covariates(), from 0
    /// An observed variable's level (ly5 BY y4: 5), which it is drawn under: occasions unequally
    /// spaced in time have levels between them; 0 where it is its own occasion's.
    std::int64_t level = 0;
    /// An observed variable's indicator of its level (y1b: 1), where a level has several.
    int indicator = 0;
    /// The occasion of the column it is drawn in.
    std::int64_t column() const { return level != 0 ? level : occasion; }
  };
  struct Param {
    bool fixed = false;
    std::string value;  // a fixed value as written
    std::string label;  // an equality label, without its parentheses
  };
  struct Path {
    enum Kind { kLoading, kRegression, kCovariance, kVariance, kMean } kind;
    Node from, to;  // from = to for variances and means
    Param param;
    bool by_default = false;  // not in the script: a covariance Mplus frees unless told not to
  };

 protected:
  Stems stems_ = {"y", "x"};
  std::vector<Path> paths_;
  std::int64_t last_ = 0;  // the highest occasion named so far

 private:
  void statement(std::string_view text);
  void keep(const Path& path);
  void read_lists(std::string_view text);

  bool in_model_ = false;
  bool in_quote_ = false;  // inside a quoted name that goes on over lines
  bool in_variable_ = false;
  enum class List { kNone, kKeyword, kNames } list_ = List::kNone;  // NAMES ARE ...;
  Stems listed_;
  std::string pending_;
  std::string partial_;  // a line that began in an earlier block
  std::vector<std::string> unknown_;
  std::vector<std::string> covariates_;
  std::vector<std::pair<std::string, std::string>> groups_;
  std::string group_column_;
  void read_grouping(std::string_view text);
  void label_from_group(const Path& labelled);
  int indicators_ = 1;
  int groups_seen_ = 0;       // MODEL sections of groups read
  bool first_group_ = false;  // in the first group's MODEL section
  /// The level each observed variable loads on, where it is not its own occasion's (y4 on ly5),
  /// by its variable ('y', 'x') and occasion: a few, for occasions unequally spaced in time.
  std::map<std::pair<char, std::int64_t>, std::int64_t> levels_;
  std::vector<std::string_view> tokens_;  // kept to reuse their room, statement by statement
  std::vector<Node> nodes_;
  std::vector<Path> parsed_;
};

}  // namespace ldsgen

#endif  // LDSGEN_MPLUS_STATEMENTS_H_
