# ldsgen's standardized solution and Wald intervals (`ldsgen --fit --standardized --ci=LEVEL
# --estimates=FILE`) against lavaan's of ldsgen's own R script, by ML, on data simulated from my
# own population models, normal and not (skewed, heavy-tailed), with and without 10% of the values
# missing at random: every statement's std.all and std.lv within 1e-4, std.all's delta-method
# standard errors within 1e-3 (relative), and the estimates' 95% and 90% intervals within 1e-4
# (relative above 1), for the univariate and bivariate dual models, with groups, a covariate, both,
# and two indicators of each level. (Robust ML's, in robust.R.)
# Usage: Rscript standardized.R LDSGEN [WORK_DIR]. Exit 0 when all hold; 77 (skipped) without
# lavaan.
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))))
source(file.path(here, "setup.R"))
set.seed(20261215)

# The cases: the model, how far from normal, the share of values missing, groups, a covariate or
# indicators (simulated_case() in simulate.R), and the persons in each group.
cases <- read.table(header = TRUE, text = "
  model      shape  missing extra      persons
  univariate normal 0.1     none       1000
  bivariate  normal 0.1     none       1000
  univariate skewed 0       none       1000
  bivariate  heavy  0.1     none       1000
  univariate normal 0.1     groups     1000
  bivariate  heavy  0       groups     600
  univariate normal 0.1     covariate  1000
  bivariate  skewed 0.1     covariate  1000
  univariate skewed 0.1     both       1000
  univariate normal 0.1     indicators 1000
")

for (k in seq_len(nrow(cases))) {
  case <- cases[k, ]
  persons <- case$persons
  what <- paste(case$model, case$shape, case$missing, case$extra, sep = ", ")
  options <- c(simulated_case(case$model, case$shape, case$missing, case$extra), "--standardized")
  r <- lavaan_twin(options)
  for (level in c(0.95, 0.9)) {
    ours <- ldsgen_fit(c(options, paste0("--ci=", level)), what)
    if (is.null(ours)) next
    worst <- statements_held_to_lavaan(ours$estimates, r, what, level, c(1, 2))
    cat(sprintf(paste("%s: %d statements; std.all %.1e and std.lv %.1e apart, std.all's SEs %.1e,",
                      "the %g intervals %.1e\n"),
                what, nrow(ours$estimates), worst[["std.all"]], worst[["std.lv"]],
                worst[["se.std"]], level, max(worst[c("ci.lower", "ci.upper")])))
  }
}
if (failures > 0) quit(status = 1)
