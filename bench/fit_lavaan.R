# The speed of ldsgen's own fit against lavaan's, on the same machine: the bivariate dual model at
# 5 occasions, 2,000 cases with 10% of the values missing at random. Each time is the median of
# RUNS runs (default 3; ldsgen's of five times as many, its runs being short and the noise of a
# busy machine large beside them).
# ldsgen: the whole `ldsgen --fit` process (reading the file, fitting, standard errors and fit
# measures); lavaan: its lavaan() call on the data already read, as the R script makes it.
# The same with robust ML (MLR).
# Usage: Rscript bench/fit_lavaan.R LDSGEN [RUNS]
args <- commandArgs(trailingOnly = TRUE)
ldsgen <- normalizePath(args[1])
runs <- if (length(args) > 1) as.integer(args[2]) else 3L
# The median wall time of `times` calls of f.
timed <- function(f, times) {
  median(vapply(seq_len(times), function(i) system.time(f())[["elapsed"]], numeric(1)))
}
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))))
source(file.path(here, "..", "tests", "sem", "simulate.R"))
suppressPackageStartupMessages(library(lavaan))
setwd(tempdir())
set.seed(20261213)
data <- simulate_bivariate(5)
data[sample(length(data), round(0.1 * length(data)))] <- NA
write.table(round(data, 5), "bench.dat", row.names = FALSE, col.names = FALSE, na = ".")
unlink(c("s.inp", "s.R"))
system2(ldsgen, c("-q", "-m", "bi", "-d", "bench.dat", "-n", "5", "--lavaan=s.R", "s.inp"))
fit_args <- c("--fit", "-m", "bi", "-d", "bench.dat", "-n", "5")
ours <- timed(function() system2(ldsgen, fit_args, stdout = FALSE), 5 * runs)
env <- new.env()
lines <- readLines("s.R")
eval(parse(text = lines[seq_len(grep("^fit <- ", lines) - 1)]), envir = env)
theirs <- timed(function() lavaan(env$model, data = env$data, meanstructure = TRUE,
                                  missing = "fiml"), runs)
cat(sprintf("ldsgen --fit %.3f s, lavaan() %.3f s: lavaan takes %.1f times as long\n", ours, theirs,
            theirs / ours))
# Robust ML (MLR): ldsgen reads the file a second time for the cases' scores; lavaan's MLR.
ours_mlr <- timed(function() system2(ldsgen, c(fit_args, "--estimator=mlr"), stdout = FALSE),
                  5 * runs)
theirs_mlr <- timed(function() lavaan(env$model, data = env$data, meanstructure = TRUE,
                                      missing = "fiml", estimator = "MLR"), runs)
cat(sprintf("MLR: ldsgen --fit %.3f s, lavaan() %.3f s: lavaan takes %.1f times as long\n",
            ours_mlr, theirs_mlr, theirs_mlr / ours_mlr))
