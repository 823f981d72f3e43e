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

# What ldsgen says of each number of occasions, and the script it writes (v2.inp, v3.inp, ...),
# read by lavaan only where it is checked.
said_at <- function(options, n) {
  script <- paste0("v", n, ".inp")
  unlink(script)
  said <- suppressWarnings(system2(ldsgen, c(options, "-d", "d.dat", "-n", n, script),
                                   stdout = FALSE, stderr = TRUE))
  list(script = if (file.exists(script)) script, warned = any(grepl("not identified", said)))
}

# Identification only grows with the occasions: the moments of the first n occasions are the
# same functions of the same parameters at n + 1 (an occasion more adds its own moments, and at
# most its own residual variance). So where ldsgen warns up to some n and not after, lavaan's
# Jacobian at the last n warned and at the first not warned proves every n; elsewhere every n is
# checked. A model with more free parameters than the data have means, variances and
# covariances (`parameters(n)`, where given: the count lavaan's is held to) is not identified
# without a Jacobian. ldsgen itself is asked at every n (it takes milliseconds; lavaan's reading
# takes most of the time). Returns, for each n, whether ldsgen says the model is identified, and
# the free parameters lavaan counts at the first n whose Jacobian was taken.
identification <- function(label, options, ns, variables, parameters = NULL) {
  runs <- lapply(ns, function(n) said_at(options, n))
  warned <- sapply(runs, `[[`, "warned")
  written <- !sapply(runs, function(r) is.null(r$script))
  if (!all(written)) fail(label, ": ldsgen wrote no script at", ns[!written], "occasions")
  k <- which(written)
  w <- warned[k]
  checked <- if (all(diff(w) <= 0)) unique(c(k[which(!w)[1]], k[max(c(0, which(w)))])) else k
  checked <- checked[!is.na(checked) & checked > 0]
  moments <- function(n) {
    p <- length(variables(n))
    p + p * (p + 1) / 2
  }
  count <- NULL
  for (i in checked) {
    if (warned[i] && !is.null(parameters) && !is.null(count) &&
        parameters(ns[i]) > moments(ns[i])) next
    r <- jacobian_rank(lavaan_model(runs[[i]]$script), variables(ns[i]))
    if (is.null(count)) count <- c(n = ns[i], parameters = r$parameters)
    if (warned[i] == r$identified)
      fail(label, "at", ns[i], "occasions: rank", r$rank, "of", r$parameters,
           if (warned[i]) "but ldsgen warns" else "and ldsgen does not warn")
  }
  list(identified = ifelse(written, !warned, NA), count = count)
}

for (k in seq_len(nrow(variants))) {
  v <- variants[k, ]
  name <- paste(na.omit(unlist(v)), collapse = " ")
  variables <- function(n) c(paste0("y", 1:n), if (v$model == "bi") paste0("x", 1:n))
  # With 2 occasions no change follows another: ldsgen refuses a change coupling there.
  id <- identification(name, options_of(v), if (v$change != "none") 3:4 else 2:4, variables,
                       function(n) expected_parameters(v, n))
  n <- id$count[["n"]]
  count <- id$count[["parameters"]]
  if (count != expected_parameters(v, n))
    fail(name, ": lavaan counts", count, "free parameters at", n, "occasions, the model has",
         expected_parameters(v, n))
  identified <- c(if (v$change != "none") NA, id$identified)
  cat(sprintf("%-40s %2d free parameters at %d; identified at 2, 3, 4 occasions: %s\n", name,
              count, n, paste(ifelse(identified, "yes", "no"), collapse = ", ")))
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
      k <- as.numeric(sub("--indicators=", "", options[1]))
      variables <- function(n) {
        names <- function(stem) paste0(stem, rep(1:n, each = k), rep(letters[1:k], n))
        c(names("y"), if (model == "bi") names("x"))
      }
      label <- paste(model, change, paste(options, collapse = " "))
      id <- identification(label, c("-m", model, paste0("--change=", change), options), 2:4,
                           variables)
      cat(sprintf("%-40s identified at 2, 3, 4 occasions: %s\n", label,
                  paste(ifelse(id$identified, "yes", "no"), collapse = ", ")))
    }
  }
}

if (failures == 0) {
  cat("every variant has the free parameters its definition holds, and ldsgen warns exactly",
      "where it is not identified\n")
  quit(status = 0)
}
quit(status = 1)
