# Reads every model ldsgen can write (each change kind for the univariate model; each pair of
# change kinds and each coupling for the bivariate, with and without change-to-change couplings)
# with a real SEM engine, lavaan, and checks:
# - lavaan counts as many free parameters as the model's definition holds, counted by hand here:
#   no parameter is freed by an engine's default that the model means to be zero;
# - the model is identified (the Jacobian of the implied means and covariances with respect to
#   the free parameters has full column rank) from the number of occasions at which ldsgen stops
#   warning that it is not, and not before.
# Usage: Rscript variants.R LDSGEN [WORK_DIR]. Exit 0 when all hold; 77 (skipped) without
# lavaan; 1 otherwise.
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))))
source(file.path(here, "setup.R"))

changes <- c("dual", "proportional", "constant", "none")
couplings <- c("both", "y-to-x", "x-to-y", "none")
variants <- rbind(
  data.frame(model = "uni", y = changes, x = NA, coupling = NA),
  expand.grid(model = "bi", y = changes, x = changes, coupling = couplings,
              stringsAsFactors = FALSE))
variants$residuals <- "equal"
variants$change <- "none"
# The same with residual variances free at each occasion.
free <- variants
free$residuals <- "free"
# Change-to-change couplings, both ways and one way, with the levels coupled both ways or not.
changes_coupled <- expand.grid(model = "bi", y = changes, x = changes, coupling = c("both", "none"),
                               residuals = "equal", change = c("both", "y-to-x"),
                               stringsAsFactors = FALSE)
# ldsgen refuses them where a variable has no change of its own.
changes_coupled <- changes_coupled[changes_coupled$coupling == "both" |
                                     (changes_coupled$y != "none" & changes_coupled$x != "none"), ]
variants <- rbind(variants, free, changes_coupled)

# The free parameters by the model's definition: the means, variances and covariances of the
# initial levels and slopes; one proportional change per variable that has it; one coupling per
# direction; the residual variance (and in the bivariate model both variances and their
# covariance), each held equal over the occasions, or the variances free at each of n.
expected_parameters <- function(v, n) {
  slope <- function(change) change %in% c("dual", "constant")
  proportional <- function(change) change %in% c("dual", "proportional")
  residual <- if (v$residuals == "free") n else 1
  if (v$model == "uni") {
    factors <- 1 + slope(v$y)
    return(factors + factors * (factors + 1) / 2 + proportional(v$y) + residual)
  }
  factors <- 2 + slope(v$y) + slope(v$x)
  directions <- function(which) switch(which, both = 2, "y-to-x" = 1, "x-to-y" = 1, none = 0)
  factors + factors * (factors + 1) / 2 + proportional(v$y) + proportional(v$x) +
    directions(v$coupling) + directions(v$change) + 2 * residual + 1
}

options_of <- function(v) {
  o <- c("-m", v$model, paste0("--y-change=", v$y), paste0("--residuals=", v$residuals))
  if (v$model == "bi") o <- c(o, paste0("--x-change=", v$x), paste0("--coupling=", v$coupling),
                             paste0("--change-coupling=", v$change))
  o
}

# ldsgen's script for the variant at n occasions, and what it said on standard error.
script_of <- function(v, n) {
  unlink("v.inp")
  said <- suppressWarnings(system2(ldsgen, c(options_of(v), "-d", "d.dat", "-n", n, "v.inp"),
                                   stdout = FALSE, stderr = TRUE))
  list(model = lavaan_model("v.inp"), said = paste(said, collapse = "\n"))
}

for (k in seq_len(nrow(variants))) {
  v <- variants[k, ]
  name <- paste(na.omit(unlist(v)), collapse = " ")
  variables <- function(n) c(paste0("y", 1:n), if (v$model == "bi") paste0("x", 1:n))
  s <- script_of(v, 5)
  count <- free_parameters(s$model, variables(5))
  if (count != expected_parameters(v, 5))
    fail(name, ": lavaan counts", count, "free parameters, the model has",
         expected_parameters(v, 5))
  # With 2 occasions no change follows another: ldsgen refuses a change coupling there.
  identified <- sapply(2:4, function(n) {
    if (n == 2 && v$change != "none") return(NA)
    s <- script_of(v, n)
    r <- jacobian_rank(s$model, variables(n))
    warned <- grepl("not identified", s$said)
    if (warned == r$identified)
      fail(name, "at", n, "occasions: rank", r$rank, "of", r$parameters,
           if (warned) "but ldsgen warns" else "and ldsgen does not warn")
    r$identified
  })
  cat(sprintf("%-40s %2d free parameters; identified at 2, 3, 4 occasions: %s\n", name, count,
              paste(ifelse(identified, "yes", "no"), collapse = ", ")))
}

# Unequal intervals: with phantom levels between the occasions, ldsgen warns exactly where
# lavaan's Jacobian falls short at the times given.
for (times in c("0 2 4", "0 3", "0 1 3", "0 2", "0 1 2 4 6")) {
  for (change in c("dual", "proportional", "constant")) {
    n <- length(strsplit(times, " ")[[1]])
    unlink("v.inp")
    said <- suppressWarnings(system2(ldsgen, c("-m", "uni", paste0("--change=", change),
                                               paste0("--times='", times, "'"), "-d", "d.dat",
                                               "-n", n, "v.inp"), stdout = FALSE, stderr = TRUE))
    r <- jacobian_rank(lavaan_model("v.inp"), paste0("y", 1:n))
    warned <- any(grepl("not identified", said))
    if (warned == r$identified)
      fail("times", times, change, ": rank", r$rank, "of", r$parameters,
           if (warned) "but ldsgen warns" else "and ldsgen does not warn")
    cat(sprintf("%-40s identified: %s\n", paste("uni", change, "at times", times),
                if (r$identified) "yes" else "no"))
  }
}

# Several indicators: ldsgen warns exactly where lavaan's Jacobian falls short, at 2 to 4
# occasions, for each change kind, both invariances and both kinds of residuals.
for (model in c("uni", "bi")) {
  for (change in c("dual", "proportional", "constant", "none")) {
    for (options in list("--indicators=2", c("--indicators=3", "--invariance=weak"),
                         c("--indicators=2", "--residuals=free"))) {
      identified <- sapply(2:4, function(n) {
        unlink("v.inp")
        said <- suppressWarnings(system2(ldsgen, c("-m", model, paste0("--change=", change),
                                                   options, "-d", "d.dat", "-n", n, "v.inp"),
                                         stdout = FALSE, stderr = TRUE))
        k <- as.numeric(sub("--indicators=", "", options[1]))
        names <- function(stem) paste0(stem, rep(1:n, each = k), rep(letters[1:k], n))
        r <- jacobian_rank(lavaan_model("v.inp"), c(names("y"), if (model == "bi") names("x")))
        warned <- any(grepl("not identified", said))
        if (warned == r$identified)
          fail(model, change, options, "at", n, ": rank", r$rank, "of", r$parameters,
               if (warned) "but ldsgen warns" else "and ldsgen does not warn")
        r$identified
      })
      cat(sprintf("%-40s identified at 2, 3, 4 occasions: %s\n",
                  paste(model, change, paste(options, collapse = " ")),
                  paste(ifelse(identified, "yes", "no"), collapse = ", ")))
    }
  }
}

if (failures == 0) {
  cat("every variant has the free parameters its definition holds, and ldsgen warns exactly",
      "where it is not identified\n")
  quit(status = 0)
}
quit(status = 1)
