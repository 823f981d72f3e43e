# ldsgen's own fit (--fit) in any units: the same data in units a thousandth and a million times
# the first, and shifted by 1e8, fit as the unshifted, unscaled file, which fits as lavaan fits
# it (the univariate dual model, and the constant change model for the shift, which leaves it
# unchanged but for the initial level's mean; the dual model shifted, which moves the slope's
# mean too, by minus the proportional change times the shift, and its standard error as that
# linear map of the unshifted fit's covariances, lavaan's, gives). Against lavaan: the log-likelihood within 1e-4
# plus 1e-9 relative, every estimate within 1e-4 (a variance's relative to the units squared),
# its standard error within 1e-3 (relative), chi-square within 1e-4 plus 1e-6 relative and the
# other fit measures within 1e-4. Rescaled against unscaled: the estimates rescale within 1e-6,
# their standard errors within 1e-4, the log-likelihood moves by the number of values times the
# logarithm of the factor (1e-6 relative), chi-square and the fit measures stay (1e-6).
# Usage: Rscript units.R LDSGEN [WORK_DIR]. Exit 0 when all hold; 77 (skipped) without lavaan.
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))))
source(file.path(here, "setup.R"))
set.seed(20261215)
persons <- 600

# ldsgen's fit of `data` (written with 15 significant digits) and lavaan's of ldsgen's R script
# on the same file.
fit_both <- function(data, code, options) {
  write.table(signif(data, 15), "units.dat", row.names = FALSE, col.names = FALSE, na = ".")
  unlink(c("s.inp", "s.R", "e.csv", "m.csv"))
  status <- system2(ldsgen, c(options, "--lavaan=s.R", "-q", "-m", code, "-d", "units.dat", "-n",
                              "5", "s.inp"), stdout = FALSE, stderr = FALSE)
  if (status != 0) stop("ldsgen exited with status ", status)
  out <- suppressWarnings(system2(ldsgen, c(options, "--fit", "-m", code, "-d", "units.dat", "-n",
                                            "5", "--estimates=e.csv", "--measures=m.csv"),
                                  stdout = TRUE, stderr = TRUE))
  if (!is.null(attr(out, "status"))) stop("--fit exited with ", attr(out, "status"), ": ", out)
  # lavaan stops with an error on some such files (at a shift of 1e8): then it has no fit.
  env <- new.env()
  tryCatch(capture.output(suppressWarnings(source("s.R", local = env))),
           error = function(e) env$fit <- NULL)
  m <- read.csv("m.csv")
  list(estimates = read.csv("e.csv", colClasses = c(rhs = "character", group = "character")),
       measures = setNames(m$value, m$measure), lavaan = env$fit,
       values = sum(!is.na(data)))
}

# An estimate's own size: a mean's is the data's units, a variance's their square.
size <- function(op, rhs, lhs, scale) {
  ifelse(op == "~1", scale, ifelse(op == "~~", scale^2, 1))
}

# lavaan itself does not fit the rescaled files (its search does not converge in units of 1e-3,
# stops at its starting values in units of 1e6, reporting a chi-square of 83128, and ends with
# an error at a shift of 1e8): ldsgen's fits of them are held against its unscaled fits, which
# are held against lavaan's. What lavaan does on each is reported.
said <- function(what, ours) {
  r <- ours$lavaan
  cat(what, ": lavaan ", if (is.null(r)) "stops with an error" else
        if (!lavInspect(r, "converged")) "does not converge" else
        sprintf("converges, chi-square %.4g (ldsgen %.4f)", fitMeasures(r, "chisq"),
                ours$measures[["chisq"]]), "\n", sep = "")
}

against_lavaan <- function(what, ours, scale) {
  r <- ours$lavaan
  theirs <- fitMeasures(r)
  if (abs(ours$measures[["logl"]] - theirs[["logl"]]) > 1e-4 + 1e-9 * abs(theirs[["logl"]]))
    fail(what, ": log-likelihood", ours$measures[["logl"]], "against lavaan's", theirs[["logl"]])
  for (m in c("chisq", "pvalue", "rmsea", "cfi", "tli", "srmr")) {
    tolerance <- if (m == "chisq") 1e-4 + 1e-6 * abs(theirs[[m]]) else 1e-4
    if (!isTRUE(abs(ours$measures[[m]] - theirs[[m]]) <= tolerance))
      fail(what, ": the measure", m, ours$measures[[m]], "against lavaan's", theirs[[m]])
  }
  free <- parameterEstimates(r)
  free <- free[!is.na(free$z), ]
  e <- ours$estimates
  worst <- c(0, 0)
  for (k in seq_len(nrow(e))) {
    hit <- free[free$lhs == e$lhs[k] & free$op == e$op[k] & free$rhs == e$rhs[k], ]
    if (nrow(hit) != 1) {
      fail(what, ": no lavaan row for", e$lhs[k], e$op[k], e$rhs[k])
      next
    }
    off <- c(abs(hit$est - e$estimate[k]) / size(e$op[k], e$rhs[k], e$lhs[k], scale),
             abs(e$se[k] / hit$se - 1))
    worst <- pmax(worst, off)
    if (!all(is.finite(off)) || off[1] > 1e-4 || off[2] > 1e-3)
      fail(what, ":", e$lhs[k], e$op[k], e$rhs[k], e$estimate[k], e$se[k], "against lavaan's",
           hit$est, hit$se)
  }
  cat(sprintf("%s: log-likelihood %.4f (lavaan %.4f), chi-square %.4f (lavaan %.4f), estimates %.1e and standard errors %.1e apart\n",
              what, ours$measures[["logl"]], theirs[["logl"]], ours$measures[["chisq"]],
              theirs[["chisq"]], worst[1], worst[2]))
}

against_unscaled <- function(what, ours, base, scale, shift = 0) {
  expected <- base$measures[["logl"]] - base$values * log(scale)
  if (abs(ours$measures[["logl"]] - expected) > 1e-6 * abs(expected))
    fail(what, ": log-likelihood", ours$measures[["logl"]], "where the unscaled fit's gives",
         expected)
  for (m in c("chisq", "cfi", "rmsea", "srmr"))
    if (abs(ours$measures[[m]] - base$measures[[m]]) > 1e-6 * abs(base$measures[[m]]) + 1e-9)
      fail(what, ": the measure", m, ours$measures[[m]], "unscaled", base$measures[[m]])
  a <- base$estimates
  b <- ours$estimates
  s <- size(a$op, a$rhs, a$lhs, scale)
  # The slope's mean takes the level's effect on the change at the shift: the shifted fit's,
  # which the shift makes the mean depend on to 1e8 times the search's precision.
  beta <- b$estimate[b$label == "beta_y"][1]
  moved <- ifelse(a$op == "~1" & a$lhs == "y0", shift,
                  ifelse(a$op == "~1" & a$lhs == "sy" & !is.na(beta), -beta * shift, 0))
  # The tables give 10 significant digits: a mean near 1e8 is known there to 0.1.
  off <- abs((b$estimate - moved) / s - a$estimate) /
    pmax(1, abs(a$estimate), 1e-3 * abs(b$estimate / s))
  expected <- a$se
  if (shift != 0 && !is.na(beta)) {
    v <- vcov(base$lavaan)
    at <- a$op == "~1" & a$lhs == "sy"
    expected[at] <- sqrt(v["sy~1", "sy~1"] - 2 * shift * v["sy~1", "beta_y"] +
                           shift^2 * v["beta_y", "beta_y"])
  }
  se <- abs(b$se / s / expected - 1)
  if (any(!is.finite(c(off, se))) || max(off) > 1e-6 || max(se) > 1e-4)
    fail(what, ": estimates", max(off), "and standard errors", max(se), "from the unscaled fit's")
  cat(sprintf("%s: against the unscaled fit, estimates %.1e and standard errors %.1e apart\n",
              what, max(off), max(se)))
}

data <- round(simulate_univariate(5), 5)
data[sample(length(data), round(0.1 * length(data)))] <- NA
base <- fit_both(data, 0, character())
against_lavaan("units of 1", base, 1)
for (scale in c(1e-3, 1e6)) {
  what <- sprintf("units of %g", scale)
  ours <- fit_both(data * scale, 0, character())
  said(what, ours)
  against_unscaled(what, ours, base, scale)
}
constant <- round(simulate_univariate(5, beta = 0), 5)
constant[sample(length(constant), round(0.1 * length(constant)))] <- NA
plain <- fit_both(constant, 0, "--change=constant")
against_lavaan("constant change", plain, 1)
shifted <- fit_both(constant + 1e8, 0, "--change=constant")
said("shifted by 1e8", shifted)
against_unscaled("shifted by 1e8", shifted, plain, 1, 1e8)
# The dual change model's proportional change and slope mean, tied through a mean of 1e8, are
# found as in the unshifted file: the fit keeps the data about a centre.
dual <- fit_both(data + 1e8, 0, character())
said("dual change shifted by 1e8", dual)
against_unscaled("dual change shifted by 1e8", dual, base, 1, 1e8)
if (failures > 0) quit(status = 1)
