/*
 * Installs ReportEnvironment's providers before each test and clears them afterwards. The lambdas
 * read the fixture's members when called, so a test may change folder or info after SetUp() and
 * the next call sees it. A derived SetUp() has to run this one before setting its own folder,
 * which is otherwise overwritten.
 */
#pragma once

#include "docx/ReportEnvironment.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A templates folder of its own, a project with a current position, and the
// command-line transcript, for tests of the report templates.
class ReportTemplateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = templates.path();
        ReportEnvironment::setTemplateFolderProvider([this] { return folder; });
        ReportEnvironment::setProjectInfoProvider([this] { return info; });
        ReportEnvironment::setPrinter([this](const QString& text) { printed << text; });
        info.projectName = QStringLiteral("Проект");
        info.projectCode = "P-1";
        info.projectOwner = "Owner";
        info.projectLocation = "Place";
        info.objectName = "Obj";
        info.subobjectName = "Sub";
        info.positionName = "Pos";
        info.positionId = 7;
    }

    // The installed lambdas capture this, and gtest destroys the fixture after its test, so they
    // must not outlive it.
    void TearDown() override
    {
        ReportEnvironment::setTemplateFolderProvider({});
        ReportEnvironment::setProjectInfoProvider({});
        ReportEnvironment::setPrinter({});
    }

    QString inFolder(const QString& name) const { return folder + "/" + name; }

    QTemporaryDir templates;
    QTemporaryDir elsewhere;
    QString folder;
    ReportProjectInfo info;
    QStringList printed;
};
