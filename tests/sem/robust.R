# Robust ML (`ldsgen --fit --estimator=mlr`) against lavaan's fit of ldsgen's own R script (which
# then asks for estimator = "MLR" with missing = "fiml"), on data from my own population models
# made skewed or heavy-tailed, with and without 10% of the values missing at random: the robust
# standard errors within 1e-3 (relative); the Yuan-Bentler scaled chi-square, its scaling factor,
# p and the baseline model's, the scaled and robust CFI, TLI and RMSEA with their intervals, and
# every other measure within 1e-4 (relative above 1); the Wald intervals from the robust standard
# errors (95% and 90%), std.all and std.lv within 1e-4 and std.all's standard errors within 1e-3
# (relative); for the univariate and bivariate dual models, with groups, a covariate and both, and
# two indicators of each level.
# Usage: Rscript robust.R LDSGEN [WORK_DIR]. Exit 0 when all hold; 77 (skipped) without lavaan.
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))))
source(file.path(here, "setup.R"))
set.seed(20261215)

# The measures of MLR a user reads, each of which --measures must give.
robust_measures <- c("chisq.scaled", "df.scaled", "pvalue.scaled", "chisq.scaling.factor",
                     "baseline.chisq.scaled", "baseline.chisq.scaling.factor", "cfi.scaled",
                     "tli.scaled", "cfi.robust", "tli.robust", "rmsea.scaled",
                     "rmsea.ci.lower.scaled", "rmsea.ci.upper.scaled", "rmsea.robust",
                     "rmsea.ci.lower.robust", "rmsea.ci.upper.robust")

# The cases: the model, how far from normal, the share of values missing, groups, a covariate or
# indicators (simulated_case() in simulate.R), the intervals' level, and the persons in each group.
cases <- read.table(header = TRUE, text = "
  model      shape   missing extra      level persons
  univariate skewed  0.1     none       0.95  1000
  univariate heavy   0       none       0.9   1000
  bivariate  heavy   0.1     none       0.95  1000
  bivariate  skewed  0       none       0.9   1000
  univariate heavy   0.1     groups     0.95  1000
  bivariate  skewed  0.1     groups     0.9   400
  univariate skewed  0.1     covariate  0.9   1000
  bivariate  heavy   0       covariate  0.95  1000
  univariate heavy   0.1     both       0.95  1000
  univariate skewed  0.1     indicators 0.9   1000
")

for (k in seq_len(nrow(cases))) {
  case <- cases[k, ]
  persons <- case$persons
  what <- paste(case$model, case$shape, case$missing, case$extra, sep = ", ")
  options <- c(simulated_case(case$model, case$shape, case$missing, case$extra),
               "--estimator=mlr", "--standardized", paste0("--ci=", case$level))
  r <- lavaan_twin(options)
  asked <- lavInspect(r, "options")
  if (asked$estimator != "ML" || asked$se != "robust.huber.white")
    fail(what, ": ldsgen's R script does not ask lavaan for MLR")
  ours <- ldsgen_fit(options, what)
  if (is.null(ours)) next
  absent <- setdiff(robust_measures, ours$measures$measure)
  if (length(absent) > 0) fail(what, ": --measures lacks", absent)
  measured <- measures_held_to_lavaan(ours$measures, r, what)
  worst <- statements_held_to_lavaan(ours$estimates, r, what, case$level, c(1, 2))
  scaling <- ours$measures$value[ours$measures$measure == "chisq.scaling.factor"]
  cat(sprintf(paste("%s: scaling factor %.4f (lavaan %.4f); measures %.1e apart, estimates %.1e,",
                    "robust SEs %.1e, %g intervals %.1e, std.all %.1e, its SEs %.1e;",
                    "robust RMSEA %.3f\n"),
              what, scaling, fitMeasures(r, "chisq.scaling.factor"), measured, worst[["estimate"]],
              worst[["se"]], case$level, max(worst[c("ci.lower", "ci.upper")]),
              worst[["std.all"]], worst[["se.std"]],
              ours$measures$value[ours$measures$measure == "rmsea.robust"]))
}
if (failures > 0) quit(status = 1)
