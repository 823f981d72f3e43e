# ldsgen --power against lavaan: the noncentrality of the likelihood-ratio test is lavaan's
# chi-square of the restricted model fitted to the population's moments (sample.cov and
# sample.mean, N cases, not rescaled), and with missing data twice the difference of lavaan's
# FIML log-likelihoods on data whose every pattern has exactly the population's moments; the Wald
# test's is the squared value over its variance from lavaan's information at the population.
# Power, and the smallest number of cases, follow from them as R computes them. Monte Carlo
# power, bias and coverage agree with lavaan's own replications within their standard errors.
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE),
                                                        value = TRUE))))
source(file.path(here, "setup.R"))

# ldsgen's own R script of a model, its model text alone.
model_text <- function(options) {
  status <- system2(ldsgen, c(options, "-q", "--lavaan=m.R", "-d", "d.dat", "m.inp"),
                    stdout = FALSE, stderr = FALSE)
  if (status != 0) stop("ldsgen refused ", paste(options, collapse = " "))
  lines <- readLines("m.R")
  from <- which(lines == "model <- '")
  to <- which(lines == "'")
  paste(lines[(from + 1):(to[to > from][1] - 1)], collapse = "\n")
}

# The population's value of a row of lavaan's table: by its label, or by the names ldsgen gives
# the initial levels' and slopes' means, variances and covariances; else the defaults ldsgen
# takes (variances 1, the rest 0).
population_value <- function(row, values) {
  names <- c(row$label, switch(row$op,
    "~1" = paste0("mean_", row$lhs),
    "~~" = if (row$lhs == row$rhs) paste0("var_", row$lhs)
           else c(paste0("cov_", row$lhs, "_", row$rhs), paste0("cov_", row$rhs, "_", row$lhs)),
    character()))
  given <- intersect(names, names(values))
  if (length(given) > 0) return(values[[given[1]]])
  if (row$op == "~~" && row$lhs == row$rhs) 1 else 0
}

# The population's implied means and covariances: the model with every value fixed at it.
population_moments <- function(model, values) {
  table <- lavaanify(model, meanstructure = TRUE)
  variables <- lavNames(table, "ov")
  free <- which(table$free > 0)
  for (r in free) table$ustart[r] <- population_value(table[r, ], values)
  table$free[free] <- 0L
  covariance <- diag(length(variables))
  dimnames(covariance) <- list(variables, variables)
  fixed <- lavaan(table, sample.cov = covariance, sample.nobs = 10, meanstructure = TRUE,
                  sample.mean = setNames(rep(0, length(variables)), variables), warn = FALSE)
  implied <- lavInspect(fixed, "implied")
  list(cov = implied$cov, mean = implied$mean)
}

# Rows whose sample moments (divisor n) are exactly the population's, of its variables `keep`.
exact_rows <- function(n, moments, keep) {
  k <- sum(keep)
  z <- matrix(rnorm(n * k), n, k)
  z <- scale(z, scale = FALSE)
  z <- z %*% solve(chol(crossprod(z) / n))
  rows <- matrix(NA_real_, n, length(keep), dimnames = list(NULL, names(moments$mean)))
  rows[, keep] <- z %*% chol(moments$cov[keep, keep, drop = FALSE]) +
    matrix(moments$mean[keep], n, k, byrow = TRUE)
  rows
}

# ldsgen's power run: its report's noncentralities a case by test, and its CSV.
ldsgen_power <- function(options) {
  out <- system2(ldsgen, c("--power", options, "--power-table=p.csv"), stdout = TRUE)
  line <- regmatches(out, regexec("^  ([a-z_:0-9]+): .*noncentrality ([-0-9.e]+) a", out))
  found <- Filter(length, line)
  list(ncp = setNames(as.numeric(sapply(found, `[`, 3)), sapply(found, `[`, 2)),
       table = read.csv("p.csv"), report = out)
}

set.seed(11)
within <- function(ours, theirs, tolerance, what) {
  off <- abs(ours / theirs - 1)
  if (!is.finite(off) || off > tolerance) fail(what, ": ldsgen", ours, "lavaan", theirs)
  off
}
worst <- 0

# Complete data: the restricted model at the population's moments.
cases <- c(100, 250)
complete <- list(
  list(what = "bivariate dual, the coupling from x to y",
       options = c("-m", "1", "-n", "5"),
       values = c(coupling_x_to_y = 0.1, coupling_y_to_x = 0.05, beta_y = -0.2, beta_x = -0.1,
                  resvar_y = 0.5, resvar_x = 0.5, cov_y0_x0 = 0.3, mean_sy = 0.5),
       test = "coupling_x_to_y", restricted = NULL),
  list(what = "bivariate dual against one-way coupling",
       options = c("-m", "1", "-n", "4"),
       values = c(coupling_x_to_y = 0.15, coupling_y_to_x = 0.05, beta_y = -0.2, beta_x = -0.2,
                  resvar_y = 0.5, resvar_x = 0.6, rescov_yx = 0.1),
       test = NULL, restricted = c("--coupling=y-to-x")),
  list(what = "univariate proportional change",
       options = c("-m", "0", "-n", "4", "--change=proportional"),
       values = c(beta_y = 0.1, resvar_y = 0.8, var_y0 = 2, mean_y0 = 5),
       test = "beta_y", restricted = NULL))
for (case in complete) {
  full <- model_text(case$options)
  moments <- population_moments(full, case$values)
  set <- paste0("--set=", paste(names(case$values), case$values, sep = "=", collapse = ","))
  question <- if (is.null(case$test)) paste0("--against=", sub("^--", "", case$restricted))
              else paste0("--test=", case$test)
  ours <- ldsgen_power(c(case$options, set, question, "--cases=100,250"))
  restricted <- if (is.null(case$test)) model_text(c(case$options, case$restricted))
                else gsub(paste0(case$test, "\\*"), "0*", full)
  n <- 1000
  fitted <- lavaan(restricted, sample.cov = moments$cov, sample.mean = moments$mean,
                   sample.nobs = n, sample.cov.rescale = FALSE, meanstructure = TRUE)
  ncp <- fitMeasures(fitted, "chisq") / n
  df <- fitMeasures(fitted, "df") - (length(moments$mean) * (length(moments$mean) + 3) / 2 -
                                      fitMeasures(lavaan(full, sample.cov = moments$cov,
                                                         sample.mean = moments$mean,
                                                         sample.nobs = n,
                                                         sample.cov.rescale = FALSE,
                                                         meanstructure = TRUE), "npar"))
  worst <- max(worst, within(ours$ncp[["lrt"]], ncp, 1e-4, paste(case$what, "LRT")))
  for (k in seq_along(cases)) {
    row <- ours$table[ours$table$cases == cases[k] & ours$table$test == "lrt", ]
    power <- 1 - pchisq(qchisq(0.95, df), df, ncp = cases[k] * ncp)
    if (abs(row$power - power) > 1e-5) fail(case$what, "power at", cases[k], row$power, power)
  }
  # The smallest number of cases: where R's power first reaches 0.8.
  smallest <- ceiling(uniroot(function(n) 1 - pchisq(qchisq(0.95, df), df, ncp = n * ncp) - 0.8,
                              c(1, 1e7), tol = 1e-10)$root)
  said <- grep("likelihood-ratio", grep("^With ", ours$report, value = TRUE), value = TRUE)
  if (!any(grepl(paste0("^With ", smallest, " cases"), said)))
    fail(case$what, ": smallest number of cases", said, "against", smallest)
  if (!is.null(case$test)) {
    whole <- lavaan(full, sample.cov = moments$cov, sample.mean = moments$mean, sample.nobs = n,
                    sample.cov.rescale = FALSE, meanstructure = TRUE, information = "expected")
    estimates <- parameterEstimates(whole)
    se <- estimates$se[estimates$label == case$test][1]
    wald <- (case$values[[case$test]] / se)^2 / n
    worst <- max(worst, within(ours$ncp[[paste0("wald:", case$test)]], wald, 1e-4,
                               paste(case$what, "Wald")))
  }
}

# Missing data: every pattern's cases with the population's moments, fitted by FIML.
missing <- list(
  list(what = "bivariate dual, 20% dropout an occasion",
       options = c("-m", "1", "-n", "4"), design = "--dropout=0.2",
       values = c(coupling_x_to_y = 0.1, beta_y = -0.2, beta_x = -0.1, resvar_y = 0.5,
                  resvar_x = 0.5),
       test = "coupling_x_to_y",
       # The cases still there at each occasion: 20% lost after each.
       patterns = function(variables) {
         occasion <- as.integer(sub("^[a-z]+", "", variables))
         lapply(1:4, function(last) list(keep = occasion <= last,
                                         share = if (last < 4) 0.8^(last - 1) * 0.2 else 0.8^3))
       }),
  list(what = "univariate dual, each value missing with probability 0.5",
       options = c("-m", "0", "-n", "3"), design = "--missing-rate=0.5",
       values = c(beta_y = -0.3, resvar_y = 0.5, mean_sy = 1),
       test = "beta_y",
       # Every pattern but the empty one, alike.
       patterns = function(variables) {
         keeps <- expand.grid(rep(list(c(TRUE, FALSE)), 3))
         keeps <- keeps[rowSums(keeps) > 0, ]
         lapply(seq_len(nrow(keeps)), function(r) list(keep = unlist(keeps[r, ]), share = 1 / 7))
       }))
for (case in missing) {
  full <- model_text(case$options)
  moments <- population_moments(full, case$values)
  set <- paste0("--set=", paste(names(case$values), case$values, sep = "=", collapse = ","))
  ours <- ldsgen_power(c(case$options, set, paste0("--test=", case$test), case$design,
                         "--cases=200"))
  n <- 70000
  data <- do.call(rbind, lapply(case$patterns(names(moments$mean)), function(p)
    exact_rows(round(p$share * n), moments, p$keep)))
  data <- as.data.frame(data)
  options <- list(data = data, meanstructure = TRUE, missing = "fiml")
  whole <- do.call(lavaan, c(list(full), options))
  restricted <- do.call(lavaan, c(list(gsub(paste0(case$test, "\\*"), "0*", full)), options))
  ncp <- 2 * (fitMeasures(whole, "logl") - fitMeasures(restricted, "logl")) / nrow(data)
  worst <- max(worst, within(ours$ncp[["lrt"]], ncp, 1e-4, paste(case$what, "LRT")))
  estimates <- parameterEstimates(whole)
  se <- estimates$se[estimates$label == case$test][1]
  wald <- (case$values[[case$test]] / se)^2 / nrow(data)
  worst <- max(worst, within(ours$ncp[[paste0("wald:", case$test)]], wald, 1e-3,
                             paste(case$what, "Wald")))
}

# Monte Carlo: ldsgen's replications against lavaan's own of the same population (normal data
# drawn at its moments, each value then missing at random), the power of both tests, the bias
# and the coverage within three Monte Carlo standard errors of the two together.
library(MASS)
options <- c("-m", "0", "-n", "4")
values <- c(beta_y = -0.3, resvar_y = 0.5, mean_sy = 0.5)
full <- model_text(options)
moments <- population_moments(full, values)
cases <- 80
ours <- ldsgen_power(c(options, paste0("--set=", paste(names(values), values, sep = "=",
                                                        collapse = ",")),
                       "--test=beta_y", "--missing-rate=0.1", paste0("--cases=", cases),
                       "--replications=1000", "--seed=9"))
mc <- ours$table[ours$table$method == "monte-carlo", ]
line <- grep("^ +80  wald:beta_y ", ours$report, value = TRUE)
cells <- as.numeric(strsplit(trimws(line), " +")[[1]][-(1:2)])
names(cells) <- c("power", "se", "converged", "mean", "bias", "sd", "mean.se", "coverage")
replications <- 100
theirs <- t(sapply(seq_len(replications), function(r) {
  data <- mvrnorm(cases, moments$mean, moments$cov)
  data[matrix(runif(length(data)) < 0.1, nrow(data))] <- NA
  data <- as.data.frame(data[rowSums(!is.na(data)) > 0, ])
  whole <- tryCatch(lavaan(full, data = data, meanstructure = TRUE, missing = "fiml",
                           warn = FALSE), error = function(e) NULL)
  held <- tryCatch(lavaan(gsub("beta_y\\*", "0*", full), data = data, meanstructure = TRUE,
                          missing = "fiml", warn = FALSE), error = function(e) NULL)
  if (is.null(whole) || is.null(held) || !lavInspect(whole, "converged") ||
      !lavInspect(held, "converged")) return(rep(NA, 4))
  row <- parameterEstimates(whole)
  row <- row[row$label == "beta_y", ][1, ]
  c(row$est, row$se, row$pvalue < 0.05,
    2 * (fitMeasures(whole, "logl") - fitMeasures(held, "logl")) > qchisq(0.95, 1))
}))
theirs <- theirs[complete.cases(theirs), ]
n <- nrow(theirs)
compare <- function(what, ours, ours_se, theirs, theirs_se) {
  if (abs(ours - theirs) > 3 * sqrt(ours_se^2 + theirs_se^2))
    fail("Monte Carlo", what, ": ldsgen", ours, "lavaan", theirs)
}
share_se <- function(p, n) sqrt(p * (1 - p) / n)
for (test in c("lrt", "wald:beta_y")) {
  row <- mc[mc$test == test, ]
  p <- mean(theirs[, if (test == "lrt") 4 else 3])
  compare(paste(test, "power"), row$power, row$se, p, share_se(p, n))
  if (row$converged < 0.99) fail("Monte Carlo", test, ": converged in", row$converged)
}
compare("bias", cells[["bias"]], cells[["sd"]] / sqrt(1000), mean(theirs[, 1]) + 0.3,
        sd(theirs[, 1]) / sqrt(n))
coverage <- mean(abs(theirs[, 1] + 0.3) <= qnorm(0.975) * theirs[, 2])
compare("coverage", cells[["coverage"]], share_se(cells[["coverage"]], 1000), coverage,
        share_se(coverage, n))
cat("Monte Carlo: ldsgen", cells[c("power", "bias", "coverage")], "lavaan",
    mean(theirs[, 3]), mean(theirs[, 1]) + 0.3, coverage, "over", n, "replications\n")

cat("worst relative difference from lavaan's noncentrality:", worst, "\n")
if (failures > 0) quit(status = 1)
cat("power: every noncentrality, power and smallest number of cases equal lavaan's\n")
