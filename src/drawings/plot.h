// A plot's parts that the figures share: axes with round ticks, a frame that maps values to the
// page with its ticks and names outside it, and lines through points.
#ifndef LDSGEN_PLOT_H_
#define LDSGEN_PLOT_H_

#include <string>
#include <vector>

#include "svg.h"

namespace ldsgen {

constexpr double kPlotWidth = 480, kPlotHeight = 280, kLeft = 80;

/// An axis from lo to hi with ticks at round steps.
struct Axis {
  double lo, hi, step;
};

/// An axis about lo and hi: from a round number at or below lo (lo itself where `whole`, the
/// steps then whole numbers) to one at or above hi.
Axis axis(double lo, double hi, bool whole = false);

/// The ticks of an axis: its start, then every multiple of its step.
std::vector<double> ticks(const Axis& a);

/// A plot's frame at (left, top): maps values to the page and draws the ticks and the axes'
/// names outside the frame, so that nothing drawn inside crosses them.
class Plot {
 public:
  Plot(Svg* svg, Point origin, Axis x, Axis y) : svg_(svg), o_(origin), x_(x), y_(y) {}
  Point at(double vx, double vy) const;
  void frame(const std::string& title, const std::string& x_name, const std::string& y_name);

 private:
  Svg* svg_;
  Point o_;
  Axis x_, y_;
};

/// At most this many points of a long line are drawn.
constexpr std::size_t kMostPoints = 400;

/// The line through the first n points, at most kMostPoints of them, the last always included.
std::string polyline(const Plot& plot, const std::vector<double>& xs, const std::vector<double>& ys,
                     std::size_t n);

}  // namespace ldsgen

#endif  // LDSGEN_PLOT_H_
