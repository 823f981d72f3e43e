# ldsgen's standardized solution and Wald intervals against lavaan's of ldsgen's own R script, on
# data simulated from my own population models with 10% of the values missing at random: every
# statement's std.all and std.lv within 1e-4, their delta-method standard errors within 1e-3
# (relative), and the 95% and 90% intervals of the estimates and of std.all within 1e-4 (relative
# above 1), for the univariate and bivariate dual models, two groups, a covariate and two
# indicators of each level.
# Usage: Rscript standardized.R LDSGEN WORK_DIR PROBE. Exit 0 when all hold; 77 (skipped)
# without lavaan.
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))))
source(file.path(here, "setup.R"))
probe <- normalizePath(commandArgs(trailingOnly = TRUE)[3])
set.seed(20261215)

# How far apart two standard errors are, relative; a variance that standardizes to 1 has none.
relative <- function(ours, theirs) if (isTRUE(theirs == 0)) abs(ours) else abs(ours / theirs - 1)

compare <- function(what, code, data, options = character(), given = NULL, codes = NULL) {
  data[sample(length(data), round(0.1 * length(data)))] <- NA
  if (!is.null(given)) data <- cbind(data, given)
  write.table(round(data, 5), "fit.dat", row.names = FALSE, col.names = FALSE, na = ".")
  unlink("s.R")
  n <- as.character(occasions)
  model <- c(options, "-m", code, "-d", "fit.dat", "-n", n)
  status <- system2(ldsgen, c(shQuote(model), "--lavaan=s.R", "-q", "s.inp"), stdout = FALSE,
                    stderr = FALSE)
  if (status != 0) stop("ldsgen exited with status ", status)
  env <- new.env()
  capture.output(suppressWarnings(source("s.R", local = env)))
  r <- env$fit
  std_all <- standardizedSolution(r)
  std_lv <- standardizedSolution(r, type = "std.lv")
  worst <- c(0, 0, 0)
  for (level in c(0.95, 0.9)) {
    out <- system2(probe, c(level, shQuote(model)), stdout = TRUE, stderr = FALSE)
    if (!is.null(attr(out, "status"))) return(fail(what, ": the probe exited with",
                                                   attr(out, "status")))
    rows <- read.table(text = out, colClasses = c(rep("character", 5), rep("numeric", 10)),
                       col.names = c("lhs", "op", "rhs", "group", "label", "est", "se", "std.lv",
                                     "std.all", "se.std", "ci.lower", "ci.upper", "std.ci.lower",
                                     "std.ci.upper", "se.std.lv"))
    rows$rhs[rows$rhs == "-"] <- ""
    estimates <- parameterEstimates(r, level = level)
    all <- standardizedSolution(r, level = level)
    free <- !is.na(estimates$z)
    if (nrow(rows) != sum(free)) fail(what, ": the probe has", nrow(rows), "rows, lavaan",
                                      sum(free))
    # lavaan numbers the groups in the order the script gives their codes.
    group_of <- function(table) {
      if (is.null(table$group)) "-" else as.character(codes[table$group])
    }
    for (k in seq_len(nrow(rows))) {
      t <- rows[k, ]
      at <- function(table) {
        which(table$lhs == t$lhs & table$op == t$op & table$rhs == t$rhs & group_of(table) == t$group)
      }
      i <- at(estimates)
      j <- at(std_all)
      l <- at(std_lv)
      if (length(i) != 1 || length(j) != 1 || length(l) != 1) {
        fail(what, ": the row", t$lhs, t$op, t$rhs, t$group, "is not lavaan's once")
        next
      }
      near <- function(ours, theirs) abs(ours - theirs) <= 1e-4 * max(1, abs(theirs))
      off <- c(abs(t$std.all - std_all$est.std[j]), abs(t$std.lv - std_lv$est.std[l]),
               max(relative(t$se.std, std_all$se[j]), relative(t$se.std.lv, std_lv$se[l])))
      worst <- pmax(worst, off)
      if (!isTRUE(all(off[1:2] <= 1e-4) && off[3] <= 1e-3))
        fail(what, ": the row", t$lhs, t$op, t$rhs, t$group, "std.all", t$std.all, t$se.std,
             "std.lv", t$std.lv, t$se.std.lv, "against lavaan's", std_all$est.std[j],
             std_all$se[j], std_lv$est.std[l], std_lv$se[l])
      if (!isTRUE(near(t$ci.lower, estimates$ci.lower[i]) &&
                  near(t$ci.upper, estimates$ci.upper[i]) &&
                  near(t$std.ci.lower, all$ci.lower[j]) && near(t$std.ci.upper, all$ci.upper[j])))
        fail(what, ": the", level, "intervals of", t$lhs, t$op, t$rhs, t$group,
             t$ci.lower, t$ci.upper, t$std.ci.lower, t$std.ci.upper, "against lavaan's",
             estimates$ci.lower[i], estimates$ci.upper[i], all$ci.lower[j], all$ci.upper[j])
    }
  }
  cat(sprintf("%s: %d statements, std.all %.1e and std.lv %.1e apart, their SEs %.1e\n",
              what, nrow(rows), worst[1], worst[2], worst[3]))
}

occasions <- 5
compare("univariate dual", 0, simulate_univariate(5))
compare("bivariate dual", 1, simulate_bivariate(5))
# Two populations apart in their proportional change, the residual variance held equal.
grouped <- rbind(simulate_univariate(5, beta = -0.2), simulate_univariate(5, beta = -0.1))
code <- cbind(group = rep(c(1, 2), each = persons))
compare("groups", 0, grouped, c("--columns=y1 y2 y3 y4 y5 group", "--groups=group",
                                "--group-codes=1=girls 2=boys", "--equal=resvar_y"),
        code, c(1, 2))
# A covariate predicting the initial level and slope: std.all scales its effects by its data's
# standard deviation.
age <- rnorm(persons, 40, 10)
compare("covariate", 0, simulate_univariate(5) + 0.1 * age,
        c("--columns=y1 y2 y3 y4 y5 age", "--covariates=age"), cbind(age = age))
# Two indicators of each level, the second a level's 0.8 times plus 2 and noise: loadings and
# intercepts standardized by the measured variables' standard deviations.
levels <- simulate_univariate(5, residual = 0.01)
indicators <- do.call(cbind, lapply(1:5, function(i) {
  cbind(levels[, i] + rnorm(persons, sd = 0.7), 2 + 0.8 * levels[, i] + rnorm(persons, sd = 0.5))
}))
compare("two indicators", 0, indicators, "--indicators=2")
if (failures > 0) quit(status = 1)
