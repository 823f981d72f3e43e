#include "json.h"

#include <gtest/gtest.h>

namespace ldsgen::testing {
namespace {

// The page parses what the core writes: quotes, backslashes and control characters escaped,
// lists of strings and of objects, whole numbers.
TEST(Json, EscapesWhatJsonMust) {
  const struct {
    std::string value, written;
  } cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\data", "\"C:\\\\data\""},
      {"tab\there\nnewline", "\"tab\\u0009here\\u000anewline\""},
      {"\xce\xb3 stays", "\"\xce\xb3 stays\""},
  };
  for (const auto& c : cases) {
    Json json;
    json.key("v").string(c.value);
    EXPECT_EQ(std::string(json.done()), "{\"v\":" + c.written + "}");
  }
  Json row;
  row.key("name").string("beta_y");
  Json json;
  json.key("rows").list({row.done(), "{}"}).key("n").number(12).key("s").strings({"a", "b"});
  EXPECT_EQ(std::string(json.done()),
            "{\"rows\":[{\"name\":\"beta_y\"},{}],\"n\":12,\"s\":[\"a\",\"b\"]}");
}

}  // namespace
}  // namespace ldsgen::testing
