# ldsgen's own fit (--fit) against lavaan's fit of ldsgen's R script, on data simulated from my
# own population models with 10% of the values missing at random: the log-likelihood within
# 1e-4, every estimate within 1e-4 (relative above 1) and its standard error within 1e-3
# (relative), chi-square, AIC and BIC within 1e-4 plus 1e-6 relative and the other fit measures
# within 1e-4, for the univariate and bivariate dual models, unequal intervals, several
# indicators, change-to-change couplings, covariates (conditioned on, cases lacking one left
# out) and groups; the equilibrium, the eigenvalues (with coupled changes, the largest size of
# the transition's) and their delta-method standard errors to lavaan's.
# Usage: Rscript fit.R LDSGEN [WORK_DIR]. Exit 0 when all hold; 77 (skipped) without lavaan.
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))))
source(file.path(here, "setup.R"))
set.seed(20261214)


# `given`: columns after the measured ones, kept whole unless `given_missing`.
# The equilibrium and the eigenvalues of the change matrix from lavaan's estimates, and their
# standard errors by the delta method through lavaan's covariance matrix of the estimates (a
# label held equal counted once).
settling <- function(fit) {
  theta <- coef(fit)
  # A parameter the model lacks is 0.
  v <- function(theta, name) if (name %in% names(theta)) theta[[match(name, names(theta))]] else 0
  numbers <- function(theta) {
    if (!"x0~1" %in% names(theta)) {
      if (!"beta_y" %in% names(theta)) return(c(equilibrium_y = 0)[0])
      return(c(equilibrium_y = -v(theta, "sy~1") / v(theta, "beta_y")))
    }
    b <- matrix(c(v(theta, "beta_y"), v(theta, "coupling_y_to_x"),
                  v(theta, "coupling_x_to_y"), v(theta, "beta_x")), 2)
    equilibrium <- setNames(-solve(b, c(v(theta, "sy~1"), v(theta, "sx~1"))),
                            c("equilibrium_y", "equilibrium_x"))
    # With the changes coupled, the largest size of the eigenvalues of the transition of the
    # levels and the changes before them.
    cy <- v(theta, "change_coupling_x_to_y")
    cx <- v(theta, "change_coupling_y_to_x")
    if (cy != 0 || cx != 0) {
      transition <- rbind(c(1 + b[1, 1], b[1, 2], 0, cy), c(b[2, 1], 1 + b[2, 2], cx, 0),
                          c(b[1, 1], b[1, 2], 0, cy), c(b[2, 1], b[2, 2], cx, 0))
      return(c(equilibrium, eigenvalue_size = max(Mod(eigen(transition)$values))))
    }
    values <- sort(eigen(b)$values, decreasing = TRUE)
    c(equilibrium, eigenvalue_1 = values[1], eigenvalue_2 = values[2])
  }
  if (length(numbers(theta)) == 0) return(data.frame(value = numeric(), se = numeric()))
  first <- which(!duplicated(names(theta)))
  slope <- sapply(first, function(i) {
    h <- 1e-6 * max(1, abs(theta[i]))
    up <- theta; up[i] <- up[i] + h
    down <- theta; down[i] <- down[i] - h
    (numbers(up) - numbers(down)) / (2 * h)
  })
  slope <- matrix(slope, ncol = length(first))
  covariance <- vcov(fit)[first, first]
  data.frame(value = numbers(theta), se = sqrt(diag(slope %*% covariance %*% t(slope))))
}

compare <- function(what, code, data, options = character(), given = NULL, groups = character(),
                    given_missing = 0, missing = 0.1) {
  data[sample(length(data), round(missing * length(data)))] <- NA
  if (!is.null(given)) {
    given[sample(nrow(given), given_missing), 1] <- NA
    data <- cbind(data, given)
  }
  write.table(round(data, 5), "fit.dat", row.names = FALSE, col.names = FALSE, na = ".")
  model <- c(options, "-m", code, "-d", "fit.dat", "-n", as.character(occasions))
  r <- lavaan_twin(model)
  unlink("p.csv")
  ours <- ldsgen_fit(c(model, "--parameters=p.csv"), what)
  if (is.null(ours)) return()
  logl <- ours$measures$value[ours$measures$measure == "logl"]
  measures_held_to_lavaan(ours$measures, r, what)
  estimates <- parameterEstimates(r)
  # A row a parameter (and the numbers worked out from them): its R name, estimate and SE.
  parameters <- read.csv("p.csv", colClasses = c(group = "character"))
  rows <- lapply(seq_len(nrow(parameters)), function(k)
    c(parameters$parameter[k], parameters$estimate[k], parameters$se[k]))
  # What the estimates say about change, where neither covariates nor groups move it.
  derived <- grepl("^(equilibrium|eigenvalue)_", sapply(rows, `[`, 1))
  if (is.null(given)) {
    theirs <- settling(r)
    for (row in rows[derived]) {
      mine <- as.numeric(row[2:3])
      t <- unlist(theirs[row[1], ])
      # A number the estimates determine poorly (its SE large) moves with their last digits.
      if (!isTRUE(abs(mine[1] - t[1]) <= 1e-4 * max(1, abs(t[1]), t[2]) &&
                  abs(mine[2] - t[2]) <= 1e-3 * abs(t[2]) + 1e-12))
        fail(what, ":", row[1], mine, "against lavaan's delta method", t)
    }
    if (sum(derived) != nrow(theirs)) fail(what, ": the dynamics'", sum(derived), "numbers")
  }
  rows <- rows[!derived]
  worst <- held_to_lavaan(rows, estimates, groups, what)
  # The tables: every statement's row as parameterEstimates() gives it, and the measures.
  statements_held_to_lavaan(ours$estimates, r, what, codes = codes)
  if (!identical(ours$measures$measure,
                 c("logl", "npar", "aic", "bic", "bic2", "chisq", "df", "pvalue", "rmsea",
                   "rmsea.ci.lower", "rmsea.ci.upper", "cfi", "tli", "srmr")))
    fail(what, ": m.csv names", ours$measures$measure)
  cat(sprintf(paste("%s: log-likelihood %.4f (lavaan %.4f), %d estimates, the farthest %.1e",
                    "apart, standard errors %.1e apart\n"),
              what, logl, fitMeasures(r, "logl"), length(rows), worst[1], worst[2]))
}

occasions <- 5
compare("univariate dual", 0, simulate_univariate(5))
compare("univariate dual, no value missing", 0, simulate_univariate(5), missing = 0)
compare("proportional change alone", 0, simulate_univariate(5, slope = FALSE),
        "--change=proportional")
compare("constant change alone", 0, simulate_univariate(5, beta = 0), "--change=constant")
compare("coupling from y to x alone", 1, simulate_bivariate(5, x_to_y = 0), "--coupling=y-to-x")
compare("x without proportional change", 1, simulate_bivariate(5), "--x-change=constant")
compare("bivariate dual", 1, simulate_bivariate(5))
compare("change-to-change couplings", 1, simulate_bivariate(5, change_y_to_x = 0.15),
        "--change-coupling=y-to-x")
compare("free residuals", 0, simulate_univariate(5, residual = c(0.3, 0.5, 0.8, 0.4, 1.2)),
        "--residuals=free")
compare("unequal intervals", 0, simulate_univariate(7)[, c(1, 2, 3, 5, 7)], "--times=0,1,2,4,6")
# Two indicators of each level: the second a level's 0.8 times plus 2 and noise.
levels <- simulate_univariate(5, residual = 0.01)
indicators <- do.call(cbind, lapply(1:5, function(i) {
  cbind(levels[, i] + rnorm(persons, sd = 0.7), 2 + 0.8 * levels[, i] + rnorm(persons, sd = 0.5))
}))
compare("two indicators", 0, indicators, "--indicators=2")
# Covariates predicting the initial levels and slopes: age moves every level, sex none; ten
# cases lack their age, which both leave out.
covariates <- function() {
  age <- rnorm(persons, 40, 10)
  cbind(age = age, sex = rbinom(persons, 1, 0.5))
}
age <- covariates()
compare("covariates", 0, simulate_univariate(5) + 0.1 * age[, "age"], c(
  "--columns=y1 y2 y3 y4 y5 age sex", "--covariates=age sex"), age, given_missing = 10)
age <- covariates()
compare("bivariate covariates", 1, simulate_bivariate(5) + 0.05 * age[, "age"], c(
  "--columns=y1 y2 y3 y4 y5 x1 x2 x3 x4 x5 age sex", "--covariates=age"), age)
# Groups: two populations apart in their proportional change, the residual held equal; a third
# code in the file, which no group takes.
codes <- c(1, 2)
grouped <- rbind(simulate_univariate(5, beta = -0.2), simulate_univariate(5, beta = -0.1))
code <- cbind(group = rep(c(1, 2, 3), times = c(persons, persons - 100, 100)))
compare("groups", 0, grouped, c("--columns=y1 y2 y3 y4 y5 group", "--groups=group",
                                "--group-codes=1=girls 2=boys", "--equal=resvar_y"),
        code, c("girls", "boys"))
age <- rnorm(2 * persons, 40, 10)
compare("groups with a covariate", 0, grouped + 0.1 * age, c(
  "--columns=y1 y2 y3 y4 y5 age group", "--groups=group", "--group-codes=1=girls 2=boys",
  "--covariates=age", "--equal=change"), cbind(age, code), c("girls", "boys"), 20)
# More parameters than moments: both say the model is not identified (lavaan, that its
# estimates' covariance matrix is not positive definite), and neither has a chi-square.
occasions <- 2
data <- simulate_univariate(2)
write.table(round(data, 5), "fit.dat", row.names = FALSE, col.names = FALSE)
system2(ldsgen, c("-q", "-m", "0", "-d", "fit.dat", "-n", "2", "--lavaan=s.R", "s.inp"),
        stdout = FALSE, stderr = FALSE)
said <- suppressWarnings(system2(ldsgen, c("--fit", "-m", "0", "-d", "fit.dat", "-n", "2",
                                           "--measures=m.csv"), stdout = FALSE, stderr = TRUE))
warned <- character()
invisible(withCallingHandlers(capture.output(source("s.R", local = new.env())),
                    warning = function(w) {
                      warned <<- c(warned, conditionMessage(w))
                      invokeRestart("muffleWarning")
                    }))
ours <- read.csv("m.csv")
if (!any(grepl("is not identified with 2 occasions", said)) ||
    !any(grepl("symptom that the model is not identified", said)) ||
    !any(grepl("not identified", warned)) || !is.na(ours$value[ours$measure == "chisq"]))
  fail("not identified: ldsgen says", said, "; lavaan", warned)
cat("not identified: both say so\n")
if (failures > 0) quit(status = 1)
