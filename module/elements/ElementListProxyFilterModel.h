#pragma once

#include "core/NaturalSortProxyModel.h"

// The sort proxy of every table that shows names: it filters nothing and orders
// rows by the display texts of the sort column in natural order ("9" before "10").
class ElementListProxyFilterModel : public NaturalSortProxyModel
{
public:
    using NaturalSortProxyModel::NaturalSortProxyModel;
};
