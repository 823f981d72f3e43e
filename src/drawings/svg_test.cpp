#include "svg.h"

#include <gtest/gtest.h>

namespace ldsgen::testing {
namespace {

// Coordinates keep one decimal, rounded half away from zero, with no "-0" and no ".0".
TEST(Svg, NumbersHaveAtMostOneDecimal) {
  const struct {
    double value;
    const char* written;
  } cases[] = {{0, "0"},        {12, "12"},   {12.5, "12.5"},  {12.04, "12"},       {12.05, "12.1"},
               {-3.25, "-3.3"}, {-0.04, "0"}, {-0.05, "-0.1"}, {1e9, "1000000000"}, {99.96, "100"}};
  for (const auto& c : cases) EXPECT_EQ(number(c.value), c.written) << c.value;
}

// A label's text is escaped, a multibyte character is one character wide, and the extent takes
// in the label's far end whatever its anchor.
TEST(Svg, LabelsAreEscapedAndExtendTheDrawing) {
  EXPECT_EQ(escape("a<b & \"c\">"), "a&lt;b &amp; &quot;c&quot;&gt;");
  EXPECT_EQ(text_width("γyx"), text_width("abc"));
  for (const char* anchor : {"start", "middle", "end"}) {
    Svg svg;
    svg.label({100, 50}, "<x>", "free", anchor);
    EXPECT_NE(svg.body().find(">&lt;x&gt;</text>"), std::string::npos);
    const double expected = anchor[0] == 's'   ? 100 + text_width("<x>")
                            : anchor[0] == 'm' ? 100 + text_width("<x>") / 2
                                               : 100;
    EXPECT_DOUBLE_EQ(svg.right(), expected) << anchor;
    EXPECT_DOUBLE_EQ(svg.bottom(), 53);
  }
}

// A path's every point, negative ones included, reaches the extent.
TEST(Svg, PathsExtendTheDrawingByEveryPoint) {
  Svg svg;
  svg.arrow(line_d({-5, 10.5}, {300.25, 40}), true, "covariance");
  EXPECT_DOUBLE_EQ(svg.right(), 300.3);
  EXPECT_DOUBLE_EQ(svg.bottom(), 40);
  EXPECT_NE(svg.body().find("marker-start=\"url(#tail)\""), std::string::npos);
  EXPECT_NE(svg.body().find("d=\"M -5 10.5 L 300.3 40\""), std::string::npos);
}

// ldsgen's own drawings are known by their beginning and their title: another SVG is the user's.
TEST(Svg, OnlyDrawingsOfLdsgensOwnAreKnown) {
  for (const char* title : {"Path diagram of the univariate model", "Expected change of y"})
    EXPECT_TRUE(is_ldsgen_svg(svg_document(10, 20, title, "d", "").substr(0, kSvgStart)));
  EXPECT_FALSE(is_ldsgen_svg(svg_document(10, 20, "A drawing of mine", "d", "")));
  EXPECT_TRUE(is_ldsgen_svg(""));
  EXPECT_FALSE(is_ldsgen_svg("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
  EXPECT_FALSE(is_ldsgen_svg("hello"));
}

}  // namespace
}  // namespace ldsgen::testing
