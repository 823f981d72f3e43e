# Runs the R scripts ldsgen writes with --lavaan, and checks that each fits the same model as the
# Mplus script beside it:
# - for a covering set of variants (every change kind of each variable, every coupling) at 5
#   occasions, the R script's fit has the log-likelihood and the free parameters of the Mplus
#   script's model fitted by an independent route, lavaan's own Mplus converter;
# - it recovers known parameters within 4 standard errors (dual models at 4 and 5 occasions),
#   also from a data file with an ID column, a covariate and -999 codes, mapped with --columns;
# - it runs under Rscript with its data file at a Windows path with blanks, a path with quotes,
#   and a long path;
# - it reads R's write.csv by its header, as --fit does, to the same log-likelihood.
# Usage: Rscript lavaan.R LDSGEN [WORK_DIR]. Exit 0 when all hold; 77 (skipped) without lavaan.
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))))
source(file.path(here, "setup.R"))
set.seed(20261209)

# Writes the Mplus and R scripts for the data, with the variant's options.
scripts <- function(code, data, options = character(), data_file = "d.dat") {
  occasions <- ncol(data) / (code + 1)
  write.table(round(data, 5), data_file, row.names = FALSE, col.names = FALSE)
  unlink(c("s.inp", "s.R"))
  status <- system2(ldsgen, c(options, "--lavaan=s.R", "-m", code, "-d", shQuote(data_file),
                              "-n", occasions, "s.inp"), stdout = FALSE, stderr = FALSE)
  if (status != 0) stop("ldsgen exited with status ", status)
}

# The R script's own fit, as it leaves it in `fit`; or its model fitted from the estimates of
# another fit, `from`, where the two could otherwise stop at different local maxima.
fit_r_script <- function(from = NULL) {
  env <- new.env()
  capture.output(suppressWarnings(source("s.R", local = env)))
  if (is.null(from)) return(env$fit)
  suppressWarnings(lavaan(env$model, data = env$data, meanstructure = TRUE, missing = "fiml",
                          start = from))
}

# Every change kind of y with each coupling, x's change kind going round with them.
changes <- c("dual", "proportional", "constant", "none")
couplings <- c("both", "y-to-x", "x-to-y", "none")
variants <- lapply(changes, function(y) list(code = 0, options = paste0("--change=", y)))
for (i in seq_along(changes)) for (j in seq_along(couplings)) {
  x <- changes[(i + j - 2) %% 4 + 1]
  variants[[length(variants) + 1]] <- list(
    code = 1, options = c(paste0("--y-change=", changes[i]), paste0("--x-change=", x),
                          paste0("--coupling=", couplings[j])))
}
variants[[length(variants) + 1]] <- list(code = 1, options = c("--y-name=anx", "--x-name=dep",
                                                               "--start=1=-0.2", "--start=7=0.1"))
# Residual variances free at each occasion, with the free parameters counted by hand: the
# univariate model's 2 means, 3 variances and covariance, its proportional change and 5 residual
# variances; the bivariate's 4 means, 2 proportional changes, 2 couplings, 10 variances and
# covariances, 5 + 5 residual variances and their covariance.
variants[[length(variants) + 1]] <- list(code = 0, options = "--residuals=free", npar = 11)
variants[[length(variants) + 1]] <- list(code = 1, options = c("--residuals=free", "--start=5=0.5"),
                                         npar = 29)
# Change-to-change couplings, counted by hand: 4 means, 2 proportional changes, 2 couplings of
# levels, 10 variances and covariances, 3 residual parameters, and one change coupling a
# direction.
variants[[length(variants) + 1]] <- list(code = 1, options = "--change-coupling=both", npar = 23)
variants[[length(variants) + 1]] <- list(
  code = 1, options = c("--change-coupling=y-to-x", "--coupling=none", "--start=8=0.1"), npar = 20)
# Unequal intervals: a latent level at every unit of time, phantoms where none is measured; the
# same free parameters as with the occasions a unit apart.
variants[[length(variants) + 1]] <- list(code = 0, options = "--times='0 1 2 4 6'", npar = 7)
variants[[length(variants) + 1]] <- list(code = 1, options = "--times='0 1 3 4 6'", npar = 21)

for (v in variants) {
  name <- paste(c(if (v$code) "bivariate" else "univariate", v$options), collapse = " ")
  data <- if (v$code) simulate_bivariate(5) else simulate_univariate(5)
  scripts(v$code, data, v$options)
  said <- system2(ldsgen, c(v$options, "-m", v$code, "-d", "d.dat", "-n", 5, "-q", "w.inp"),
                  stdout = TRUE, stderr = TRUE)
  unlink("w.inp")
  if (any(grepl("any number of occasions", said))) next  # never identified: no solution to share
  # The same model has the same maximum: started at the converter's solution, the R script's
  # model stays there.
  writeLines(gsub("\\* ?\\(", " (", readLines("s.inp")), "lavaan.inp")
  m <- suppressWarnings(mplus2lavaan("lavaan.inp", run = TRUE))
  r <- fit_r_script(from = m)
  both <- sapply(list(r, m), function(f) fitMeasures(f, c("logl", "npar", "df")))
  cat(sprintf("%-70s log-likelihood %.6f and %.6f, %d and %d parameters\n", name, both[1, 1],
              both[1, 2], as.integer(both[2, 1]), as.integer(both[2, 2])))
  if (abs(both[1, 1] - both[1, 2]) > 1e-6 || both[2, 1] != both[2, 2] || both[3, 1] != both[3, 2])
    fail(name, ": the R script's fit differs from the Mplus script's")
  if (!is.null(v$npar) && both[2, 1] != v$npar)
    fail(name, ": lavaan counts", both[2, 1], "free parameters, not", v$npar, "as by hand")
}


# Starting values by a coupling's new and former R names, in the longest lines: lavaan must read
# each as its label's start.
status <- system2(ldsgen, c("--y-name=anxiet", "--x-name=depres",
                            "--start=coupling_anxiet_to_depres=-0.123456789012",
                            "--start=gamma_depres_anxiet=0.25", "--lavaan=long.R", "-m", 1,
                            "-d", "d.dat", "-n", 9, "-q", "long.inp"), stdout = FALSE)
if (status != 0) fail("long names and starting values: ldsgen exited with status", status)
for (e in parse("long.R")) if (identical(e[[2]], as.name("model"))) long_model <- eval(e[[3]])
table <- lavaanify(long_model)
for (expected in list(c("coupling_anxiet_to_depres", "-0.123456789012"),
                      c("coupling_depres_to_anxiet", "0.25"))) {
  starts <- table$ustart[table$label == expected[1]]
  if (length(starts) != 8 || any(starts != as.numeric(expected[2])))
    fail("long.R: lavaan reads", expected[1], "started at", starts)
}
cat("couplings started by their new and former R names, as lavaan reads them\n")

# Recovery: the dual models at 4 and 5 occasions, fitted by the R script alone.
within_truth <- function(fit, truth, what = "") {
  estimates <- parameterEstimates(fit)
  for (k in seq_len(nrow(truth))) {
    t <- truth[k, ]
    hit <- estimates[(estimates$lhs == t$lhs & estimates$rhs == t$rhs |
                      estimates$lhs == t$rhs & estimates$rhs == t$lhs) & estimates$op == t$op, ]
    z <- (hit$est[1] - t$value) / hit$se[1]
    if (!is.finite(z) || abs(z) > 4) fail(what, "not recovered:", t$parameter, "z =", round(z, 2))
  }
}
recover <- function(code, data, truth) {
  scripts(code, data)
  within_truth(fit_r_script(), truth)
  cat(sprintf("%s model at %d occasions: every parameter within 4 standard errors\n",
              if (code) "bivariate" else "univariate", ncol(data) / (code + 1)))
}
for (n in 4:5) {
  recover(0, simulate_univariate(n), univariate_truth)
  recover(1, simulate_bivariate(n), bivariate_truth)
}

# Residual variances free at each occasion, simulated unequal: each is recovered at its occasion,
# by the R script and by the Mplus script through the converter.
residuals <- c(0.3, 0.5, 0.8, 0.4, 1.2)
scripts(0, simulate_univariate(5, residual = residuals), "--residuals=free")
writeLines(gsub("\\* ?\\(", " (", readLines("s.inp")), "lavaan.inp")
truth <- rbind(univariate_truth[univariate_truth$op != "~~" | univariate_truth$lhs != "y1", ],
               do.call(rbind, lapply(1:5, function(i) {
                 parameter(paste("residual variance at", i), paste0("y", i), "~~", paste0("y", i),
                           residuals[i])
               })))
within_truth(fit_r_script(), truth, "free residuals:")
within_truth(suppressWarnings(mplus2lavaan("lavaan.inp", run = TRUE)), truth, "free residuals:")
cat("free residual variances: each occasion's recovered within 4 standard errors\n")

# Change-to-change couplings both ways, simulated: recovered with the rest by the R script and
# by the Mplus script through the converter.
scripts(1, simulate_bivariate(5, change_x_to_y = -0.1, change_y_to_x = 0.15),
        "--change-coupling=both")
writeLines(gsub("\\* ?\\(", " (", readLines("s.inp")), "lavaan.inp")
truth <- rbind(bivariate_truth,
               parameter("change coupling x to y", "dy2", "~", "dx1", -0.1),
               parameter("change coupling y to x", "dx2", "~", "dy1", 0.15))
within_truth(fit_r_script(), truth, "change couplings:")
within_truth(suppressWarnings(mplus2lavaan("lavaan.inp", run = TRUE)), truth, "change couplings:")
cat("change-to-change couplings: recovered within 4 standard errors by both scripts\n")

# Unequal intervals, simulated at every unit of time and measured at the times given: both
# scripts recover the truth per unit, the univariate model and the bivariate one.
for (code in 0:1) {
  times <- if (code) c(0, 1, 3, 4, 6) else c(0, 1, 2, 4, 6)
  keep <- if (code) c(times + 1, 7 + times + 1) else times + 1
  data <- if (code) simulate_bivariate(7) else simulate_univariate(7)
  scripts(code, data[, keep], paste0("--times='", paste(times, collapse = " "), "'"))
  writeLines(gsub("\\* ?\\(", " (", readLines("s.inp")), "lavaan.inp")
  truth <- if (code) bivariate_truth else univariate_truth
  within_truth(fit_r_script(), truth, "unequal intervals:")
  within_truth(suppressWarnings(mplus2lavaan("lavaan.inp", run = TRUE)), truth,
               "unequal intervals:")
  cat(sprintf("%s model at times %s: recovered within 4 standard errors by both scripts\n",
              if (code) "bivariate" else "univariate", paste(times, collapse = " ")))
}

# Covariates: age and sex predict the initial level and the slope. Counted by hand: 2
# intercepts, 2 residual variances and their covariance, the proportional change, the residual
# variance and 4 effects. Both scripts reach one solution, which recovers the truth; a case
# without its age is left out by both (as Mplus leaves it out).
simulate_covariates <- function(occasions) {
  age <- round(rnorm(persons), 4)
  sex <- rbinom(persons, 1, 0.5)
  factors <- draw(c(0, 0), matrix(c(4, 0.6, 0.6, 1), 2))
  ly <- matrix(0, persons, occasions)
  ly[, 1] <- 10 + 1.5 * age - sex + factors[, 1]
  slope <- 2 + 0.3 * age + 0.5 * sex + factors[, 2]
  for (i in 1:(occasions - 1)) ly[, i + 1] <- ly[, i] + slope - 0.2 * ly[, i]
  y <- ly + matrix(rnorm(persons * occasions, sd = sqrt(0.5)), persons)
  cbind(seq_len(persons), y, age, sex)
}
covariates_truth <- rbind(
  parameter("initial level intercept", "y0", "~1", "", 10),
  parameter("slope intercept", "sy", "~1", "", 2),
  parameter("age on initial level", "y0", "~", "age", 1.5),
  parameter("sex on initial level", "y0", "~", "sex", -1),
  parameter("age on slope", "sy", "~", "age", 0.3),
  parameter("sex on slope", "sy", "~", "sex", 0.5),
  parameter("proportional change", "dy1", "~", "ly1", -0.2),
  parameter("residual variance", "y1", "~~", "y1", 0.5))
data <- round(simulate_covariates(4), 5)
data[1:20, 6] <- NA
write.table(data, "covariates.dat", row.names = FALSE, col.names = FALSE, na = ".")
unlink(c("s.inp", "s.R"))
status <- system2(ldsgen, c("--columns='id y1 y2 y3 y4 age sex'", "--id=id",
                            "--covariates='age sex'", "--lavaan=s.R", "-q", "-m", 0, "-d",
                            "covariates.dat", "-n", 4, "s.inp"), stdout = FALSE, stderr = FALSE)
if (status != 0) fail("covariates: ldsgen exited with status", status)
writeLines(gsub("\\* ?\\(", " (", readLines("s.inp")), "lavaan.inp")
m <- suppressWarnings(mplus2lavaan("lavaan.inp", run = TRUE))
r <- suppressWarnings(fit_r_script())
for (f in list(m, r)) within_truth(f, covariates_truth, "covariates:")
both <- sapply(list(r, m), function(f) fitMeasures(f, c("logl", "npar", "ntotal")))
if (abs(both[1, 1] - both[1, 2]) > 1e-4 || any(both[2, ] != 11) || any(both[3, ] != persons - 20))
  fail("covariates: the two fits differ or count otherwise:", both)
cat(sprintf("covariates: %d cases of %d, 11 free parameters, log-likelihood %.4f and %.4f\n",
            as.integer(both[3, 1]), persons, both[1, 1], both[1, 2]))

# A data file as researchers have them: an ID column, a covariate the model does not use, and
# -999 for a missing value. Mapped with --columns, --id and --missing, both scripts read it
# rightly: the Mplus script (fitted through lavaan's converter, which reads NAMES, USEVARIABLE
# and MISSING as Mplus does) and the R script reach one solution and recover the truth.
mapped <- round(simulate_univariate(4), 5)
mapped[matrix(runif(length(mapped)) < 0.1, nrow(mapped))] <- -999
mapped <- cbind(seq_len(nrow(mapped)), mapped, round(rnorm(nrow(mapped), 40, 8)))
write.table(mapped, "mapped.dat", row.names = FALSE, col.names = FALSE)
unlink(c("s.inp", "s.R"))
said <- system2(ldsgen, c("--columns='case y1 y2 y3 y4 age'", "--id=case", "--missing=-999",
                          "--lavaan=s.R", "-q", "-m", 0, "-d", "mapped.dat", "-n", 4, "s.inp"),
                stdout = TRUE, stderr = TRUE)
if (length(said) > 0) fail("the mapped data file drew warnings:", said)
writeLines(gsub("\\* ?\\(", " (", readLines("s.inp")), "lavaan.inp")
m <- suppressWarnings(mplus2lavaan("lavaan.inp", run = TRUE))
r <- fit_r_script()
for (f in list(m, r)) within_truth(f, univariate_truth, "mapped:")
both <- sapply(list(r, m), function(f) fitMeasures(f, c("logl", "ntotal")))
if (abs(both[1, 1] - both[1, 2]) > 1e-4 || any(both[2, ] != nrow(mapped)))
  fail("mapped: the two scripts' fits differ:", both)
cat(sprintf("mapped data file (ID, covariate, -999): %d cases, log-likelihood %.4f and %.4f\n",
            as.integer(both[2, 1]), both[1, 1], both[1, 2]))

# The same file as another program writes it: the code as -999.00, the names in upper case,
# which Mplus reads alike. The R script reaches the same solution.
lines <- readLines("mapped.dat")
recode <- function(l) gsub("(^| )-999( |$)", "\\1-999.00\\2", l)
writeLines(recode(recode(lines)), "mapped.dat")
unlink("s.R")
said <- system2(ldsgen, c("--columns='CASE Y1 Y2 Y3 Y4 AGE'", "--id=CASE", "--missing=-999",
                          "--lavaan=s.R", "-q", "-m", 0, "-d", "mapped.dat", "-n", 4, "s2.inp"),
                stdout = TRUE, stderr = TRUE)
upper <- tryCatch(fit_r_script(), error = function(e) conditionMessage(e))
if (!inherits(upper, "lavaan")) {
  fail("-999.00 and upper-case names: the R script does not run:", upper)
} else if (abs(fitMeasures(upper, "logl") - both[1, 1]) > 1e-4) {
  fail("-999.00 and upper-case names: log-likelihood", fitMeasures(upper, "logl"), "not",
       both[1, 1])
}
# A header line stops the R script with the line and the column, where it would fit text.
writeLines(c("CASE Y1 Y2 Y3 Y4 AGE", lines), "mapped.dat")
said <- tryCatch({ fit_r_script(); "no error" }, error = function(e) conditionMessage(e))
if (!grepl("line 1 of the data file holds 'CASE' in column case, not a number", said))
  fail("a header line: the R script says", said)
cat("the R script reads -999.00 as -999, names in upper case, and stops at a header line\n")

# R's write.csv (quoted names in any case, row names, NA, a column of words): the R script
# reads its header as the fit does, and the two give one log-likelihood.
csv <- as.data.frame(round(simulate_univariate(4), 5))
names(csv) <- c("Y1", "y2", "y3", "y4")
csv$y2[1:10] <- NA
csv$sex <- rep(c("m", "f"), length.out = nrow(csv))
write.csv(csv, "w.csv")
unlink(c("s.inp", "s.R"))
system2(ldsgen, c("--lavaan=s.R", "-m", 0, "-d", "w.csv", "-n", 4, "-q", "s.inp"),
        stdout = FALSE, stderr = FALSE)
from_csv <- tryCatch(fit_r_script(), error = function(e) conditionMessage(e))
unlink("m.csv")
system2(ldsgen, c("--fit", "-m", 0, "-d", "w.csv", "-n", 4, "--measures=m.csv"), stdout = FALSE,
        stderr = FALSE)
measured <- if (file.exists("m.csv")) read.csv("m.csv") else data.frame(measure = "logl", value = NA)
logl <- measured$value[measured$measure == "logl"]
if (!inherits(from_csv, "lavaan")) {
  fail("write.csv: the R script does not run:", from_csv)
} else if (!isTRUE(abs(fitMeasures(from_csv, "logl") - logl) < 1e-4)) {
  fail("write.csv: the R script's log-likelihood", fitMeasures(from_csv, "logl"), "--fit's", logl)
} else {
  cat("the R script and --fit read R's write.csv alike\n")
}

# Data at awkward paths, read by the R script run with Rscript.
rscript <- file.path(R.home("bin"), "Rscript")
for (path in c("C:\\My Data\\wave 1.dat", "it's \"here\"/d.dat",
               paste0(paste(rep("a long folder name", 6), collapse = "/"), "/d.dat"))) {
  dir.create(dirname(path), showWarnings = FALSE, recursive = TRUE)
  quoted <- if (grepl(" ", path)) paste0("\"", path, "\"") else path
  scripts(0, simulate_univariate(3), data_file = path)
  file.rename("s.R", "path.R")
  unlink(path)
  write.table(round(simulate_univariate(3), 5), path, row.names = FALSE, col.names = FALSE)
  lines <- readLines("path.R")
  out <- suppressWarnings(system2(rscript, "path.R", stdout = TRUE, stderr = TRUE))
  status <- attr(out, "status")
  if (!is.null(status) || !any(grepl("Loglikelihood user model", out)))
    fail("the R script did not read", path, ":", tail(out, 3))
  if (any(nchar(lines) > 80)) fail("a line of the R script passes 80 columns for", path)
  cat("read the data at", path, "\n")
}

if (failures == 0) {
  cat("the R scripts fit the Mplus scripts' models to the same solution, recover the truth,",
      "and read their data wherever it is\n")
  quit(status = 0)
}
quit(status = 1)
