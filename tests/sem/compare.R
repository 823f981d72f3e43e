# --compare against lavaan: on data simulated from my own population models with 10% of the
# values missing at random, every variant of the coupling grid and the change-kind grid of both
# models, and of the groups held equal or free, fitted by lavaan from ldsgen's own R script of
# that variant; each variant's measures as lavaan's fitMeasures() (within 1e-4, relative above
# 1), and every nested test ldsgen makes equal to lavaan's anova() of the two fits: the
# chi-square difference within 1e-4, its degrees of freedom exactly, p within 1e-6; with robust
# ML (MLR) the Satorra-Bentler scaled difference within 1e-4 (relative above 1), its p within
# 1e-5.
# Usage: Rscript compare.R LDSGEN [WORK_DIR]. Exit 0 when all hold; 77 (skipped) without lavaan.
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))))
source(file.path(here, "setup.R"))
set.seed(20261214)
persons <- 300
occasions <- 4

measures <- c("logl", "npar", "aic", "bic", "bic2", "chisq", "df", "rmsea", "cfi", "tli", "srmr")

# lavaan's fit of ldsgen's R script of the model these options give.
lavaan_fit <- function(code, options, robust) {
  unlink("s.R")
  status <- system2(ldsgen, c(shQuote(options), "--lavaan=s.R", "-q", "-m", code, "-d",
                              "compare.dat", "-n", occasions, "s.inp"), stdout = FALSE,
                    stderr = FALSE)
  if (status != 0) stop("ldsgen wrote no script: status ", status)
  script <- readLines("s.R")
  if (robust) {
    call <- grep("missing = \"fiml\")", script, fixed = TRUE)
    script[call] <- sub("missing = \"fiml\")", "missing = \"fiml\", estimator = \"MLR\")",
                        script[call], fixed = TRUE)
  }
  writeLines(script, "variant.R")
  env <- new.env()
  capture.output(suppressWarnings(source("variant.R", local = env)))
  env$fit
}

# Where lavaan stops at a lower maximum than ldsgen's (a local one, where it warns), it starts
# again from ldsgen's estimates (--fit --estimates), to reach the maximum ldsgen found.
restart <- function(fit, code, options) {
  system2(ldsgen, c(shQuote(options), "--fit", "-m", code, "-d", "compare.dat", "-n", occasions,
                    "--estimates=e.csv"), stdout = FALSE, stderr = FALSE)
  e <- read.csv("e.csv", stringsAsFactors = FALSE)
  named <- unique(e$group[e$group != ""])
  g <- if (length(named) > 0) match(e$group, named) else rep(1L, nrow(e))
  pt <- parTable(fit)
  at <- match(paste(pt$lhs, pt$op, pt$rhs, pt$group), paste(e$lhs, e$op, e$rhs, g))
  swapped <- match(paste(pt$rhs, pt$op, pt$lhs, pt$group), paste(e$lhs, e$op, e$rhs, g))
  at[is.na(at) & pt$op == "~~"] <- swapped[is.na(at) & pt$op == "~~"]
  pt$est[!is.na(at)] <- e$estimate[at[!is.na(at)]]
  pt$start <- pt$est
  suppressWarnings(update(fit, start = pt))
}

compare <- function(what, code, data, vary, options = character(), robust = FALSE) {
  data[sample(length(data), round(0.1 * length(data)))] <- NA
  write.table(round(data, 5), "compare.dat", row.names = FALSE, col.names = FALSE, na = ".")
  unlink(c("c.csv", "t.csv"))
  if (robust) options <- c(options, "--estimator=mlr")
  status <- system2(ldsgen, c(paste0("--compare=", vary), shQuote(options), "-m", code, "-d",
                              "compare.dat", "-n", occasions, "--comparison=c.csv",
                              "--tests=all", "--tests=t.csv"), stdout = FALSE, stderr = FALSE)
  if (status != 0) return(fail(what, ": ldsgen --compare exited with status", status))
  variants <- read.csv("c.csv", stringsAsFactors = FALSE, check.names = FALSE)
  tests <- read.csv("t.csv", stringsAsFactors = FALSE)
  varied <- names(variants)[2:(which(names(variants) == "npar") - 1)]
  fits <- list()
  worst <- 0
  for (k in seq_len(nrow(variants))) {
    settings <- unlist(variants[k, varied])
    given <- paste0("--", varied, "=", settings)[!(varied == "equal" & settings == "none")]
    fit <- lavaan_fit(code, c(options, given), robust)
    if (fitMeasures(fit)[["logl"]] < variants$logl[k] - 1e-3) {
      cat(what, ":", variants$variant[k], ": lavaan stopped at a lower maximum,",
          fitMeasures(fit)[["logl"]], "; started again from ldsgen's estimates\n")
      fit <- restart(fit, code, c(options, given))
    }
    fits[[variants$variant[k]]] <- fit
    theirs <- fitMeasures(fit)
    for (m in measures) {
      off <- abs(variants[[m]][k] - theirs[[m]]) / max(1, abs(theirs[[m]]))
      worst <- max(worst, off)
      if (!isTRUE(off <= 1e-4))
        fail(what, ":", variants$variant[k], m, variants[[m]][k], "against lavaan's", theirs[[m]])
    }
  }
  if (nrow(tests) == 0) return(fail(what, ": no nested test"))
  apart <- c(0, 0)
  for (k in seq_len(nrow(tests))) {
    pair <- paste(tests$restricted[k], "in", tests$general[k])
    a <- suppressWarnings(anova(fits[[tests$restricted[k]]], fits[[tests$general[k]]]))
    chisq <- a[2, "Chisq diff"]
    df <- a[2, "Df diff"]
    p <- a[2, "Pr(>Chisq)"]
    # The scaled difference is the ratio of the difference to a scaling factor of numbers
    # each model's numerical Hessian gives: relative above 1, and its p to 1e-5.
    off <- c(abs(tests$chisq.diff[k] - chisq) / if (robust) max(1, abs(chisq)) else 1,
             abs(tests$pvalue[k] - p))
    apart <- pmax(apart, off)
    if (!isTRUE(off[1] <= 1e-4) || tests$df.diff[k] != df ||
        !isTRUE(off[2] <= if (robust) 1e-5 else 1e-6))
      fail(what, ":", pair, "chisq", tests$chisq.diff[k], "df", tests$df.diff[k], "p",
           tests$pvalue[k], "against lavaan's", chisq, df, p)
  }
  cat(sprintf("%s: %d variants, measures %.1e apart; %d tests, chi-square %.1e, p %.1e\n",
              what, nrow(variants), worst, nrow(tests), apart[1], apart[2]))
}

bivariate <- function() simulate_bivariate(occasions)
compare("bivariate, the couplings", 1, bivariate(), "coupling")
compare("bivariate, the change kinds", 1, bivariate(), "change")
compare("univariate, the change kinds", 0, simulate_univariate(occasions), "change")
# Groups apart in their proportional change, the rest alike: each held equal or free.
grouped <- rbind(simulate_univariate(occasions, beta = -0.2),
                 simulate_univariate(occasions, beta = -0.15))
compare("groups, held equal or free", 0,
        cbind(grouped, group = rep(1:2, each = persons)), "equal",
        c(paste0("--columns=", paste(c(paste0("y", seq_len(occasions)), "group"), collapse = " ")),
          "--groups=group", "--group-codes=1=girls 2=boys"))
# Robust ML: heavy tails, the scaled differences.
heavy <- function(data) data + 0.7 * matrix(rt(length(data), 5), nrow(data))
compare("bivariate, the couplings, robust ML", 1, heavy(bivariate()), "coupling", robust = TRUE)
if (failures > 0) quit(status = 1)
