# The speed of ldsgen's comparison of the family against lavaan fitting the same variants, on the
# same machine: the 16 variants of `--compare=coupling,change` of the bivariate model at 5
# occasions, 2,000 cases with 10% of the values missing at random. Each time is the median of
# RUNS runs (default 3).
# ldsgen: the whole `ldsgen --compare` process on JOBS jobs (default 2): reading the file, fitting
# every variant, the table and the nested tests. lavaan: each variant fitted by the lavaan() call
# of ldsgen's own R script of it (`--lavaan` with the variant's options) on the data already
# read, then anova() of each pair ldsgen tests.
# Usage: Rscript bench/compare_lavaan.R LDSGEN [RUNS] [JOBS]
args <- commandArgs(trailingOnly = TRUE)
ldsgen <- normalizePath(args[1])
runs <- if (length(args) > 1) as.integer(args[2]) else 3L
jobs <- if (length(args) > 2) args[3] else "2"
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
compare_args <- c("--compare=coupling,change", "-m", "bi", "-d", "bench.dat", "-n", "5",
                  paste0("--jobs=", jobs))
ours <- timed(function() system2(ldsgen, compare_args, stdout = FALSE), runs)
# The variants and the pairs tested, as ldsgen names them.
unlink(c("c.csv", "t.csv"))
system2(ldsgen, c(compare_args, "--comparison=c.csv", "--tests=t.csv"), stdout = FALSE)
variants <- read.csv("c.csv", stringsAsFactors = FALSE)
tests <- read.csv("t.csv", stringsAsFactors = FALSE)
# Each variant's lavaan() call from its own script, with the data its script reads read once.
calls <- lapply(seq_len(nrow(variants)), function(k) {
  unlink(c("s.inp", "s.R"))
  system2(ldsgen, c("-q", "-m", "bi", "-d", "bench.dat", "-n", "5",
                    paste0("--coupling=", variants$coupling[k]),
                    paste0("--change=", variants$change[k]), "--lavaan=s.R", "s.inp"))
  lines <- readLines("s.R")
  at <- grep("^fit <- ", lines)
  env <- new.env()
  eval(parse(text = lines[seq_len(at - 1)]), envir = env)
  list(env = env, call = parse(text = lines[at:length(lines)])[[1]])
})
theirs <- timed(function() {
  fits <- lapply(calls, function(v) suppressWarnings(eval(v$call, envir = v$env)))
  names(fits) <- variants$variant
  for (k in seq_len(nrow(tests)))
    suppressWarnings(anova(fits[[tests$restricted[k]]], fits[[tests$general[k]]]))
}, runs)
cat(sprintf(paste0("ldsgen --compare (%d variants, %d tests, %s jobs) %.3f s, lavaan's %d fits ",
                   "and anova() %.2f s: lavaan takes %.1f times as long\n"),
            nrow(variants), nrow(tests), jobs, ours, nrow(variants), theirs, theirs / ours))
