#pragma once

#include "support/RequiredTools.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What LibreCAD's dxf2pdf made of "<name>.dxf" in a folder: "<name>.pdf" there.
struct LibreCadPlot
{
    bool installed = false;
    bool finished = false;
    int exitCode = -1;
    QByteArray errors;
    qint64 pdfSize = 0;
};

// Runs LibreCAD offscreen in the folder, as a user plots the drawing.
LibreCadPlot plotWithLibreCad(const QString& folder, const QString& name);

// The drawing "<name>.dxf" in the folder plots to a PDF of some substance; the test
// is skipped without LibreCAD (failed under the test script).
#define VELKA_EXPECT_LIBRECAD_PLOTS(folder, name)                                     \
    do {                                                                              \
        const LibreCadPlot plot_ = plotWithLibreCad((folder), (name));                \
        if (!plot_.installed)                                                         \
            VELKA_SKIP_OR_FAIL("LibreCAD is not installed");                          \
        ASSERT_TRUE(plot_.finished) << "LibreCAD did not finish";                     \
        EXPECT_EQ(plot_.exitCode, 0) << plot_.errors.toStdString();                   \
        EXPECT_GT(plot_.pdfSize, 500);                                                \
    } while (0)
