#pragma once

// Small drawings for the drawing-database tests: a database that is the working one while the
// fixture lives, and helpers that add layers, blocks and references the way module code does.

#include "NrxDbGate.h"

#include <gtest/gtest.h>

#include <string>

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = new NcDbDatabase(true, true);
        ncdbHostApplicationServices()->setWorkingDatabase(db);
    }
    void TearDown() override
    {
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
    }

    NcDbObjectId addLayer(const wchar_t* name, int color = 7, bool locked = false);
    // A block "name" with a circle, a line and the attribute definitions given (tag = default text).
    NcDbObjectId addBlock(const wchar_t* name, std::vector<std::pair<std::wstring, std::wstring>> attributes = {});
    // Adds a dynamic property to a block definition.
    void addDynamicProperty(NcDbObjectId block, const NcDbDynBlockPropertyDefinition& def);
    // A reference in model space with attributes made from the definition's attribute definitions.
    NcDbObjectId insert(NcDbObjectId block, const NcGePoint3d& at, const wchar_t* layer = L"0");
    NcDbObjectId appendToModelSpace(NcDbEntity* entity);
    std::vector<NcDbObjectId> modelSpaceIds();
    std::wstring attributeText(NcDbObjectId reference, const wchar_t* tag);

    NcDbDatabase* db = nullptr;
};

// The dynamic property definitions used across tests.
NcDbDynBlockPropertyDefinition realProperty(const wchar_t* name, double value, std::vector<double> allowed = {});
NcDbDynBlockPropertyDefinition textProperty(const wchar_t* name, const wchar_t* value, std::vector<std::wstring> allowed = {});
NcDbDynBlockPropertyDefinition int16Property(const wchar_t* name, short value, std::vector<short> allowed = {});
