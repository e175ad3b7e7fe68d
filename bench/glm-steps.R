# The same step-up/step-down as the binomial analysis, done with R's glm on
# the cells that the benchmark's conditions make of a make-tokens.py file
# (application value "a"; column 3 y recoded to x, other values to z; tokens
# with z in column 5 left out). Only the stepping is timed.
#
#   Rscript glm-steps.R TOKENS

args <- commandArgs(trailingOnly = TRUE)
lines <- readLines(args[1])
lines <- lines[startsWith(lines, "(")]
width <- nchar(lines[1]) - 1
col <- function(n) substr(lines, n + 1, n + 1)

keep <- col(5) != "z"
groups <- list()
for (n in 2:width) {
    values <- col(n)
    if (n == 3)
        values <- ifelse(values %in% c("x", "y"), "x", "z")
    groups[[paste0("g", n)]] <- values[keep]
}
tokens <- as.data.frame(groups, stringsAsFactors = TRUE)
tokens$app <- as.integer(col(1)[keep] == "a")
names <- setdiff(names(tokens), "app")
cells <- aggregate(cbind(app = tokens$app, n = 1L) ~ ., data = tokens, FUN = sum)
cells$non <- cells$n - cells$app
cat(sprintf("R cells: %d\n", nrow(cells)), file = stderr())

fit <- function(included) {
    rhs <- if (length(included)) paste(included, collapse = " + ") else "1"
    glm(as.formula(paste("cbind(app, non) ~", rhs)), family = binomial, data = cells)
}
significance <- function(smaller, larger)
    pchisq(deviance(smaller) - deviance(larger), df.residual(smaller) - df.residual(larger),
           lower.tail = FALSE)

threshold <- 0.05
elapsed <- system.time({
    included <- character(0)
    current <- fit(included)
    repeat {
        candidates <- setdiff(names, included)
        if (!length(candidates)) break
        best <- NULL; bestP <- threshold
        for (g in candidates) {
            trial <- fit(c(included, g))
            p <- significance(current, trial)
            if (p < bestP) { best <- g; bestP <- p; bestFit <- trial }
        }
        if (is.null(best)) break
        included <- c(included, best); current <- bestFit
    }
    included <- names
    current <- fit(included)
    repeat {
        if (!length(included)) break
        best <- NULL; bestP <- threshold
        for (g in included) {
            trial <- fit(setdiff(included, g))
            p <- significance(trial, current)
            if (p > bestP) { best <- g; bestP <- p; bestFit <- trial }
        }
        if (is.null(best)) break
        included <- setdiff(included, best); current <- bestFit
    }
})[["elapsed"]]
cat(sprintf("R glm stepping: %.3f s (groups kept: %s)\n", elapsed,
            if (length(included)) paste(included, collapse = " ") else "none"), file = stderr())
