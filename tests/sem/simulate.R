# Data simulated from known parameters, and the truth to compare estimates with, shared by the
# SEM tests: the univariate and bivariate dual change models, and their variants.
persons <- 2000

# Draws persons' rows from a normal distribution with the given means and covariance matrix.
draw <- function(means, covariance) {
  z <- matrix(rnorm(persons * length(means)), persons)
  sweep(z %*% chol(covariance), 2, means, "+")
}

parameter <- function(parameter, lhs, op, rhs, value) {
  data.frame(parameter = parameter, lhs = lhs, op = op, rhs = rhs, value = value)
}

# The univariate model.
# Each latent level is the one before plus its difference score: the person's slope plus
# proportional change of the level.
# Without a slope the slope is 0; without proportional change beta is 0.
# The residual variance may be one for every occasion or one each.
simulate_univariate <- function(occasions, slope = TRUE, beta = -0.2, residual = 0.5) {
  factors <- draw(c(10, 2), matrix(c(4, 0.6, 0.6, 1), 2))
  if (!slope) factors[, 2] <- 0
  ly <- matrix(0, persons, occasions)
  ly[, 1] <- factors[, 1]
  for (i in 1:(occasions - 1)) ly[, i + 1] <- ly[, i] + factors[, 2] + beta * ly[, i]
  sd <- rep(sqrt(rep_len(residual, occasions)), each = persons)
  ly + matrix(rnorm(persons * occasions, sd = sd), persons)
}
univariate_truth <- rbind(
  parameter("initial level mean", "y0", "~1", "", 10),
  parameter("slope mean", "sy", "~1", "", 2),
  parameter("initial level variance", "y0", "~~", "y0", 4),
  parameter("slope variance", "sy", "~~", "sy", 1),
  parameter("level-slope covariance", "y0", "~~", "sy", 0.6),
  parameter("proportional change", "dy1", "~", "ly1", -0.2),
  parameter("residual variance", "y1", "~~", "y1", 0.5))

# The bivariate model: initial levels y0, x0 and slopes sy, sx; each difference score also
# depends on the other variable's level, and on the other's difference score before it where
# the changes are coupled; residuals of y and x at one occasion correlate.
simulate_bivariate <- function(occasions, x_to_y = 0.1, y_to_x = 0.05, change_x_to_y = 0,
                               change_y_to_x = 0) {
  means <- c(10, 5, 2, 1)
  covariance <- matrix(c(4.0, 1.0, 0.6, 0.3,
                         1.0, 2.0, 0.2, 0.4,
                         0.6, 0.2, 1.0, 0.2,
                         0.3, 0.4, 0.2, 0.5), 4)
  factors <- draw(means, covariance)
  ly <- matrix(0, persons, occasions)
  lx <- matrix(0, persons, occasions)
  ly[, 1] <- factors[, 1]
  lx[, 1] <- factors[, 2]
  dy <- dx <- 0
  for (i in 1:(occasions - 1)) {
    change_y <- factors[, 3] - 0.2 * ly[, i] + x_to_y * lx[, i] + change_x_to_y * dx
    change_x <- factors[, 4] - 0.3 * lx[, i] + y_to_x * ly[, i] + change_y_to_x * dy
    ly[, i + 1] <- ly[, i] + change_y
    lx[, i + 1] <- lx[, i] + change_x
    dy <- change_y
    dx <- change_x
  }
  residual <- matrix(c(0.5, 0.15, 0.15, 0.4), 2)
  residuals <- do.call(cbind, lapply(1:occasions, function(i) draw(c(0, 0), residual)))
  y <- ly + residuals[, seq(1, 2 * occasions, 2)]
  x <- lx + residuals[, seq(2, 2 * occasions, 2)]
  cbind(y, x)
}
bivariate_truth <- rbind(
  parameter("initial level mean y", "y0", "~1", "", 10),
  parameter("initial level mean x", "x0", "~1", "", 5),
  parameter("slope mean y", "sy", "~1", "", 2),
  parameter("slope mean x", "sx", "~1", "", 1),
  parameter("initial level variance y", "y0", "~~", "y0", 4),
  parameter("initial level variance x", "x0", "~~", "x0", 2),
  parameter("slope variance y", "sy", "~~", "sy", 1),
  parameter("slope variance x", "sx", "~~", "sx", 0.5),
  parameter("initial levels covariance", "y0", "~~", "x0", 1),
  parameter("level y-slope y covariance", "y0", "~~", "sy", 0.6),
  parameter("proportional change y", "dy1", "~", "ly1", -0.2),
  parameter("proportional change x", "dx1", "~", "lx1", -0.3),
  parameter("coupling x to y", "dy1", "~", "lx1", 0.1),
  parameter("coupling y to x", "dx1", "~", "ly1", 0.05),
  parameter("residual variance y", "y1", "~~", "y1", 0.5),
  parameter("residual variance x", "x1", "~~", "x1", 0.4),
  parameter("residual covariance", "y1", "~~", "x1", 0.15))

# Values far from normal: skewed (a centred chi-square with 2 degrees of freedom) or heavy-tailed
# (Student's t with 5), added to each value.
skewed <- function(data) data + (matrix(rchisq(length(data), 2), nrow(data)) - 2) / 2
heavy <- function(data) data + 0.7 * matrix(rt(length(data), 5), nrow(data))
shaped <- list(normal = identity, skewed = skewed, heavy = heavy)

# A case of a table of cases, as its data file (written to `file`) and ldsgen's options for the
# model: `model` univariate or bivariate at 5 occasions, from populations that the model misfits
# (y's residual variances unequal where the model holds them equal), so that the measures are
# not at their bounds; `shape` normal, skewed or heavy; `missing` the share of the measured
# values missing at random; `extra` none, groups (two populations apart in their change, the
# residual variance held equal, and a third code in the file that no group takes), covariate (age
# moving every level; ten cases lack it, which a fit leaves out), both, or indicators (two of each
# level, the second 0.8 times it plus 2). The groups' codes are 1 and 2.
simulated_case <- function(model, shape, missing, extra, file = "case.dat") {
  bivariate <- model == "bivariate"
  unequal <- c(0.3, 0.5, 0.8, 0.4, 1.2)
  population <- function(change) {
    if (!bivariate) return(simulate_univariate(5, beta = change, residual = unequal))
    noise <- matrix(rnorm(5 * persons, sd = rep(sqrt(2 * unequal), each = persons)), persons)
    noise <- cbind(noise, matrix(0, persons, 5))
    simulate_bivariate(5, x_to_y = change + 0.25) + noise
  }
  grouped <- extra %in% c("groups", "both")
  data <- if (extra == "indicators") {
    levels <- simulate_univariate(5, residual = 0.01)
    do.call(cbind, lapply(1:5, function(i) {
      cbind(levels[, i] + rnorm(persons, sd = 0.7),
            2 + 0.8 * levels[, i] + rnorm(persons, sd = 0.5))
    }))
  } else if (grouped) rbind(population(-0.2), population(-0.1)) else population(-0.2)
  data <- shaped[[shape]](data)
  data[sample(length(data), round(missing * length(data)))] <- NA
  columns <- if (bivariate) c(paste0("y", 1:5), paste0("x", 1:5)) else paste0("y", 1:5)
  options <- c("-m", if (bivariate) "1" else "0", "-n", "5", "-d", file)
  if (extra %in% c("covariate", "both")) {
    age <- rnorm(nrow(data), 40, 10)
    data <- data + 0.05 * age
    age[sample(nrow(data), 10)] <- NA
    data <- cbind(data, age)
    columns <- c(columns, "age")
    options <- c(options, "--covariates=age")
  }
  if (grouped) {
    data <- cbind(data, rep(c(1, 2, 3), times = c(persons, persons - 100, 100)))
    columns <- c(columns, "group")
    options <- c(options, "--groups=group", "--group-codes=1=girls 2=boys", "--equal=resvar_y")
  }
  if (extra == "indicators") options <- c(options, "--indicators=2")
  else options <- c(options, paste("--columns=", paste(columns, collapse = " "), sep = ""))
  write.table(round(data, 5), file, row.names = FALSE, col.names = FALSE, na = ".")
  options
}
