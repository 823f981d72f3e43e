// The values of a population read from a table a fit wrote (--parameters or --estimates): the
// next study planned from this one.
#ifndef LDSGEN_POPULATION_TABLE_H_
#define LDSGEN_POPULATION_TABLE_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ldsgen {

/// Each row's name (the `parameter` or `label` column) and estimate, in the order of the rows,
/// rows without a name or estimate left out. Why the table can't be read goes to `problem`.
std::vector<std::pair<std::string, double>> read_population_table(std::string_view text,
                                                                  std::string* problem);

/// "NAME=VALUE,NAME=VALUE" as typed. Why it can't be read goes to `problem`.
std::vector<std::pair<std::string, std::string>> read_pairs(std::string_view text,
                                                            std::string* problem);

/// "KEY=VALUE,KEY=VALUE" as typed, each value a number. Why it can't be read goes to `problem`.
std::vector<std::pair<std::string, double>> read_settings(std::string_view text,
                                                          std::string* problem);

}  // namespace ldsgen

#endif  // LDSGEN_POPULATION_TABLE_H_
