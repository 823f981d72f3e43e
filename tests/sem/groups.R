# Models fitted in groups (--groups, --group-codes, --equal), with lavaan:
# - the free parameters counted by hand equal lavaan's count;
# - the Mplus script states the R script's model: its whole model and each group's section,
#   merged as Mplus merges them (a statement a group's section restates takes that section's
#   label in that group), fitted by lavaan, reach the R script's log-likelihood. (lavaan's own
#   converter reads no group sections, so the merging is done here.)
# - simulated data with groups that differ are recovered within 4 standard errors, a parameter
#   free in each group per group, one held equal at the value both groups share; with a
#   covariate, the combination of covariates and groups.
# Usage: Rscript groups.R LDSGEN [WORK_DIR]. Exit 0 when all hold; 77 (skipped) without lavaan.
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))))
source(file.path(here, "setup.R"))
set.seed(20261213)

# Two groups from one change model with their own values: girls (code 1) and boys (code 2).
# The univariate dual model with a covariate, age, which predicts the initial level and slope.
simulate_group <- function(occasions, code, beta, mean0, age_effect) {
  age <- round(rnorm(persons), 4)
  factors <- draw(c(0, 0), matrix(c(4, 0.6, 0.6, 1), 2))
  ly <- matrix(0, persons, occasions)
  ly[, 1] <- mean0 + age_effect * age + factors[, 1]
  slope <- 2 + 0.3 * age + factors[, 2]
  for (i in 1:(occasions - 1)) ly[, i + 1] <- ly[, i] + slope + beta * ly[, i]
  y <- ly + matrix(rnorm(persons * occasions, sd = sqrt(0.5)), persons)
  cbind(code, y, age)
}

# Runs ldsgen on a data file; stops the test if it refuses.
write_scripts <- function(options, occasions) {
  unlink(c("s.inp", "s.R"))
  status <- system2(ldsgen, c(options, "--lavaan=s.R", "-q", "-m", 0, "-d", "groups.dat", "-n",
                              occasions, "s.inp"), stdout = FALSE, stderr = FALSE)
  if (status != 0) stop("ldsgen exited with status ", status)
}

# The Mplus script's model as lavaan syntax with a block for each group: the whole model's
# statements, each group's section merged in.
mplus_groups <- function(script) {
  lines <- gsub("\\* ?\\(", " (", readLines(script))
  heads <- grep("^MODEL", lines)
  output <- grep("^OUTPUT", lines)
  whole <- lines[(heads[1] + 1):(heads[2] - 1)]
  flat <- function(text) {
    syntax <- mplus2lavaan.modelSyntax(paste(text, collapse = "\n"))
    lavParseModelString(syntax, as.data.frame. = TRUE)
  }
  base <- flat(whole)
  blocks <- character()
  ends <- c(heads[-1], output)
  for (g in seq_len(length(heads) - 1)) {
    section <- flat(lines[(heads[g + 1] + 1):(ends[g + 1] - 1)])
    table <- base
    for (k in seq_len(nrow(section))) {
      s <- section[k, ]
      at <- which(table$lhs == s$lhs & table$op == s$op & table$rhs == s$rhs)
      if (length(at) == 0) {
        table <- rbind(table, s)
      } else {
        table$label[at] <- s$label
        table$fixed[at] <- s$fixed
      }
    }
    term <- ifelse(table$fixed != "", paste0(table$fixed, "*"),
                   ifelse(table$label != "", paste0(table$label, "*"), ""))
    rhs <- ifelse(table$op == "~1", "1", table$rhs)
    op <- ifelse(table$op == "~1", "~", table$op)
    blocks <- c(blocks, paste0("group: ", g), paste(table$lhs, op, paste0(term, rhs)))
  }
  paste(blocks, collapse = "\n")
}

# The Mplus script's model fitted as Mplus fits it: what it does not state, Mplus's defaults
# (covariances of the initial levels and slopes).
mplus_fit <- function(script, data) {
  suppressWarnings(sem(mplus_groups(script), data = data, group = "sex", meanstructure = TRUE,
                       missing = "fiml", mimic = "Mplus"))
}

# The R script's fit and its data.
r_script <- function() {
  env <- new.env()
  capture.output(suppressWarnings(source("s.R", local = env)))
  env
}

# Every parameter free in each group but the residual variance, held equal; a covariate. Counted
# by hand, each group: 2 intercepts, 2 residual variances and their covariance, the proportional
# change and 2 effects of age, 8; and the residual variance once: 17.
occasions <- 5
data <- rbind(simulate_group(occasions, 1, -0.2, 10, 1.5),
              simulate_group(occasions, 2, -0.1, 12, 0.5))
data <- data[sample(nrow(data)), ]
data[1:30, 3] <- NA  # a few values missing, fitted by FIML
write.table(round(data, 5), "groups.dat", row.names = FALSE, col.names = FALSE, na = ".")
columns <- paste(c("sex", paste0("y", 1:occasions), "age"), collapse = " ")
write_scripts(c(paste0("--columns='", columns, "'"), "--covariates=age", "--groups=sex",
                "--group-codes='1=girls 2=boys'", "--equal=resvar_y"), occasions)
env <- r_script()
r <- env$fit
m <- mplus_fit("s.inp", env$data)
both <- sapply(list(r, m), function(f) fitMeasures(f, c("logl", "npar")))
if (abs(both[1, 1] - both[1, 2]) > 1e-4 || any(both[2, ] != 17))
  fail("groups: the two scripts' fits differ or count otherwise:", both)
cat(sprintf("groups with a covariate: 17 free parameters, log-likelihood %.4f and %.4f\n",
            both[1, 1], both[1, 2]))

# Recovered per group; the residual variance held equal is one value.
truth <- data.frame(group = c(1, 2, 1, 2, 1, 2, 1, 2), lhs = c("dy1", "dy1", "y0", "y0", "y0", "y0", "y1", "y1"),
                    op = c("~", "~", "~1", "~1", "~", "~", "~~", "~~"),
                    rhs = c("ly1", "ly1", "", "", "age", "age", "y1", "y1"),
                    value = c(-0.2, -0.1, 10, 12, 1.5, 0.5, 0.5, 0.5))
for (f in list(r, m)) {
  estimates <- parameterEstimates(f)
  for (k in seq_len(nrow(truth))) {
    t <- truth[k, ]
    hit <- estimates[estimates$group == t$group & estimates$lhs == t$lhs & estimates$op == t$op &
                     estimates$rhs == t$rhs, ]
    z <- (hit$est[1] - t$value) / hit$se[1]
    if (!is.finite(z) || abs(z) > 4)
      fail("groups: not recovered in group", t$group, t$lhs, t$op, t$rhs, "z =", round(z, 2))
  }
  residual <- estimates[estimates$lhs == "y3" & estimates$op == "~~" & estimates$rhs == "y3", "est"]
  if (length(residual) != 2 || abs(residual[1] - residual[2]) > 1e-9)
    fail("groups: the residual variance held equal differs:", residual)
}
cat("groups: each group's own values recovered within 4 standard errors, the equal one equal\n")

# Every change and coupling held equal, the bivariate model; and all held equal, which is one
# model for both groups. Counted by hand: the bivariate dual model has 4 means, 10 variances and
# covariances, 2 proportional changes, 2 couplings and 3 residual parameters: with the 4
# changes and couplings shared, 2 * 17 + 4 = 38; with all shared, 21.
bivariate <- rbind(cbind(1, simulate_bivariate(4)), cbind(2, simulate_bivariate(4)))
write.table(round(bivariate, 5), "groups.dat", row.names = FALSE, col.names = FALSE)
columns <- paste(c("sex", paste0("y", 1:4), paste0("x", 1:4)), collapse = " ")
for (equal in list(c("change", 38), c("all", 21))) {
  unlink(c("s.inp", "s.R"))
  status <- system2(ldsgen, c(paste0("--columns='", columns, "'"), "--groups=sex",
                              "--group-codes='1 2'", paste0("--equal=", equal[1]), "--lavaan=s.R",
                              "-q", "-m", 1, "-d", "groups.dat", "-n", 4, "s.inp"),
                    stdout = FALSE, stderr = FALSE)
  if (status != 0) stop("ldsgen exited with status ", status)
  env <- r_script()
  m <- mplus_fit("s.inp", env$data)
  both <- sapply(list(env$fit, m), function(f) fitMeasures(f, c("logl", "npar")))
  if (abs(both[1, 1] - both[1, 2]) > 1e-4 || any(both[2, ] != as.numeric(equal[2])))
    fail("groups, --equal=", equal[1], ": the two fits differ or count otherwise:", both)
  cat(sprintf("groups, --equal=%s: %s free parameters, log-likelihood %.4f and %.4f\n",
              equal[1], equal[2], both[1, 1], both[1, 2]))
}
if (failures > 0) quit(status = 1)
