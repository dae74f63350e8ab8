#pragma once

#include "measures/KindMeasure.h"

#include <cstddef>
#include <vector>

// The measurement record of a kind whose values are named fields of its own:
// `Measure` gives its table spec (`tableSpec()`) and its value fields in the
// order of the spec's value columns (`valueFields()`).
template <class Measure>
class KindMeasureOf : public KindMeasure
{
public:
    // Reads the four lookup lists for the current position.
    KindMeasureOf() : KindMeasure(Measure::tableSpec()) {}
    // Shares a set read once: its lists, or (an import's records) the set itself.
    explicit KindMeasureOf(const MeasureLookupSet& lookups) : KindMeasure(Measure::tableSpec(), lookups) {}
    explicit KindMeasureOf(const SharedLookupSet& lookups) : KindMeasure(Measure::tableSpec(), lookups) {}

    double value(int index) const override
    {
        return static_cast<const Measure&>(*this).*Measure::valueFields()[std::size_t(index)];
    }
    void setValue(int index, double v) override
    {
        static_cast<Measure&>(*this).*Measure::valueFields()[std::size_t(index)] = v;
    }
};
