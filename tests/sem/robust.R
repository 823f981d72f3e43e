# Robust ML (lavaan's estimator = "MLR" with missing = "ml") against lavaan's fit of ldsgen's R
# script: on data from my own population models made skewed or heavy-tailed, with and without
# 10% of the values missing at random, the robust standard errors within 1e-3 (relative), the
# Yuan-Bentler scaled chi-square, its scaling factor and the baseline model's within 1e-4
# (relative above 1), and the scaled and robust CFI, TLI and RMSEA with their intervals within
# 1e-4; for the univariate and bivariate dual models, groups and a covariate.
# Usage: Rscript robust.R LDSGEN [WORK_DIR], the robust numbers' program in LDSGEN_ROBUST_PROBE.
# Exit 0 when all hold; 77 (skipped) without lavaan.
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))))
source(file.path(here, "setup.R"))
set.seed(20261215)
probe <- Sys.getenv("LDSGEN_ROBUST_PROBE")
persons <- 1000


# Values far from normal: skewed (a centred chi-square with 2 degrees of freedom) or heavy-tailed
# (Student's t with 5), added to each value.
skewed <- function(data) data + (matrix(rchisq(length(data), 2), nrow(data)) - 2) / 2
heavy <- function(data) data + 0.7 * matrix(rt(length(data), 5), nrow(data))

measured <- c("chisq.scaled", "pvalue.scaled", "chisq.scaling.factor", "baseline.chisq.scaled",
              "baseline.chisq.scaling.factor", "cfi.scaled", "tli.scaled", "cfi.robust",
              "tli.robust", "rmsea.scaled", "rmsea.ci.lower.scaled", "rmsea.ci.upper.scaled",
              "rmsea.robust", "rmsea.ci.lower.robust", "rmsea.ci.upper.robust")

compare <- function(what, code, data, options = character(), given = NULL, groups = character(),
                    missing = 0.1) {
  data[sample(length(data), round(missing * length(data)))] <- NA
  if (!is.null(given)) data <- cbind(data, given)
  write.table(round(data, 5), "robust.dat", row.names = FALSE, col.names = FALSE, na = ".")
  n <- as.character(occasions)
  unlink("s.R")
  status <- system2(ldsgen, c(shQuote(options), "--lavaan=s.R", "-q", "-m", code, "-d",
                              "robust.dat", "-n", n, "s.inp"), stdout = FALSE, stderr = FALSE)
  if (status != 0) return(fail(what, ": ldsgen exited with status", status))
  out <- suppressWarnings(system2(probe, c(shQuote(options), "--fit", "-m", code, "-d",
                                           "robust.dat", "-n", n), stdout = TRUE, stderr = FALSE))
  if (!is.null(attr(out, "status"))) return(fail(what, ": the probe exited with", attr(out, "status")))
  # ldsgen's script, its call to lavaan asking for robust ML.
  script <- readLines("s.R")
  call <- grep("missing = \"fiml\")", script, fixed = TRUE)
  if (length(call) != 1) return(fail(what, ": the script's call to lavaan is not found"))
  script[call] <- sub("missing = \"fiml\")", "missing = \"fiml\", estimator = \"MLR\")",
                      script[call], fixed = TRUE)
  writeLines(script, "mlr.R")
  env <- new.env()
  capture.output(suppressWarnings(source("mlr.R", local = env)))
  r <- env$fit
  header <- grep("^estimates$", out)
  lines <- strsplit(out[seq_len(header - 1)], " ")
  ours <- setNames(as.numeric(sapply(lines, `[`, 2)), sapply(lines, `[`, 1))
  theirs <- fitMeasures(r)
  worst_measure <- 0
  for (m in measured) {
    off <- abs(ours[[m]] - theirs[[m]]) / max(1, abs(theirs[[m]]))
    if (!isTRUE(off <= 1e-4)) fail(what, ": the measure", m, ours[[m]], "against lavaan's", theirs[[m]])
    worst_measure <- max(worst_measure, off)
  }
  estimates <- parameterEstimates(r)
  worst <- held_to_lavaan(strsplit(out[-(1:header)], " "), estimates, groups, what)
  cat(sprintf(paste("%s: scaling factor %.4f (lavaan %.4f), robust RMSEA %.4f, CFI %.4f;",
                    "estimates %.1e apart, robust standard errors %.1e, measures %.1e\n"),
              what, ours[["chisq.scaling.factor"]], theirs[["chisq.scaling.factor"]],
              ours[["rmsea.robust"]], ours[["cfi.robust"]], worst[1], worst[2], worst_measure))
}

occasions <- 5
# The residuals unequal where the model holds them equal: a model that misfits, so that the
# measures are not at their bounds.
unequal <- c(0.3, 0.5, 0.8, 0.4, 1.2)
compare("univariate dual, skewed", 0, skewed(simulate_univariate(5, residual = unequal)))
compare("univariate dual, heavy tails, none missing", 0,
        heavy(simulate_univariate(5, residual = unequal)), missing = 0)
compare("bivariate dual, heavy tails", 1, heavy(simulate_bivariate(5)))
compare("bivariate dual, skewed, none missing", 1, skewed(simulate_bivariate(5)), missing = 0)
# Groups: two populations apart in their proportional change, the residual held equal; a third
# code in the file, which no group takes.
grouped <- heavy(rbind(simulate_univariate(5, beta = -0.2), simulate_univariate(5, beta = -0.1)))
code <- cbind(group = rep(c(1, 2, 3), times = c(persons, persons - 100, 100)))
compare("groups, heavy tails", 0, grouped,
        c("--columns=y1 y2 y3 y4 y5 group", "--groups=group", "--group-codes=1=girls 2=boys",
          "--equal=resvar_y"), code, c("girls", "boys"))
# A covariate that moves every level, conditioned on; ten cases lack it, which both leave out.
age <- rnorm(persons, 40, 10)
given <- cbind(age = age)
given[sample(persons, 10), 1] <- NA
compare("a covariate, skewed", 0, skewed(simulate_univariate(5, residual = unequal)) + 0.1 * age,
        c("--columns=y1 y2 y3 y4 y5 age", "--covariates=age"), given)
if (failures > 0) quit(status = 1)
