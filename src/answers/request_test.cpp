/*
 * Checks judge through first(). Each case gives answers in Request's order (script, model, data,
 * occasions, variant) and expects the first refusal to begin with a given text, or expects none. A
 * second test checks that a fully taken bivariate request keeps its answers and collects one
 * warning for the data name and one for the count.
 */
#include "request.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace ldsgen::testing {
namespace {

// The first refusal is that of the first question's answer, whatever else is wrong; the model's
// options are judged once the model is known, the count for them once it is too.
TEST(Request, TheFirstRefusalInTheQuestionsOrder) {
  const Model named = with_options({{"y-name", "anxiet"}});
  const Model clash = with_options({{"y-name", "a"}, {"x-name", "a"}});
  // "a b" is refused as a field, where an unquoted blank splits the answer, but taken as an
  // argument, where it becomes one quoted data name. With 10 occasions the "anxiet" name is
  // refused, while with 9 it is taken. With no model given, neither the variant's options nor the
  // count's fit to them is judged.
  const struct {
    Request request;
    Given given;
    const char* first;  // the start of the first refusal; "" none
  } cases[] = {
      {{"s.inp", "uni", "d.dat", "4", {}}, Given::kArguments, ""},
      {{"", "x", "", "z", {}}, Given::kArguments, "the script file name is empty"},
      {{"s.inp", "x", "", "z", {}}, Given::kArguments, "wrong model 'x'"},
      {{"s.inp", "bi", "a b", "z", {}}, Given::kFields, "the data file name"},
      {{"s.inp", "bi", "a b", "2", {}}, Given::kArguments, ""},
      {{"s.inp", "bi", "d", "1", {}},
       Given::kArguments,
       "a change model needs at least 2 occasions"},
      {{"s.inp", "bi", "d", "4", clash}, Given::kArguments, "the names 'a' and 'a'"},
      {{"s.inp", "uni", "d", "10", named}, Given::kArguments, "with 10 occasions the name"},
      {{"s.inp", "uni", "d", "9", named}, Given::kArguments, ""},
      {{std::nullopt, std::nullopt, std::nullopt, "10", named}, Given::kArguments, ""},
      {{std::nullopt, "bi", std::nullopt, std::nullopt, clash},
       Given::kFields,
       "the names 'a' and 'a'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const std::string first = judge(c.request, c.given).first();
    if (*c.first) {
      // rfind(prefix, 0) can only match at position 0, so this passes exactly when the refusal
      // starts with the expected text.
      EXPECT_EQ(first.rfind(c.first, 0), 0u) << c.first << ": " << first;
    } else {
      EXPECT_EQ(first, "");
    }
  }
}

TEST(Request, TakenAnswersAndTheirWarnings) {
  // "1" picks the bivariate model by its code. "a!b.dat" is taken as a name but warned about. A
  // count of 3 passes yet draws a single count warning.
  const Verdict v =
      judge({"s.inp", "1", "a!b.dat", "3", Model(ModelKind::Bivariate)}, Given::kFields);
  EXPECT_EQ(v.first(), "");
  EXPECT_EQ(v.script.name, "s.inp");
  EXPECT_EQ(v.chosen.kind, ModelKind::Bivariate);
  EXPECT_EQ(v.occasions.value, 3);
  ASSERT_EQ(v.data_warnings.size(), 1u);
  EXPECT_NE(v.data_warnings[0].find("'!'"), std::string::npos);
  ASSERT_EQ(v.count_warnings.size(), 1u);
  EXPECT_NE(v.count_warnings[0].find("hard to estimate"), std::string::npos);
}

}  // namespace
}  // namespace ldsgen::testing
