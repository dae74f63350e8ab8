#pragma once

#include "exchange/InspectionsBulkDialog.h"

// The cycle, file and position filter of an inspection export.
class InspectionsBulkExportDialog : public InspectionsBulkDialog
{
    Q_OBJECT
public:
    explicit InspectionsBulkExportDialog(QWidget* parent = nullptr);

    bool analyticOnly() const;

public slots:
    void onBrowse();
};
