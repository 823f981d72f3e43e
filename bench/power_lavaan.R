# The speed of ldsgen's Monte Carlo power against lavaan fitting the same replications, on the
# same machine: the bivariate dual model at 5 occasions, a coupling tested, N = 250 with 10% of
# the values missing at random, each replication fitted with and without the coupling. ldsgen:
# the whole `ldsgen --power` process with 1,000 replications (and the analytic power of 20
# numbers of cases); lavaan: 20 replications (drawn at the population's moments, each fitted
# twice by FIML), scaled to 1,000.
# Usage: Rscript bench/power_lavaan.R LDSGEN [JOBS]
args <- commandArgs(trailingOnly = TRUE)
ldsgen <- normalizePath(args[1])
jobs <- if (length(args) > 1) args[2] else "2"
suppressPackageStartupMessages({ library(lavaan); library(MASS) })
setwd(tempdir())
set.seed(20261214)
values <- "--set=coupling_x_to_y=0.1,beta_y=-0.2,beta_x=-0.2,resvar_y=0.5,resvar_x=0.5"
common <- c("--power", "-m", "bi", "-n", "5", values, "--test=coupling_x_to_y",
            "--missing-rate=0.1")
ours <- system.time(system2(ldsgen, c(common, "--cases=250", "--replications=1000",
                                      paste0("--jobs=", jobs)), stdout = FALSE))[["elapsed"]]
analytic <- system.time(system2(ldsgen, c(common, "--cases=50:1000:50"),
                                stdout = FALSE))[["elapsed"]]
# lavaan's replications: the population's moments from ldsgen's own R script with every value
# fixed at the population's (the defaults ldsgen takes: variances 1, the rest 0).
unlink(c("s.inp", "s.R"))
system2(ldsgen, c("-q", "-m", "bi", "-d", "d.dat", "-n", "5", "--lavaan=s.R", "s.inp"))
lines <- readLines("s.R")
from <- which(lines == "model <- '")
to <- which(lines == "'")
model <- paste(lines[(from + 1):(to[to > from][1] - 1)], collapse = "\n")
table <- lavaanify(model, meanstructure = TRUE)
given <- c(coupling_x_to_y = 0.1, beta_y = -0.2, beta_x = -0.2, resvar_y = 0.5, resvar_x = 0.5)
free <- which(table$free > 0)
table$ustart[free] <- ifelse(table$label[free] %in% names(given), given[table$label[free]],
                             ifelse(table$op[free] == "~~" & table$lhs[free] == table$rhs[free],
                                    1, 0))
table$free[free] <- 0L
variables <- lavNames(table, "ov")
fixed <- lavaan(table, sample.cov = diag(length(variables)) * 1 +
                  matrix(0, length(variables), length(variables),
                         dimnames = list(variables, variables)),
                sample.mean = setNames(rep(0, length(variables)), variables), sample.nobs = 10,
                meanstructure = TRUE, warn = FALSE)
implied <- lavInspect(fixed, "implied")
restricted <- gsub("coupling_x_to_y\\*", "0*", model)
theirs <- system.time(for (r in 1:20) {
  data <- mvrnorm(250, implied$mean, implied$cov)
  data[matrix(runif(length(data)) < 0.1, nrow(data))] <- NA
  data <- as.data.frame(data)
  lavaan(model, data = data, meanstructure = TRUE, missing = "fiml", warn = FALSE)
  lavaan(restricted, data = data, meanstructure = TRUE, missing = "fiml", warn = FALSE)
})[["elapsed"]] * 1000 / 20
cat(sprintf(paste0("ldsgen --power, 1,000 replications on %s jobs: %.1f s; lavaan, 20 ",
                   "replications scaled to 1,000: %.0f s: lavaan takes %.0f times as long\n",
                   "analytic power of 20 numbers of cases: %.2f s\n"),
            jobs, ours, theirs, theirs / ours, analytic))
