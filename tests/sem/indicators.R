# Several indicators per occasion (--indicators, --invariance), with lavaan:
# - the free parameters counted by hand equal lavaan's count, for the R script and for the
#   Mplus script through lavaan's converter, and both reach one log-likelihood;
# - data simulated from my own population model (levels measured by indicators with their own
#   loadings, intercepts and residual variances) are recovered within 4 standard errors by both.
# Usage: Rscript indicators.R LDSGEN [WORK_DIR]. Exit 0 when all hold; 77 (skipped) without lavaan.
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))))
source(file.path(here, "setup.R"))
set.seed(20261213)

# The univariate dual model's levels (mean 10, slope 2, proportional change -0.2), each measured
# by indicators a, b, c: loadings 1, 0.8, 1.2; intercepts 0, 2, -1; residual variances 0.5, 0.3,
# 0.7. With weak invariance b's intercept grows by 0.5 an occasion.
loadings <- c(1, 0.8, 1.2)
intercepts <- c(0, 2, -1)
residuals <- c(0.5, 0.3, 0.7)
simulate_indicators <- function(occasions, k, drift = 0) {
  factors <- draw(c(10, 2), matrix(c(4, 0.6, 0.6, 1), 2))
  ly <- matrix(0, persons, occasions)
  ly[, 1] <- factors[, 1]
  for (i in 1:(occasions - 1)) ly[, i + 1] <- ly[, i] + factors[, 2] - 0.2 * ly[, i]
  do.call(cbind, lapply(1:occasions, function(i) {
    sapply(1:k, function(j) {
      intercept <- intercepts[j] + if (j == 2) drift * (i - 1) else 0
      intercept + loadings[j] * ly[, i] + rnorm(persons, sd = sqrt(residuals[j]))
    })
  }))
}

fit_both <- function(data, options, code = 0) {
  write.table(round(data, 5), "ind.dat", row.names = FALSE, col.names = FALSE)
  unlink(c("s.inp", "s.R"))
  occasions <- ncol(data) / (code + 1) / as.numeric(sub("--indicators=", "", options[1]))
  status <- system2(ldsgen, c(options, "--lavaan=s.R", "-q", "-m", code, "-d", "ind.dat", "-n",
                              occasions, "s.inp"), stdout = FALSE, stderr = FALSE)
  if (status != 0) stop("ldsgen exited with status ", status)
  env <- new.env()
  capture.output(suppressWarnings(source("s.R", local = env)))
  writeLines(gsub("\\* ?\\(", " (", readLines("s.inp")), "lavaan.inp")
  list(r = env$fit, m = suppressWarnings(mplus2lavaan("lavaan.inp", run = TRUE)))
}

truth <- rbind(
  parameter("initial level mean", "y0", "~1", "", 10),
  parameter("slope mean", "sy", "~1", "", 2),
  parameter("proportional change", "dy1", "~", "ly1", -0.2),
  parameter("loading of b", "ly1", "=~", "y1b", 0.8),
  parameter("loading of c", "ly1", "=~", "y1c", 1.2),
  parameter("residual variance of a", "y1a", "~~", "y1a", 0.5),
  parameter("residual variance of c", "y1c", "~~", "y1c", 0.7))
check <- function(fits, npar, truth, what) {
  both <- sapply(fits, function(f) fitMeasures(f, c("logl", "npar")))
  if (abs(both[1, 1] - both[1, 2]) > 1e-4 || any(both[2, ] != npar))
    fail(what, ": the two scripts' fits differ or count otherwise:", both)
  for (f in fits) {
    estimates <- parameterEstimates(f)
    for (k in seq_len(nrow(truth))) {
      t <- truth[k, ]
      hit <- estimates[estimates$lhs == t$lhs & estimates$op == t$op & estimates$rhs == t$rhs, ]
      z <- (hit$est[1] - t$value) / hit$se[1]
      if (!is.finite(z) || abs(z) > 4) fail(what, ": not recovered:", t$parameter, "z =", round(z, 2))
    }
  }
  cat(sprintf("%s: %d free parameters, log-likelihood %.4f and %.4f, recovered\n", what, npar,
              both[1, 1], both[1, 2]))
}

# Strong invariance, 3 indicators at 5 occasions. Counted by hand: 2 means, 2 variances and their
# covariance, the proportional change, 2 loadings, 2 intercepts, 3 residual variances: 13.
check(fit_both(simulate_indicators(5, 3), c("--indicators=3")), 13,
      rbind(truth, parameter("intercept of b", "y1b", "~1", "", 2),
            parameter("intercept of c", "y3c", "~1", "", -1)),
      "3 indicators, strong invariance")
# Weak invariance: b's intercept drifts, free at each occasion. Counted by hand: the 13 less 2
# intercepts held equal, plus 2 intercepts at each of 5 occasions: 21.
check(fit_both(simulate_indicators(5, 3, drift = 0.5), c("--indicators=3", "--invariance=weak")),
      21, rbind(truth, parameter("intercept of b at 1", "y1b", "~1", "", 2),
                parameter("intercept of b at 4", "y4b", "~1", "", 3.5)),
      "3 indicators, weak invariance")
# Residual variances free at each occasion: 13 less 3 plus 3 at each of 4 occasions: 22.
check(fit_both(simulate_indicators(4, 3), c("--indicators=3", "--residuals=free")), 22,
      truth[1:5, ], "3 indicators, free residuals")
# The bivariate model, 2 indicators each: 4 means, 10 variances and covariances, 2 proportional
# changes, 2 couplings, and for each variable a loading, an intercept and 2 residual variances,
# with no residual covariance across the variables: 26.
y <- simulate_indicators(4, 2)
x <- simulate_indicators(4, 2)
check(fit_both(cbind(y, x), c("--indicators=2"), 1), 26, truth[c(1, 3, 4, 6), ],
      "bivariate, 2 indicators each")
if (failures > 0) quit(status = 1)
