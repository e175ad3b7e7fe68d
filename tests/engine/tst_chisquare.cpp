/*
 * Tests ChiSquareSignificance, which maps a chi-square value and a number of degrees of freedom to
 * a probability between 0 and 1, against the critical values held in gChiTable and the levels in
 * gChiLevels. Cases cover values lying exactly on a table column, values between two columns, and
 * values beyond the table that fall to zero. Non-positive chi or degrees of freedom, and NaN, give
 * 1. The result must never rise as chi grows, and from ten degrees of freedom on it must follow
 * the true tail within 0.002.
 */
#include "engine/chisquare.h"

#include "testmain.h"

#include <QTest>
#include <cmath>

class TestChiSquare : public QObject
{
    Q_OBJECT

private slots:
    void significance_data();
    void significance();
    void extrapolationReachesZero_data();
    void extrapolationReachesZero();
    void fallsAsChiRises_data();
    void fallsAsChiRises();
    void tableRowsRise();
    void manyDegreesFollowTheTrueTail_data();
    void manyDegreesFollowTheTrueTail();
};

void TestChiSquare::significance_data()
{
    QTest::addColumn<double>("chi");
    QTest::addColumn<int>("df");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");

    // A tolerance of 0.0 means the result must match exactly.
    QTest::newRow("zero, df 1") << 0.0 << 1 << 1.0 << 0.0;
    QTest::newRow("zero, df 9") << 0.0 << 9 << 1.0 << 0.0;
    QTest::newRow("negative") << -0.5 << 3 << 1.0 << 0.0;
    QTest::newRow("on the 0.05 column") << 3.841 << 1 << 0.05 << 0.0;
    QTest::newRow("between 0.05 and 0.02") << 5.0 << 1 << 0.0279 << 5e-5;
    QTest::newRow("between 0.70 and 0.50") << 2.0 << 3 << 0.5777 << 5e-5;
    QTest::newRow("on the 0.001 column, df 9") << 27.877 << 9 << 0.001 << 1e-12;
    QTest::newRow("beyond the table") << 20.0 << 1 << 6.48e-6 << 5e-8;
    QTest::newRow("no degrees of freedom") << 5.0 << 0 << 1.0 << 0.0;
    QTest::newRow("negative degrees of freedom") << 5.0 << -1 << 1.0 << 0.0;
    // NaN fails every comparison, yet the result must still be exactly 1.
    QTest::newRow("undefined chi") << std::nan("") << 2 << 1.0 << 0.0;
}

void TestChiSquare::significance()
{
    QFETCH(double, chi);
    QFETCH(int, df);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    const double p = ChiSquareSignificance(chi, df);
    if (tolerance == 0.0)
        QCOMPARE(p, expected);
    else
        QVERIFY2(std::fabs(p - expected) <= tolerance, qPrintable(QString::number(p, 'g', 10)));
}

void TestChiSquare::extrapolationReachesZero_data()
{
    QTest::addColumn<int>("df");
    QTest::addColumn<double>("limit");
    // The limit is where the result first reaches 0: 0.05 below it the result must be positive,
    // and 0.05 above it exactly 0.
    QTest::newRow("df 1") << 1 << 52.87;
    QTest::newRow("df 9") << 9 << 90.17;
}

void TestChiSquare::extrapolationReachesZero()
{
    QFETCH(int, df);
    QFETCH(double, limit);
    QVERIFY(ChiSquareSignificance(limit - 0.05, df) > 0.0);
    QCOMPARE(ChiSquareSignificance(limit + 0.05, df), 0.0);
}

void TestChiSquare::fallsAsChiRises_data()
{
    QTest::addColumn<int>("df");
    for (int df : {1, 2, 5, 9, 10, 12, 30, 100})
        QTest::newRow(qPrintable(QStringLiteral("df %1").arg(df))) << df;
}

void TestChiSquare::fallsAsChiRises()
{
    QFETCH(int, df);
    double previous = 1.0;
    // Steps of 0.01 up to 300 make about 30001 calls for each df; every p must lie in [0, 1] and
    // be no larger than the one before.
    for (double chi = 0.0; chi <= 300.0; chi += 0.01) {
        const double p = ChiSquareSignificance(chi, df);
        QVERIFY2(p >= 0.0 && p <= 1.0, qPrintable(QString::number(chi)));
        QVERIFY2(p <= previous, qPrintable(QString::number(chi)));
        previous = p;
    }
    // By chi 300 the probability must be below 1e-6 for every df tested, 100 included.
    QVERIFY(previous < 1e-6);
}

void TestChiSquare::tableRowsRise()
{
    for (int row = 0; row < kChiRowCount; ++row) {
        // Within each row, the critical values rise strictly from each level to the next.
        for (int level = 1; level < kChiLevelCount; ++level)
            QVERIFY(gChiTable[level][row] > gChiTable[level - 1][row]);
    }
    // The levels run from 1.0 at index 0 down to 0.001 at index 14.
    QCOMPARE(gChiLevels[0], 1.0);
    QCOMPARE(gChiLevels[14], 0.001);
    QCOMPARE(gChiTable[13][2], 11.341);
    QCOMPARE(gChiTable[14][0], 10.827);
    QCOMPARE(gChiTable[14][9], 3.26);
}

// From 10 degrees of freedom on the answer must depend on df: chi-square 25
// lies far out in the tail for 10 degrees and well inside it for 30.
void TestChiSquare::manyDegreesFollowTheTrueTail_data()
{
    QTest::addColumn<double>("chi");
    QTest::addColumn<int>("df");
    QTest::addColumn<double>("trueTail");
    QTest::newRow("25, df 10") << 25.0 << 10 << 0.00535;
    QTest::newRow("25, df 30") << 25.0 << 30 << 0.7250;
    QTest::newRow("18.307, df 10") << 18.307 << 10 << 0.05;
    QTest::newRow("43.773, df 30") << 43.773 << 30 << 0.05;
    QTest::newRow("3.940, df 10") << 3.940 << 10 << 0.95;
}

void TestChiSquare::manyDegreesFollowTheTrueTail()
{
    QFETCH(double, chi);
    QFETCH(int, df);
    QFETCH(double, trueTail);
    const double p = ChiSquareSignificance(chi, df);
    // The allowed error is 0.002, whether the value sits near 0.005 or near 0.95.
    QVERIFY2(std::fabs(p - trueTail) < 0.002, qPrintable(QString::number(p, 'g', 6)));
}

PELLAMOR_TEST_MAIN(TestChiSquare)
#include "tst_chisquare.moc"
