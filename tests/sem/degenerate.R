# ldsgen's fit (--fit) on data no fit can be trusted on, against what lavaan says of the same
# data with ldsgen's R script: where lavaan refuses (a column without values or with one, a value
# whose square overflows), ldsgen refuses with status 1 and no report; where lavaan warns that
# the latent variables' covariance matrix is not positive definite, ldsgen warns, and where
# lavaan does not, ldsgen does not; where lavaan leaves out cases with every value missing, ldsgen
# leaves out as many, says so, and finds lavaan's log-likelihood; where lavaan's unrestricted
# model has a singular covariance matrix (a column repeating another), ldsgen leaves the
# chi-square and the measures compared with it empty, and says why.
# Usage: Rscript degenerate.R LDSGEN [WORK_DIR]. Exit 0 when all hold; 77 (skipped) without
# lavaan.
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))))
source(file.path(here, "setup.R"))

status <- system2(ldsgen, c("--lavaan=s.R", "-q", "-m", "0", "-d", "fit.dat", "-n", "5", "s.inp"),
                  stdout = FALSE, stderr = FALSE)
if (status != 0) stop("ldsgen exited with status ", status)
script <- readLines("s.R")
model <- paste(script[grep("^model <- '", script):grep("^'$", script)[1]], collapse = "\n")
model <- eval(parse(text = sub("^model <- ", "", model)))

# Persons' values at 5 occasions: initial levels about 10, slopes about 2 correlating `r` with
# them (their variance `slopes`), proportional change -0.2.
simulate <- function(n, seed, slopes = 0.25, r = 0.3) {
  set.seed(seed)
  c <- r * sqrt(slopes)
  f <- matrix(rnorm(n * 2), n) %*% chol(matrix(c(1, c, c, slopes), 2))
  level <- f[, 1] + 10
  d <- matrix(0, n, 5, dimnames = list(NULL, paste0("y", 1:5)))
  for (j in 1:5) {
    d[, j] <- level + rnorm(n, sd = 0.7)
    level <- level + f[, 2] + 2 - 0.2 * level
  }
  as.data.frame(round(d, 4))
}

# lavaan's fit: its error, its warnings, its measures.
lavaan_says <- function(data) {
  warnings <- character()
  # (lavaan prints its table of the variables before an error.)
  capture.output(fit <- withCallingHandlers(
    tryCatch(lavaan(model, data = data, meanstructure = TRUE, missing = "fiml"),
             error = function(e) conditionMessage(e)),
    warning = function(w) {
      warnings <<- c(warnings, conditionMessage(w))
      invokeRestart("muffleWarning")
    }))
  list(error = if (is.character(fit)) fit else "", warnings = warnings,
       fit = if (is.character(fit)) NULL else fit)
}

# ldsgen's: its status, its report, what it says on standard error, its measures.
ldsgen_says <- function(data, options = character()) {
  write.table(data, "fit.dat", row.names = FALSE, col.names = FALSE, na = ".", quote = FALSE)
  unlink("m.csv")
  out <- suppressWarnings(system2(ldsgen, c("--fit", "-m", "0", "-d", "fit.dat", "-n", "5",
                                            "--measures=m.csv", options), stdout = TRUE, stderr = "err"))
  status <- attr(out, "status")
  list(status = if (is.null(status)) 0 else status, out = out, err = readLines("err"),
       measures = if (file.exists("m.csv")) read.csv("m.csv") else NULL)
}

# Refused by both.
base <- simulate(300, 1)
never <- base
never$y3 <- NA
once <- never
once$y3[7] <- 4
large <- base
large[1, 1] <- 1e160
for (case in list(list("a column without values", never, "the column y3 has no values"),
                  list("a column with one value", once, "the column y3 has one value"),
                  list("a value whose square overflows", large, "too large to fit"))) {
  theirs <- lavaan_says(case[[2]])
  ours <- ldsgen_says(case[[2]])
  if (theirs$error == "") fail(case[[1]], ": lavaan fitted it")
  if (ours$status != 1 || length(ours$out) > 0 || !any(grepl(case[[3]], ours$err, fixed = TRUE)))
    fail(case[[1]], ": ldsgen's status", ours$status, "saying", ours$err)
  cat(sprintf("%s: lavaan refuses it (%s), and ldsgen (%s)\n", case[[1]],
              gsub("\\s+", " ", sub("lavaan ERROR: ", "", theirs$error)),
              sub("^ldsgen: fit.dat: ", "", ours$err[length(ours$err)])))
}

# Cases with every value missing: left out by both, and said.
empty <- rbind(base, base[1:3, ] * NA)
theirs <- lavaan_says(empty)
ours <- ldsgen_says(empty)
if (!any(grepl("some cases are empty", theirs$warnings)))
  fail("empty cases: lavaan says nothing of them")
if (ours$status != 0 || !any(grepl("3 cases with every value missing left out", ours$err)))
  fail("empty cases: ldsgen's status", ours$status, "saying", ours$err)
logl <- ours$measures$value[ours$measures$measure == "logl"]
if (!isTRUE(abs(logl - fitMeasures(theirs$fit, "logl")) < 1e-4))
  fail("empty cases: log-likelihood", logl, "against lavaan's", fitMeasures(theirs$fit, "logl"))
cat(sprintf("3 empty cases: left out by both; log-likelihood %.4f (lavaan %.4f)\n", logl,
            fitMeasures(theirs$fit, "logl")))

# A column that repeats another: lavaan warns of its unrestricted covariance matrix; ldsgen
# leaves what is compared with it empty.
twice <- base
twice$y5 <- twice$y4
theirs <- lavaan_says(twice)
ours <- ldsgen_says(twice)
if (!any(grepl("smallest eigenvalue of the EM estimated", theirs$warnings)))
  fail("a repeated column: lavaan says nothing of it")
compared <- c("chisq", "pvalue", "rmsea", "rmsea.ci.lower", "rmsea.ci.upper", "cfi", "tli", "srmr")
if (is.null(ours$measures) || !all(is.na(ours$measures$value[ours$measures$measure %in% compared])) ||
    !any(grepl("the unrestricted model (every mean and covariance free) could not be fitted",
               ours$err, fixed = TRUE)))
  fail("a repeated column: ldsgen's measures", ours$measures$value, "saying", ours$err)
cat("a repeated column: lavaan warns of its unrestricted model, ldsgen leaves chi-square empty\n")

# The latent variables' covariance matrix: lavaan's warning and ldsgen's agree, on data whose
# initial level and slope correlate 0.99 (often estimated beyond 1) and on data where they
# correlate 0.3. Such data can lead a search astray, so ldsgen tries more starts.
said <- 0
for (seed in 1:6) {
  for (r in c(0.99, 0.3)) {
    data <- simulate(80, seed, slopes = 0.01, r = r)
    theirs <- lavaan_says(data)
    # Where lavaan's own search fails, there is no answer to hold ldsgen to.
    if (any(grepl("optimizer|not converge", theirs$warnings)) || theirs$error != "") next
    ours <- ldsgen_says(data, "--random-starts=4")
    lavaan_warns <- any(grepl("covariance matrix of latent variables", theirs$warnings))
    ldsgen_warns <- any(grepl("the covariance matrix of the latent variables is not positive",
                              ours$err))
    negative <- any(grepl("negative", theirs$warnings))
    if (ours$status != 0) {
      fail("seed", seed, "r", r, ": ldsgen's status", ours$status)
    } else if (!negative && lavaan_warns != ldsgen_warns) {
      fail("seed", seed, "r", r, ": lavaan warns", lavaan_warns, ", ldsgen", ldsgen_warns)
    }
    said <- said + lavaan_warns
  }
}
if (said == 0) fail("no data gave lavaan's warning")
cat(sprintf("latent covariances: ldsgen warns where lavaan does (%d times)\n", said))

if (failures > 0) quit(status = 1)
