#include "core/DecimalValue.h"
#include "core/ExactRatio.h"

#include <boost/multiprecision/cpp_int.hpp>
#include <QString>
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

// The exact routines at the field's extremes, against an oracle on fractions
// of any size: 9-decimal coordinates at 7,000 km, readings to 1e-6, values
// on every bound (halves at the rounding place, equal values, the largest
// units held). Each result is the oracle's exactly, or the routine says it
// cannot hold it (invalid): never a silent wrong value. For the field's own
// values it always holds them.

namespace {

using boost::multiprecision::cpp_int;
using boost::multiprecision::cpp_rational;

cpp_int powerOfTen(int n)
{
    return boost::multiprecision::pow(cpp_int(10), unsigned(n));
}

cpp_rational rationalOf(const DecimalValue& d)
{
    return d.scale >= 0 ? cpp_rational(cpp_int(d.units), powerOfTen(d.scale))
                        : cpp_rational(cpp_int(d.units) * powerOfTen(-d.scale));
}

// The value rounded half away from zero at `decimals` places, in units of 10^-decimals.
cpp_int roundedUnits(const cpp_rational& value, int decimals)
{
    const cpp_rational scaled = value * cpp_rational(powerOfTen(decimals));
    const cpp_int n = boost::multiprecision::numerator(scaled), d = boost::multiprecision::denominator(scaled);
    const cpp_int magnitude = (2 * (n < 0 ? cpp_int(-n) : n) + d) / (2 * d);
    return n < 0 ? cpp_int(-magnitude) : magnitude;
}

bool fitsUnits(const cpp_int& units)
{
    return units <= cpp_int(std::numeric_limits<qint64>::max()) && units >= -cpp_int(std::numeric_limits<qint64>::max());
}

DecimalValue decimalOf(qint64 units, int scale)
{
    DecimalValue d;
    d.units = units;
    d.scale = scale;
    d.valid = true;
    return d;
}

// The fixed text of a value that is whole at `places` places.
std::string oracleText(const cpp_rational& value, int places)
{
    const cpp_rational scaled = value * cpp_rational(powerOfTen(places));
    const cpp_int units = boost::multiprecision::numerator(scaled);
    std::string digits = (units < 0 ? cpp_int(-units) : units).str();
    if (places > 0) {
        if (int(digits.size()) <= places)
            digits.insert(0, size_t(places + 1) - digits.size(), '0');
        digits.insert(digits.size() - size_t(places), ".");
    }
    return units < 0 ? "-" + digits : digits;
}

std::string show(const DecimalValue& d)
{
    return d.valid ? std::to_string(d.units) + "e-" + std::to_string(d.scale) : std::string("invalid");
}

// A result that holds a value is the oracle's; one that does not is allowed
// only where the oracle's units at its places leave the range held.
void expectExactOrRefused(const DecimalValue& got, const cpp_rational& oracle, int places, bool mustHold,
                          const std::string& what)
{
    if (!got.valid) {
        const cpp_rational scaled = oracle * cpp_rational(powerOfTen(places));
        const bool whole = boost::multiprecision::denominator(scaled) == 1;
        EXPECT_FALSE(mustHold) << what << " refused a field value";
        EXPECT_FALSE(whole && fitsUnits(boost::multiprecision::numerator(scaled)))
            << what << " refused a value it holds";
        return;
    }
    EXPECT_EQ(rationalOf(got), oracle) << what << " gave " << show(got);
}

// The decimals the field gives and the largest the type holds, of both signs.
std::vector<DecimalValue> extremes()
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    std::vector<DecimalValue> values = {
        decimalOf(7000000123456789LL, 9),  decimalOf(-6999999987654321LL, 9),  // coordinates at 7,000 km
        decimalOf(7000000000000000LL, 9),  decimalOf(1, 9),                    // on the bound, the finest place
        decimalOf(1000000001LL, 6),        decimalOf(-1000000001LL, 6),        // readings to 1e-6 at 1 km
        decimalOf(1, 6),                   decimalOf(-5, 7),                   // a half of the finest reading
        decimalOf(45, 2),                  decimalOf(-455, 3),                 // halves at the printed places
        decimalOf(0, 0),                   decimalOf(kMax, 0),
        decimalOf(-kMax, 0),               decimalOf(kMax, 18),
        decimalOf(-kMax, 9),               decimalOf(5, -3),                   // a whole number with fewer places
        decimalOf(kMax, 19),               decimalOf(-5000000000000000000LL, 19),  // 0.92…, a half below 1
        decimalOf(3, 45),                  decimalOf(-7, -45),                 // far beyond any place held
    };
    std::mt19937_64 random(20261216);
    std::uniform_int_distribution<long long> coordinate(-7000000000000000LL, 7000000000000000LL);
    std::uniform_int_distribution<long long> reading(-1000000000LL, 1000000000LL);
    for (int i = 0; i < 400; ++i) {
        values.push_back(decimalOf(coordinate(random), 9));
        values.push_back(decimalOf(reading(random), 6));
    }
    return values;
}

// A value the field gives: a coordinate to 1e-9 within 7,000 km or a
// reading to 1e-6 within ±1,000 m.
bool fieldValue(const DecimalValue& d)
{
    const cpp_rational r = rationalOf(d);
    return d.scale >= 0 && d.scale <= 9 && r <= 7000000 && r >= -7000000;
}

// A reading the field gives: to 1e-6 within ±1,000 (metres, degrees).
bool fieldReading(const DecimalValue& d)
{
    const cpp_rational r = rationalOf(d);
    return d.scale >= 0 && d.scale <= 6 && r <= 1000 && r >= -1000;
}

} // namespace

TEST(ExactAtTheExtremes, SumsDifferencesAndComparisonsOfDecimals)
{
    const std::vector<DecimalValue> values = extremes();
    for (size_t i = 0; i < values.size(); ++i) {
        for (size_t j = i; j < values.size(); j += 1 + j % 7) {
            const DecimalValue& a = values[i];
            const DecimalValue& b = values[j];
            const cpp_rational x = rationalOf(a), y = rationalOf(b);
            const int places = std::max(a.scale, b.scale);
            const bool field = fieldValue(a) && fieldValue(b);
            const std::string what = show(a) + " and " + show(b);
            expectExactOrRefused(a.plus(b), x + y, places, field, what + " plus");
            expectExactOrRefused(a.minus(b), x - y, places, field, what + " minus");
            const int order = x < y ? -1 : x > y ? 1 : 0;
            EXPECT_EQ(a.compare(b), order) << what;
            EXPECT_EQ(b.compare(a), -order) << what;
            EXPECT_EQ(a.compare(a), 0) << what;
        }
    }
}

TEST(ExactAtTheExtremes, RoundingMeansAndMultiplesOfDecimals)
{
    for (const DecimalValue& a : extremes()) {
        const cpp_rational x = rationalOf(a);
        const std::string what = show(a);
        for (int decimals : {0, 1, 2, 3, 4, 6, 9}) {
            const DecimalValue r = a.roundedTo(decimals);
            if (a.scale > decimals)
                EXPECT_EQ(rationalOf(r), cpp_rational(roundedUnits(x, decimals), powerOfTen(decimals)))
                    << what << " at " << decimals;
            else
                EXPECT_EQ(rationalOf(r), x) << what << " at " << decimals;
            for (qint64 count : {1LL, 2LL, 3LL, 7LL, 1000000LL}) {
                const cpp_int units = roundedUnits(x / count, decimals);
                const DecimalValue mean = a.dividedBy(count, decimals);
                if (mean.valid)
                    EXPECT_EQ(rationalOf(mean), cpp_rational(units, powerOfTen(decimals)))
                        << what << " / " << count << " at " << decimals;
                else
                    EXPECT_FALSE(fitsUnits(units)) << what << " / " << count << " at " << decimals << " refused";
            }
        }
        for (const auto& factor : {std::pair<int, int>{11, 1}, {25, 2}, {-3, 0}, {1000, 0}})
            expectExactOrRefused(a.times(factor.first, factor.second),
                                 x * cpp_rational(factor.first, powerOfTen(factor.second)),
                                 a.scale + factor.second, fieldValue(a) && factor.first != 1000,
                                 what + " times " + std::to_string(factor.first));
        // Its text is its own decimal, to the last place, with the places asked.
        for (int minDecimals : {0, 2, 4, 9})
            EXPECT_EQ(a.text(minDecimals).toStdString(), oracleText(x, std::max(minDecimals, a.scale)))
                << what << " with " << minDecimals;
        // A field value stored as a double is the decimal it was written as.
        if (fieldValue(a)) {
            EXPECT_EQ(DecimalValue::shortest(a.text(0).toDouble()).compare(a), 0) << what;
        }
    }
}

// The exact fractions of an interpolation or a mean: a sum, product or
// quotient of two values is the oracle's, or invalid where it leaves the
// range held, which two readings of the field never do.
TEST(ExactAtTheExtremes, FractionsOfReadings)
{
    const std::vector<DecimalValue> values = extremes();
    for (size_t i = 0; i < values.size(); i += 3) {
        for (size_t j = 0; j < values.size(); j += 5) {
            const DecimalValue& a = values[i];
            const DecimalValue& b = values[j];
            const ExactRatio x = ExactRatio::of(a), y = ExactRatio::of(b);
            const std::string what = show(a) + " and " + show(b);
            const bool field = fieldReading(a) && fieldReading(b);
            if (!x.valid() || !y.valid()) {
                EXPECT_FALSE(field) << what << " is a field value";
                continue;
            }
            const cpp_rational p = rationalOf(a), q = rationalOf(b);
            const auto check = [&](const ExactRatio& got, const cpp_rational& oracle, const char* op) {
                if (!got.valid()) {
                    EXPECT_FALSE(field) << what << " " << op << " refused";
                    return;
                }
                // Rounded at nine places, as finely as any value of the field is printed.
                const DecimalValue shown = got.rounded(9);
                const cpp_int units = roundedUnits(oracle, 9);
                if (shown.valid)
                    EXPECT_EQ(rationalOf(shown), cpp_rational(units, powerOfTen(9)))
                        << what << " " << op << " gave " << show(shown);
                else
                    EXPECT_FALSE(fitsUnits(units)) << what << " " << op << " refused to round";
            };
            check(x.plus(y), p + q, "+");
            check(x.minus(y), p - q, "-");
            check(x.times(y), p * q, "*");
            if (q != 0)
                check(x.dividedBy(y), p / q, "/");
            else
                EXPECT_FALSE(x.dividedBy(y).valid()) << what;
        }
    }
}
