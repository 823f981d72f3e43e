# What every SEM test does first: takes ldsgen's path and a work folder from the command line,
# skips (status 77) without lavaan, and reads the shared helpers: data simulated from known
# parameters (simulate.R) and scripts read with lavaan (lavaan_model.R).
args <- commandArgs(trailingOnly = TRUE)
ldsgen <- normalizePath(args[1])
work <- if (length(args) > 1) args[2] else tempfile("ldsgen-sem-")
if (!requireNamespace("lavaan", quietly = TRUE)) {
  cat("skipped: the SEM check needs R's lavaan (Debian: r-base-core r-cran-lavaan)\n")
  quit(status = 77)
}
suppressPackageStartupMessages(library(lavaan))
source(file.path(here, "simulate.R"))
source(file.path(here, "lavaan_model.R"))
dir.create(work, showWarnings = FALSE, recursive = TRUE)
setwd(work)

# A check that fails says so and is counted; the test ends with status 1 if any did.
failures <- 0
fail <- function(...) {
  cat("FAILED:", ..., "\n")
  failures <<- failures + 1
}

# The lavaan row an R name stands for: its label, or for an initial level's or slope's mean,
# variance or covariance (mean_y0, var_sy, cov_y0_sx) the row that states it.
# With groups, a name that ends in a group's is that group's row.
lavaan_estimate <- function(estimates, name, groups = character()) {
  hit <- estimates[estimates$label == name, c("est", "se")]
  if (nrow(hit) > 0) return(unlist(hit[1, ]))
  p <- strsplit(name, "_")[[1]]
  if (length(groups) > 0) {
    estimates <- estimates[estimates$group == match(p[length(p)], groups), ]
    p <- p[-length(p)]
  }
  rows <- switch(p[1],
    mean = estimates$lhs == p[2] & estimates$op == "~1",
    var = estimates$lhs == p[2] & estimates$op == "~~" & estimates$rhs == p[2],
    cov = estimates$op == "~~" & ((estimates$lhs == p[2] & estimates$rhs == p[3]) |
                                  (estimates$lhs == p[3] & estimates$rhs == p[2])))
  unlist(estimates[rows, c("est", "se")][1, ])
}

# Each row (an R name, its estimate, its standard error) against lavaan's: the estimate within
# 1e-4 (relative above 1), the standard error within 1e-3 relative, a failure said for each that
# is not. The worst of each, apart.
held_to_lavaan <- function(rows, estimates, groups, what) {
  worst <- c(0, 0)
  for (row in rows) {
    ours <- as.numeric(row[2:3])
    theirs <- lavaan_estimate(estimates, row[1], groups)
    off <- c(abs(ours[1] - theirs[1]) / max(1, abs(theirs[1])), abs(ours[2] / theirs[2] - 1))
    worst <- pmax(worst, off)
    if (!all(is.finite(off)) || off[1] > 1e-4 || off[2] > 1e-3)
      fail(what, ":", row[1], ours, "against lavaan's", theirs)
  }
  worst
}
