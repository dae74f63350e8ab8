#pragma once

#include "exchange/InspectionsBulkDialog.h"

// The cycle and file of an inspection import.
class InspectionsBulkImportDialog : public InspectionsBulkDialog
{
    Q_OBJECT
public:
    explicit InspectionsBulkImportDialog(QWidget* parent = nullptr);

public slots:
    void browseFile();
    void onAccept();
};
