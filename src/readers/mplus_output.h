// Mplus's output of a script ldsgen wrote, read for the estimates its MODEL RESULTS section gives:
// the means, variances and covariances of the initial levels and slopes, the proportional
// changes and the couplings; and from them which model it is and how many occasions it has.
#ifndef LDSGEN_MPLUS_OUTPUT_H_
#define LDSGEN_MPLUS_OUTPUT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "estimates.h"
#include "model.h"

namespace ldsgen {

/// What an output says.
/// A covariate's effect on an initial level or slope (Y0 ON AGE), as the output names it.
struct CovariateEffect {
  std::string covariate;  // in lower case
  std::size_t factor;     // by Factor
  double value;
};

/// One group's values, where the output has groups.
struct GroupResults {
  std::string name;  // as Mplus prints it, in upper case
  Estimates values;
  std::vector<CovariateEffect> effects;
};

struct MplusResults {
  Model model;  // the kind, the stems, the change kinds and the couplings its results show
  Estimates values;
  /// Where covariates predict the initial levels and slopes: their effects, which --at takes.
  std::vector<CovariateEffect> effects;
  std::int64_t occasions = 0;
  std::vector<std::string> read;     // the keys of the values read
  std::vector<std::string> printed;  // those values as the output prints them
  std::vector<std::string> notes;    // what the reader of the dynamics should know
  std::string error;                 // why the output is refused; empty when it is read
  /// Each group's values where the output has groups, the first's also above; empty without.
  std::vector<GroupResults> groups;
};

/// Reads an output a block at a time, keeping only the rows the dynamics need (at most a few per
/// occasion), so that an output of any size costs little memory and time in proportion to it.
class OutputReader {
 public:
  /// Text as it comes, in blocks that may end inside a line.
  void text(std::string_view block);
  MplusResults end();
  /// How many values and names it holds: bounded by the model, whatever the output holds.
  std::size_t kept() const;

 private:
  void line(std::string_view text);
  void header(std::string_view name, std::string_view op);
  void row(std::string_view name, std::string_view estimate);
  void refuse(const std::string& why);
  int stem_of_factor(std::string_view name, bool* slope) const;
  int stem_of(std::string_view name, char prefix, std::int64_t* occasion) const;

  // An estimate as printed, with the line it was read on, so that one that can't be read is
  // refused by where it is.
  struct Printed {
    std::string text;
    std::int64_t line = 0;
    std::string row;  // how the row reads: "DY1 ON LY1"
  };
  void keep(const std::string& key, const Printed& value);
  const Printed* value(const std::string& key) const;

  enum class State { kBefore, kIn, kAfter } state_ = State::kBefore;
  std::int64_t line_ = 0;
  char block_ = 0;  // 'b' BY, 'o' ON, 'w' WITH, 'm' means, 'v' variances; 0 for one not needed
  bool conditional_block_ = false;  // the block is of intercepts or residual variances
  std::string of_;                  // the block's variable, for BY, ON and WITH, in lower case
  std::string shown_;               // and as printed
  std::string partial_;
  /// What the results of one group (or of a model without groups) give.
  struct Part {
    std::string group;               // its name; empty without groups
    std::vector<std::string> stems;  // the variables' stems, from their initial levels' loadings
    // A level's stem ("ly") and its last occasion, for a few stems.
    std::vector<std::pair<std::string, std::int64_t>> levels;
    std::vector<std::pair<std::string, Printed>> values;  // by key: mean-y0, cov-y0-sy, ...
    /// The proportional changes and couplings by occasion: [variable][0 its own level, 1 the
    /// other's, 2 the other's change at the occasion before][occasion - 1, of the level or of
    /// the change before].
    std::vector<Printed> changes[2][3];
    /// The covariates' effects, by factor (0 y0, 1 sy, 2 x0, 3 sx): the covariate and its value.
    std::vector<std::pair<std::size_t, std::pair<std::string, Printed>>> effects;
    bool conditional = false;  // a factor's value was read from intercepts or residual variances
  };
  Part part_;
  std::vector<Part> parts_;  // the groups read before the one being read
  MplusResults results();    // of the part being read
  std::string classes_;      // a line that shows latent classes
  std::string error_;
};

/// Takes the covariates at the values given ("age=40,sex=1", separated by commas or blanks; any
/// not given at 0): each initial level's and slope's mean becomes its intercept plus the
/// effects times those values, and the note on the covariates says so. Why the list is refused;
/// empty when it is taken.
std::string take_covariates_at(MplusResults* results, std::string_view list);

/// The keys of the model's values the output does not give: only variances and covariances can
/// be lacking, as the model is read from the rows that give the others.
std::vector<std::string> lacking(const MplusResults& results);

/// The results of a whole output held in memory.
MplusResults read_mplus_output(std::string_view output);

}  // namespace ldsgen

#endif  // LDSGEN_MPLUS_OUTPUT_H_
