# The fit on files with many missing-data patterns, its time against lavaan's and its peak
# memory: writes the files, runs `ldsgen --fit` on each under GNU time (its wall time and peak
# RSS) and lavaan on the first (the lavaan() call on the data already read, as ldsgen's R script
# makes it).
#   sparse:     1,000 cases, univariate, 30 occasions, 80% of the values missing
#   bivariate:  2,000 cases, bivariate, 30 occasions, 30% missing
#   many:       100,000 cases, univariate, 30 occasions, 30% missing (nearly every case its own
#               pattern)
#   indicators: 1,000 cases, univariate, 3 indicators at 50 occasions, 30% missing
# Usage: Rscript bench/fit_patterns.R LDSGEN [SECONDS] [NAMES...]: SECONDS (default 600) ends a
# run of ldsgen that takes longer (its peak memory is then that of reading the file and fitting
# so far); NAMES picks files (default all).
args <- commandArgs(trailingOnly = TRUE)
ldsgen <- normalizePath(args[1])
limit <- if (length(args) > 1) args[2] else "600"
picked <- if (length(args) > 2) args[-(1:2)] else c("sparse", "bivariate", "many", "indicators")
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))))
source(file.path(here, "..", "tests", "sem", "simulate.R"))
suppressPackageStartupMessages(library(lavaan))
# The files stay in LDSGEN_BENCH_DIR where it is set.
work <- Sys.getenv("LDSGEN_BENCH_DIR", tempfile("ldsgen-bench-"))
dir.create(work, showWarnings = FALSE, recursive = TRUE)
setwd(work)

write_file <- function(data, missing, name) {
  data[sample(length(data), round(missing * length(data)))] <- NA
  write.table(round(data, 5), name, row.names = FALSE, col.names = FALSE, na = ".")
}

files <- list(
  sparse = function() {
    persons <<- 1000
    write_file(simulate_univariate(30, beta = -0.05), 0.8, "sparse.dat")
    c("-m", "0", "-n", "30")
  },
  bivariate = function() {
    persons <<- 2000
    write_file(simulate_bivariate(30), 0.3, "bivariate.dat")
    c("-m", "1", "-n", "30")
  },
  many = function() {
    persons <<- 100000
    write_file(simulate_univariate(30, beta = -0.05), 0.3, "many.dat")
    c("-m", "0", "-n", "30")
  },
  indicators = function() {
    persons <<- 1000
    levels <- simulate_univariate(50, beta = -0.05, residual = 0.01)
    data <- do.call(cbind, lapply(1:50, function(i) {
      cbind(levels[, i] + rnorm(persons, sd = 0.7), 2 + 0.8 * levels[, i] + rnorm(persons, sd = 0.5),
            1 + 1.2 * levels[, i] + rnorm(persons, sd = 0.6))
    }))
    write_file(data, 0.3, "indicators.dat")
    c("-m", "0", "-n", "50", "--indicators=3")
  })

for (name in picked) {
  set.seed(20261214)  # each file the same whichever are made before it
  options <- files[[name]]()
  file <- paste0(name, ".dat")
  system2("/usr/bin/time", c("-v", "timeout", limit, ldsgen, "--fit", options, "-d", file),
          stdout = "report.txt", stderr = "said.txt")
  report <- readLines("report.txt")
  said <- readLines("said.txt")
  field <- function(label) sub(".*: ", "", grep(label, said, value = TRUE, fixed = TRUE)[1])
  warnings <- grep("^ldsgen: ", said, value = TRUE)
  cat(sprintf("%s: %.1f MB file, ldsgen --fit %s (m:ss), peak RSS %.1f MB, status %s, %s%s\n",
              name, file.size(file) / 1e6, field("Elapsed (wall clock) time"),
              as.numeric(field("Maximum resident set size")) / 1024, field("Exit status"),
              paste(c(grep("^chisq ", report, value = TRUE), "no chi-square")[1]),
              paste0("\n  ", warnings, collapse = "")))
  if (name == "sparse") {
    unlink(c("s.inp", "s.R"))
    system2(ldsgen, c(options, "-q", "-d", file, "--lavaan=s.R", "s.inp"))
    env <- new.env()
    lines <- readLines("s.R")
    eval(parse(text = lines[seq_len(grep("^fit <- ", lines) - 1)]), envir = env)
    warned <- character()
    theirs <- system.time(withCallingHandlers(
      fit <- lavaan(env$model, data = env$data, meanstructure = TRUE, missing = "fiml"),
      warning = function(w) {
        warned <<- c(warned, conditionMessage(w))
        invokeRestart("muffleWarning")
      }))[["elapsed"]]
    cat(sprintf("  lavaan() %.1f s, chi-square %s%s\n", theirs,
                tryCatch(format(fitMeasures(fit, "chisq")), error = function(e) "none"),
                paste0("\n  lavaan: ", substr(warned, 1, 160), collapse = "")))
  }
}
