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

# ldsgen's R script for a model (ldsgen's options: -m, -n, -d and the model's), run as a user
# runs it: lavaan's fit, what the script prints kept quiet.
lavaan_twin <- function(options) {
  unlink(c("s.inp", "s.R"))
  status <- system2(ldsgen, c(shQuote(options), "--lavaan=s.R", "-q", "s.inp"), stdout = FALSE,
                    stderr = FALSE)
  if (status != 0) stop("ldsgen exited with status ", status, " writing the scripts")
  env <- new.env()
  capture.output(suppressWarnings(source("s.R", local = env)))
  env$fit
}

# ldsgen's own fit of the same model (`ldsgen --fit` with the options), its tables as a user gets
# them: the estimates (--estimates) and the measures (--measures); NULL, a failure said, where
# the fit ends with an error.
ldsgen_fit <- function(options, what) {
  unlink(c("e.csv", "m.csv"))
  out <- suppressWarnings(system2(ldsgen, c(shQuote(options), "--fit", "--estimates=e.csv",
                                            "--measures=m.csv"), stdout = TRUE, stderr = FALSE))
  if (!is.null(attr(out, "status"))) {
    fail(what, ": --fit exited with", attr(out, "status"))
    return(NULL)
  }
  list(estimates = read.csv("e.csv", colClasses = c(rhs = "character", group = "character")),
       measures = read.csv("m.csv"))
}

# How far one number is from lavaan's: relative for a standard error (one lavaan has at 0, as
# that of a variance standardized to 1, must be 0 within the tolerance), else relative above 1.
apart <- function(ours, theirs, relative) {
  if (relative && !isTRUE(theirs == 0)) abs(ours / theirs - 1) else
    abs(ours - theirs) / max(1, abs(theirs))
}

# Every measure of --measures against lavaan's fitMeasures() of the same name: the
# log-likelihood within 1e-4, chi-square, AIC and BIC within 1e-4 plus 1e-6 relative, the others
# (the scaled and robust ones of MLR among them) within 1e-4, relative above 1. The worst, apart.
measures_held_to_lavaan <- function(table, r, what) {
  worst <- 0
  # Worked out once: each call works out all of them again, robust ones at length.
  all <- fitMeasures(r)
  for (k in seq_len(nrow(table))) {
    m <- table$measure[k]
    ours <- table$value[k]
    theirs <- if (m %in% names(all)) unname(all[[m]]) else NA
    off <- abs(ours - theirs)
    tolerance <- if (m == "logl") 1e-4 else if (m %in% c("chisq", "aic", "bic", "bic2"))
      1e-4 + 1e-6 * abs(theirs) else 1e-4 * max(1, abs(theirs))
    if (!(is.na(ours) && is.na(theirs)) && !isTRUE(off <= tolerance))
      fail(what, ": the measure", m, ours, "against lavaan's", theirs)
    worst <- max(worst, off / max(1, abs(theirs)), na.rm = TRUE)
  }
  worst
}

# Every row of --estimates (a statement) against lavaan's row for it, the groups' codes in the
# script's order: estimate, p and the interval at `level` as parameterEstimates() gives them, and
# with --standardized std.lv and std.all as standardizedSolution() gives them, within 1e-4
# (relative above 1); the standard errors, of the estimate and of std.all, within 1e-3 relative.
# A row lavaan lacks, or has more than once, fails; so do rows lavaan has free and the table not.
# The worst of each column, apart.
statements_held_to_lavaan <- function(table, r, what, level = 0.95, codes = character()) {
  # lavaan numbers the groups; the table names them by their codes.
  keyed <- function(rows, group = if (is.null(rows$group)) "" else codes[rows$group]) {
    rows$key <- paste(rows$lhs, rows$op, rows$rhs, group)
    rows
  }
  estimates <- keyed(parameterEstimates(r, level = level))
  estimates <- estimates[!is.na(estimates$z), ]
  # Each column of ours, lavaan's column for it, and whether it is held relative.
  columns <- list(estimate = list(estimates, "est", FALSE), se = list(estimates, "se", TRUE),
                  p = list(estimates, "pvalue", FALSE),
                  ci.lower = list(estimates, "ci.lower", FALSE),
                  ci.upper = list(estimates, "ci.upper", FALSE))
  if ("std.all" %in% names(table)) {
    all <- keyed(standardizedSolution(r, type = "std.all", level = level))
    lv <- keyed(standardizedSolution(r, type = "std.lv", level = level))
    columns <- c(columns, list(std.lv = list(lv, "est.std", FALSE),
                               std.all = list(all, "est.std", FALSE),
                               se.std = list(all, "se", TRUE)))
  }
  if (nrow(table) != nrow(estimates))
    fail(what, ": --estimates has", nrow(table), "rows, lavaan", nrow(estimates), "free")
  worst <- setNames(rep(0, length(columns)), names(columns))
  for (k in seq_len(nrow(table))) {
    t <- keyed(table[k, ], table$group[k])
    hit <- estimates[estimates$key == t$key, ]
    if (nrow(hit) != 1 || (hit$label != "" && hit$label != t$label)) {
      fail(what, ": the row", t$key, t$label, "is not lavaan's once")
      next
    }
    for (column in names(columns)) {
      c <- columns[[column]]
      theirs <- c[[1]][c[[1]]$key == t$key, c[[2]]]
      off <- if (length(theirs) == 1) apart(t[[column]], theirs, c[[3]]) else NA
      worst[column] <- max(worst[column], off)
      if (!isTRUE(off <= (if (c[[3]]) 1e-3 else 1e-4)))
        fail(what, ": the row", t$key, column, t[[column]], "against lavaan's", theirs)
    }
  }
  worst
}
