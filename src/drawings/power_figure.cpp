/*
 * Draws the power figure as one SVG string. A first pass over every curve's analytic cases and
 * Monte Carlo points finds the horizontal range, and a Plot maps cases and power onto the page.
 * Each curve then adds its analytic line, its Monte Carlo circles with interval bars, and a marker
 * where it reaches the target. Legend lines are gathered as "colour|words" strings while the
 * curves are drawn. They are laid out below the plot at the end, which also fixes the document's
 * width and height.
 */
#include "power_figure.h"

#include <algorithm>
#include <cmath>

#include "numbers.h"
#include "plot.h"
#include "svg.h"

namespace ldsgen {

std::string power_svg(const std::string& title, const std::vector<PowerCurve>& curves,
                      double target) {
  // Colours repeat after five curves, chosen by k % 5.
  static const char* const kLines[] = {"#1f4e79", "#8a4000", "#2e7d32", "#6a1b9a", "#555555"};
  // Both the analytic cases and the Monte Carlo points widen the range, so every curve and circle
  // lies within the x axis.
  double least = INFINITY, most = -INFINITY;
  for (const PowerCurve& c : curves)
    for (const std::vector<double>* at : {&c.cases, &c.points})
      for (double n : *at) {
        least = std::min(least, n);
        most = std::max(most, n);
      }
  Svg svg;
  // Power always runs from 0 to 1, ticked every 0.2. axis(least, most) is called again below with
  // the same arguments, so the target line and the reached check use the same lo and hi as the
  // frame.
  Plot plot(&svg, {kLeft, 50}, axis(least, most), {0, 1, 0.2});
  plot.frame(title, "Number of cases", "Power");
  // The target across, dashed, named at its right end.
  const Point left = plot.at(axis(least, most).lo, target),
              right = plot.at(axis(least, most).hi, target);
  // The dashed target runs across the x axis's whole range.
  svg.add("<path class=\"target\" d=\"" + line_d(left, right) +
          "\" stroke=\"#888888\" stroke-dasharray=\"6 4\"/>");
  // Right-aligned so the label ends 4 px before the line's end, 6 px above it.
  svg.label({right.x - 4, right.y - 6}, "target " + significant(target), "target", "end");
  std::vector<std::string> legend;
  for (std::size_t k = 0; k < curves.size(); ++k) {
    const PowerCurve& c = curves[k];
    const std::string colour = kLines[k % 5];
    // polyline() thins a long curve to at most kMostPoints points.
    if (!c.cases.empty())
      svg.add("<path class=\"curve\" d=\"" + polyline(plot, c.cases, c.power, c.cases.size()) +
              "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\"/>");
    for (std::size_t p = 0; p < c.points.size(); ++p) {
      // A point with a NaN estimate is skipped entirely, interval and circle both.
      if (std::isnan(c.estimate[p])) continue;
      const Point at = plot.at(c.points[p], c.estimate[p]);
      // The interval is added before the circle, so the white-filled circle is painted over the
      // bar's middle.
      svg.add("<path class=\"interval\" d=\"" +
              line_d(plot.at(c.points[p], c.lower[p]), plot.at(c.points[p], c.upper[p])) +
              "\" stroke=\"" + colour + "\"/>");
      svg.add("<circle class=\"monte-carlo\" cx=\"" + number(at.x) + "\" cy=\"" + number(at.y) +
              "\" r=\"3.5\" fill=\"white\" stroke=\"" + colour + "\" stroke-width=\"1.5\"/>");
    }
    // The fewest cases that reach the target, where the plot shows them.
    if (c.reached >= axis(least, most).lo && c.reached <= axis(least, most).hi) {
      // A dotted line rises from power 0 at the reached number of cases up to the target, with a
      // filled dot at its top.
      const Point foot = plot.at(c.reached, 0), top = plot.at(c.reached, target);
      svg.add("<path class=\"reached\" d=\"" + line_d(foot, top) + "\" stroke=\"" + colour +
              "\" stroke-dasharray=\"2 3\"/>");
      svg.add("<circle class=\"reached\" cx=\"" + number(top.x) + "\" cy=\"" + number(top.y) +
              "\" r=\"3\" fill=\"" + colour + "\"/>");
    }
    // A reached of 0 means none, so only a positive value gives the "reached at" phrase.
    legend.push_back(colour + std::string("|") + c.name + ": " + c.words +
                     (c.reached > 0 ? ", target reached at " + significant(c.reached) + " cases"
                                    : ", target not reached"));
  }
  bool monte_carlo = false;
  for (const PowerCurve& c : curves) monte_carlo = monte_carlo || !c.points.empty();
  // This note starts with the bar alone, so its colour is empty and no key stroke is drawn for it.
  if (monte_carlo)
    legend.push_back(std::string("|") +
                     "Lines: analytic power; circles: Monte Carlo, with their 95% intervals");
  // The legend starts 50 px below the plot. The width starts at the plot's right edge plus a 40 px
  // margin.
  double y = 50 + kPlotHeight + 50, width = kLeft + kPlotWidth + 40;
  for (const std::string& line : legend) {
    // Split at the first bar. The colours come from kLines and hold none, so any later bar stays
    // in the words.
    const std::size_t bar = line.find('|');
    const std::string colour = line.substr(0, bar), words = line.substr(bar + 1);
    // Each line sits 18 px below the previous one; its key stroke is 4 px above the baseline.
    y += 18;
    if (!colour.empty())
      svg.add("<path class=\"key\" d=\"" + line_d({20, y - 4}, {40, y - 4}) + "\" stroke=\"" +
              colour + "\" stroke-width=\"2\"/>");
    svg.add("<text class=\"legend\" x=\"48\" y=\"" + number(y) + "\">" + escape(words) + "</text>");
    // The width grows to fit the longest legend line, with 20 px to spare.
    width = std::max(width, 48 + text_width(words) + 20);
  }
  // The height is the last legend baseline plus 20 px.
  return svg_document(width, y + 20, title,
                      "The power of each test over the number of cases, the target across.",
                      svg.body());
}

}  // namespace ldsgen
