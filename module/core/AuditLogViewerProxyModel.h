#pragma once

#include "core/NaturalSortProxyModel.h"

// Sorts the audit log rows in natural order. The rows come filtered by the
// server (core/AuditLogPages.h): the proxy filters nothing itself.
class AuditLogViewerProxyModel : public NaturalSortProxyModel
{
public:
    using NaturalSortProxyModel::NaturalSortProxyModel;
};
