#include "engine/chisquare.h"

#include <cmath>
#include <cstring>

double gChiLevels[kChiLevelCount];
double gChiTable[kChiLevelCount][kChiRowCount];

namespace {

const double kLevels[kChiLevelCount] = {1.0,  0.99, 0.98, 0.95, 0.90, 0.80, 0.70, 0.50,
                                        0.30, 0.20, 0.10, 0.05, 0.02, 0.01, 0.001};

// The long-established printed table, kept as printed (not recomputed
// quantiles), with the deviate column as the earlier editions used it.
const double kTable[kChiLevelCount][kChiRowCount] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, -100},
    {0.000157, 0.0201, 0.115, 0.297, 0.554, 0.872, 1.239, 1.646, 2.088, -2.4},
    {0.000628, 0.0404, 0.185, 0.429, 0.752, 1.134, 1.564, 2.032, 2.532, -2.12},
    {0.00393, 0.103, 0.352, 0.711, 1.145, 1.635, 2.167, 2.733, 3.325, -1.67},
    {0.0158, 0.211, 0.584, 1.064, 1.610, 2.204, 2.833, 3.490, 4.168, -1.29},
    {0.0642, 0.446, 1.005, 1.649, 2.343, 3.070, 3.822, 4.594, 5.380, -0.83},
    {0.148, 0.713, 1.424, 2.195, 3.000, 3.828, 4.671, 5.527, 6.393, -0.51},
    {0.455, 1.386, 2.366, 3.357, 4.351, 5.348, 6.346, 7.344, 8.343, 0},
    {1.074, 2.408, 3.665, 4.878, 6.064, 7.231, 8.383, 9.524, 10.656, 0.51},
    {1.642, 3.219, 4.642, 5.989, 7.289, 8.558, 9.803, 11.030, 12.242, 0.83},
    {2.706, 4.605, 6.251, 7.779, 9.236, 10.645, 12.017, 13.362, 14.684, 1.29},
    {3.841, 5.991, 7.815, 9.488, 11.070, 12.592, 14.067, 15.507, 16.919, 1.67},
    {5.412, 7.824, 9.837, 11.668, 13.388, 15.033, 16.622, 18.168, 19.679, 2.12},
    {6.635, 9.210, 11.341, 13.277, 15.086, 16.812, 18.475, 20.090, 21.666, 2.4},
    {10.827, 13.815, 16.268, 18.465, 20.517, 22.457, 24.322, 26.125, 27.877, 3.26},
};

// Beyond 9 degrees of freedom the table has no row, and one row of deviates
// for every df would ignore df altogether; the Wilson-Hilferty cube-root
// transformation is close to the true tail from 10 degrees up.
double WilsonHilferty(double chi, int df)
{
    const double k = df;
    const double v = 2.0 / (9.0 * k);
    const double z = (std::cbrt(chi / k) - 1.0 + v) / std::sqrt(v);
    return 0.5 * std::erfc(z / std::sqrt(2.0));
}

double FromTableRow(double x, int row)
{
    const double lastLevel = gChiTable[kChiLevelCount - 1][row];
    const double beforeLast = gChiTable[kChiLevelCount - 2][row];
    if (gChiTable[0][row] > x)
        return 1.0;
    if (x > lastLevel) {
        // Beyond the 0.001 column: log-linear through the last two levels.
        const double l13 = std::log(gChiLevels[kChiLevelCount - 2]);
        const double l14 = std::log(gChiLevels[kChiLevelCount - 1]);
        const double y = l13 + (l14 - l13) * (x - beforeLast) / (lastLevel - beforeLast);
        if (y + 30 <= 0)
            return 0.0;
        return std::exp(y);
    }
    int k = 1;
    while (k < kChiLevelCount - 1 && gChiTable[k][row] < x)
        ++k;
    const double t0 = gChiTable[k - 1][row];
    const double t1 = gChiTable[k][row];
    const double l0 = gChiLevels[k - 1];
    const double l1 = gChiLevels[k];
    return l0 + (l1 - l0) * (x - t0) / (t1 - t0);
}

} // namespace

void InitChiTable()
{
    std::memcpy(gChiLevels, kLevels, sizeof gChiLevels);
    std::memcpy(gChiTable, kTable, sizeof gChiTable);
}

double ChiSquareSignificance(double chi, int df)
{
    // No test has fewer than one degree of freedom: such a change is never significant.
    if (df < 1 || std::isnan(chi))
        return 1.0;
    if (df >= kChiRowCount)
        return WilsonHilferty(chi < 0 ? 0.0 : chi, df);
    return FromTableRow(chi, df - 1);
}
