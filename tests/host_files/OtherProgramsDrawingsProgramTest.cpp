// Drawings as other CAD programs and DXF libraries write them (made with ezdxf by
// other_programs_drawings.py, one small drawing per thing they hold that the host
// once refused or lost), opened in the real host and saved under another name: the
// host refuses none, and ezdxf reads in the saved drawing everything the original
// held, as it was (entities with their attributes and handles, table records,
// header variables, objects, extension dictionaries, extended data).

#include "support/HostProgramRun.h"
#include "support/OutsideProgramWait.h"
#include "support/RequiredTools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kScript = QStringLiteral(VELKA_SOURCE_DIR "/tests/host_files/other_programs_drawings.py");

bool ezdxfAvailable()
{
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import ezdxf")}) == 0;
}

QString runScript(const QStringList& arguments, QString* error)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{kScript} + arguments);
    p.waitForFinished(kOutsideProgramMs);
    *error = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode() == 0 && p.exitStatus() == QProcess::NormalExit ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The values of a group code in the records of one type.
QStringList valuesIn(const QString& dxf, const QString& type, int code)
{
    QStringList found;
    const QStringList lines = dxf.split('\n');
    bool inType = false;
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        const int c = lines[i].trimmed().toInt();
        if (c == 0)
            inType = lines[i + 1].trimmed() == type;
        else if (inType && c == code)
            found << lines[i + 1].trimmed();
    }
    return found;
}

// Each record of one type, its groups as written ("code value" a line, codes without their blanks).
QStringList recordsOf(const QString& dxf, const QString& type)
{
    QStringList found;
    const QStringList lines = QString(dxf).replace("\r\n", "\n").split('\n');
    QString current;
    bool inType = false;
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        if (lines[i].trimmed() == QLatin1String("0")) {
            if (inType)
                found << current;
            inType = lines[i + 1].trimmed() == type;
            current.clear();
        }
        if (inType)
            current += lines[i].trimmed() + ' ' + lines[i + 1] + '\n';
    }
    return found;
}

// The records of a section as "TYPE handle" ("TYPE name" for a class), in their order.
QStringList recordsIn(const QString& dxf, const QString& section)
{
    QStringList found;
    const QStringList lines = QString(dxf).replace("\r\n", "\n").split('\n');
    bool inside = false, named = false;
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        const QString code = lines[i].trimmed(), value = lines[i + 1].trimmed();
        if (code == QLatin1String("0") && value == QLatin1String("SECTION")) {
            named = true;
            continue;
        }
        if (named) {
            inside = code == QLatin1String("2") && value == section;
            named = false;
            continue;
        }
        if (inside && code == QLatin1String("0") && value == QLatin1String("ENDSEC"))
            inside = false;
        else if (inside && code == QLatin1String("0"))
            found << value;
        else if (inside && !found.isEmpty() && !found.last().contains(' ') && (code == QLatin1String("5") || code == QLatin1String("1")))
            found.last() += ' ' + value;
    }
    return found;
}

// Whether every item of `part` is in `whole`, in the same order.
bool inOrderWithin(const QStringList& part, const QStringList& whole)
{
    int at = 0;
    for (const QString& item : part) {
        while (at < whole.size() && whole[at] != item)
            ++at;
        if (at++ >= whole.size())
            return false;
    }
    return true;
}

class OtherProgramsDrawings : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ezdxfAvailable())
            VELKA_SKIP_OR_FAIL("ezdxf (python3-ezdxf) is not installed");
        QString error;
        names = runScript({"make", dir.path()}, &error).split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(names.isEmpty()) << error.toStdString();
    }

    // Opens each drawing and saves it as "<name>.saved.dxf", all in one host.
    HostRun openAndSaveAll()
    {
        QStringList script;
        for (const QString& name : names)
            script << "OPEN" << "@file " + dir.filePath(name) << "SAVEAS" << "@file " + saved(name);
        return runHostScript(dir.path(), script);
    }
    QString saved(const QString& name) const { return dir.filePath(QString(name).replace(".dxf", ".saved.dxf")); }
    // Each saved drawing, opened and saved again by the host, gives the bytes of its first save.
    void expectSecondSaveSame(const QStringList& saves)
    {
        QStringList script;
        for (const QString& name : saves)
            script << "OPEN" << "@file " + saved(name) << "SAVEAS" << "@file " + saved(name) + ".again.dxf";
        const HostRun second = runHostScript(dir.path(), script);
        ASSERT_EQ(second.exitCode, 0) << second.out.toStdString();
        for (const QString& name : saves)
            EXPECT_EQ(readAll(saved(name) + ".again.dxf").toStdString(), readAll(saved(name)).toStdString()) << name.toStdString();
    }

    // The saved drawing's records of a type are those of the drawing read, group for group.
    void expectRecordsAsRead(const char* name, const char* type)
    {
        const QStringList original = recordsOf(readAll(dir.filePath(name)), type);
        ASSERT_FALSE(original.isEmpty()) << name << " " << type;
        EXPECT_EQ(recordsOf(readAll(saved(name)), type).join("\n").toStdString(), original.join("\n").toStdString())
            << name << " " << type;
    }

    QTemporaryDir dir;
    QStringList names;
};

} // namespace

TEST_F(OtherProgramsDrawings, OpenRefusesNoneAndSaveAsKeepsAllTheyHeld)
{
    const HostRun r = openAndSaveAll();
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("строка "))) << r.out.toStdString();   // the reader's refusals
    for (const QString& name : names) {
        ASSERT_TRUE(QFile::exists(saved(name))) << name.toStdString() << "\n" << r.out.toStdString();
        QString error;
        const QString lost = runScript({"compare", dir.filePath(name), saved(name)}, &error);
        EXPECT_TRUE(error.isEmpty()) << name.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(lost.toStdString(), "") << name.toStdString();
    }
}

// A drawing without a dimension style table is saved without one (the host draws no dimension);
// the text with an escaped NUL keeps what follows it.
TEST_F(OtherProgramsDrawings, WhatTheHostAddsAndEscapesAreWrittenAsTheFormatSays)
{
    const HostRun r = openAndSaveAll();
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QString dimensions = readAll(saved("no_standard_dimension_style.dxf"));
    ASSERT_FALSE(dimensions.isEmpty());
    EXPECT_FALSE(dimensions.contains("\n  2\nDIMSTYLE\n")) << dimensions.toStdString();
    EXPECT_EQ(valuesIn(dimensions, "DIMSTYLE", 2), QStringList());

    EXPECT_EQ(valuesIn(readAll(saved("text_with_nul.dxf")), "TEXT", 1), QStringList{"before\\U+0000after"});

    // R12 stays R12, which ezdxf reads (see the comparison above) with nothing the version lacks.
    const QString r12 = readAll(saved("r12_saved_as_r12.dxf"));
    EXPECT_TRUE(r12.contains("$ACADVER\n  1\nAC1009\n")) << r12.left(200).toStdString();
    for (const char* lacking : {"\n100\n", "\nOBJECTS\n", "\nBLOCK_RECORD\n"})
        EXPECT_FALSE(r12.contains(lacking)) << lacking;
    // So does one without a version holding a paper space viewport, the viewport in R12's form,
    // still without a version.
    const QString viewport = readAll(saved("r12_paper_viewport.dxf"));
    EXPECT_FALSE(viewport.contains("$ACADVER")) << viewport.left(200).toStdString();
    EXPECT_TRUE(viewport.contains("\nVIEWPORT\n") && viewport.contains("\n1000\nMVIEW\n")) << viewport.toStdString();
    // And one without a version holding later versions' records, which keep their form, and R12's
    // records in a later form, which keep theirs: subclass markers, and owners as written.
    const QString later = readAll(saved("later_records_without_version.dxf"));
    EXPECT_FALSE(later.contains("$ACADVER")) << later.left(200).toStdString();
    for (const char* type : {"LWPOLYLINE", "SPLINE", "ELLIPSE"})
        EXPECT_EQ(valuesIn(later, type, 100).size(), 2) << type;
    EXPECT_EQ(valuesIn(later, "ARC", 370), QStringList{"-2"});
    EXPECT_EQ(valuesIn(later, "ARC", 100), (QStringList{"AcDbEntity", "AcDbCircle", "AcDbArc"}));
    EXPECT_EQ(valuesIn(later, "ARC", 330), QStringList{"3706"});
    for (const char* type : {"LINE", "INSERT", "BLOCK"})
        EXPECT_EQ(valuesIn(later, type, 100).size(), 2) << type;
    expectSecondSaveSame({"r12_paper_viewport.dxf", "later_records_without_version.dxf"});
}

// A refusal names the line and what was expected there, in the host's words.
TEST_F(OtherProgramsDrawings, ARefusalNamesTheLineAndWhatWasExpected)
{
    const QString broken = dir.filePath("broken.dxf");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("999\na comment\n  0\nSECTOIN\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n");
    f.close();
    const HostRun r = runHostScript(dir.path(), {"OPEN", "@file " + broken});
    EXPECT_TRUE(r.out.contains(QStringLiteral("строка 3: ожидалось «0 SECTION» (начало раздела), прочитано «0 SECTOIN»")))
        << r.out.toStdString();
}

// A drawing as a DXF library writes it, saved without edits: its records keep the groups they were
// read with (points without z, the table counts, the owner of the paper space's block, the
// prompt's escapes), and saved again it gives the same bytes.
TEST_F(OtherProgramsDrawings, GroupsOfRecordsNobodyEditedStayAsRead)
{
    const HostRun r = openAndSaveAll();
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QString name = QStringLiteral("library_groups.dxf");
    const QString original = readAll(dir.filePath(name)), written = readAll(saved(name));
    ASSERT_FALSE(written.isEmpty());
    const std::pair<const char*, int> groups[] = {{"LINE", 30}, {"LINE", 31}, {"CIRCLE", 30}, {"INSERT", 30}, {"TABLE", 70},
                                                  {"BLOCK", 330}, {"ENDBLK", 330}, {"ATTDEF", 3}};
    for (const auto& [type, code] : groups)
        EXPECT_EQ(valuesIn(written, type, code), valuesIn(original, type, code)) << type << " " << code;

    expectSecondSaveSame({name});
}

// Records the host writes anew, in drawings ezdxf made, keep the groups ezdxf wrote: the owner of
// attributes, vertices and their ends (the entity's block record), the space flag of a further
// layout's entities, the layer of a block's end, R12's "$Model_Space" and dimension styles without
// a handle of their own. Saved again, each gives the same bytes.
TEST_F(OtherProgramsDrawings, RecordsWrittenAnewKeepTheGroupsEzdxfWrote)
{
    const HostRun r = openAndSaveAll();
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const struct {
        const char* name;
        const char* type;
        int code;
    } groups[] = {{"polyline_vertices_and_attributes.dxf", "VERTEX", 330}, {"polyline_vertices_and_attributes.dxf", "SEQEND", 330},
                  {"polyline_vertices_and_attributes.dxf", "ATTRIB", 330}, {"layout_blocks.dxf", "LINE", 67},
                  {"layout_blocks.dxf", "ENDBLK", 8},                      {"r12_saved_as_r12.dxf", "BLOCK", 2},
                  {"r12_dimension_style.dxf", "BLOCK", 2},                 {"r12_dimension_style.dxf", "DIMSTYLE", 105}};
    QStringList saves;
    for (const auto& g : groups) {
        const QString name = QString::fromLatin1(g.name);
        const QString original = readAll(dir.filePath(name)), written = readAll(saved(name));
        ASSERT_FALSE(written.isEmpty()) << g.name;
        EXPECT_EQ(valuesIn(written, g.type, g.code).join(' ').toStdString(), valuesIn(original, g.type, g.code).join(' ').toStdString())
            << g.name << " " << g.type << " " << g.code;
        if (!saves.contains(name))
            saves << name;
    }
    expectSecondSaveSame(saves);
}

// A drawing as a DXF library writes it, saved without edits: its comments stay (before the first
// section, before the ends of sections), its header stays without the extents it lacked, its layer
// table without the layer its viewport is on and it did not define, its multi-line texts without
// the groups they lacked; saved again it gives the same bytes.
TEST_F(OtherProgramsDrawings, WhatTheFileLackedStaysOut)
{
    const HostRun r = openAndSaveAll();
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QString name = QStringLiteral("library_comments_and_lacks.dxf");
    const QString original = readAll(dir.filePath(name)), written = readAll(saved(name));
    ASSERT_FALSE(written.isEmpty());
    auto comments = [](const QString& dxf) {
        QStringList found;
        const QStringList lines = dxf.split('\n');
        for (int i = 0; i + 1 < lines.size(); i += 2)
            if (lines[i].trimmed() == QLatin1String("999"))
                found << lines[i + 1] + (i + 3 < lines.size() ? " before " + lines[i + 3] : QString());
        return found;
    };
    EXPECT_EQ(comments(written), comments(original));
    EXPECT_EQ(comments(written).size(), 3);
    EXPECT_FALSE(written.contains("\n$EXTMIN\n")) << written.left(400).toStdString();
    const std::pair<const char*, int> groups[] = {{"LAYER", 2}, {"MTEXT", 45}, {"MTEXT", 72}, {"MTEXT", 441}};
    for (const auto& [type, code] : groups)
        EXPECT_EQ(valuesIn(written, type, code), valuesIn(original, type, code)) << type << " " << code;

    expectSecondSaveSame({name});
}

// Drawings other programs made, saved without edits: a text brought in front of a hatch stays in
// front as ezdxf draws it, the draw order written as read; a solid hatch named "SOLID,_O" stays
// solid; tables (one with the size of its proxy graphics in the entity part) are written as read,
// with their block, style, values and colours; texts in a turned plane keep their reals. Saved
// again, each gives the same bytes.
TEST_F(OtherProgramsDrawings, DrawOrderFillsTablesAndTurnedTextsStayAsRead)
{
    const HostRun r = openAndSaveAll();
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    QString error;
    EXPECT_EQ(runScript({"drawn", saved("text_brought_to_front.dxf")}, &error).trimmed(), "LINE HATCH CIRCLE TEXT") << error.toStdString();
    const struct {
        const char* name;
        const char* type;
    } asRead[] = {{"text_brought_to_front.dxf", "SORTENTSTABLE"}, {"null_draw_order_entry.dxf", "SORTENTSTABLE"},
                  {"tables_of_other_programs.dxf", "ACAD_TABLE"}, {"extruded_text.dxf", "TEXT"}};
    for (const auto& c : asRead)
        expectRecordsAsRead(c.name, c.type);
    const QString hatch = readAll(saved("solid_hatch_with_options.dxf"));
    EXPECT_EQ(valuesIn(hatch, "HATCH", 2), QStringList{"SOLID,_O"});
    EXPECT_EQ(valuesIn(hatch, "HATCH", 70), QStringList{"1"});
    EXPECT_EQ(valuesIn(hatch, "HATCH", 52), QStringList());   // no pattern added

    expectSecondSaveSame({"text_brought_to_front.dxf", "null_draw_order_entry.dxf", "solid_hatch_with_options.dxf",
                          "tables_of_other_programs.dxf", "extruded_text.dxf"});
}

// Records AutoCAD wrote, saved without edits, keep their groups as read: a layer named by escapes in
// small letters (the host's own are capitals: another name for programs that read them as written),
// R14's viewport with its view in its extended data (no later version's groups added), the flags of
// the spaces' blocks; reals of extended data as written ("50", ".25", a point without its z) where
// the file writes the value otherwise elsewhere, and a block's start and a record kept whole on a
// layer named by escapes in small letters. Saved again, each gives the same bytes.
TEST_F(OtherProgramsDrawings, EscapedNamesViewportsOfR14AndSpacesFlagsStayAsRead)
{
    const HostRun r = openAndSaveAll();
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const struct {
        const char* name;
        const char* type;
    } asRead[] = {{"escaped_layer_names.dxf", "LAYER"}, {"escaped_layer_names.dxf", "LINE"}, {"escaped_layer_names.dxf", "CIRCLE"},
                  {"r14_viewport.dxf", "VIEWPORT"},     {"space_flags.dxf", "BLOCK"},
                  {"reals_and_escaped_layers_as_written.dxf", "LINE"}, {"reals_and_escaped_layers_as_written.dxf", "BLOCK"},
                  {"reals_and_escaped_layers_as_written.dxf", "MESH"}};
    for (const auto& c : asRead)
        expectRecordsAsRead(c.name, c.type);
    const QString escaped = readAll(saved("escaped_layer_names.dxf"));
    EXPECT_TRUE(escaped.contains("$CLAYER\n  8\n\\U+0421\\U+043b\\U+043e\\U+0439\n")) << escaped.left(2000).toStdString();
    expectSecondSaveSame({"escaped_layer_names.dxf", "r14_viewport.dxf", "space_flags.dxf", "reals_and_escaped_layers_as_written.dxf"});
}

// A drawing all of whose handles have the highest bit: saved with a line added, the line's handle
// is above the file's seed and the seed written above every handle.
TEST_F(OtherProgramsDrawings, NewHandlesOfADrawingOfHighestBitHandlesGoAboveItsSeed)
{
    const QString name = QStringLiteral("all_handles_of_the_highest_bit.dxf");
    const HostRun r = runHostScript(dir.path(), {"OPEN", "@file " + dir.filePath(name), "LINE", "0,0", "5,5", "",
                                                 "SAVEAS", "@file " + saved(name)});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const auto seedOf = [](const QString& dxf) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\$HANDSEED\\s*\\n\\s*5\\s*\\n([0-9A-Fa-f]+)")).match(dxf);
        return m.hasMatch() ? m.captured(1).toULongLong(nullptr, 16) : 0;
    };
    const QString original = readAll(dir.filePath(name)), written = readAll(saved(name));
    const quint64 seedRead = seedOf(original), seedWritten = seedOf(written);
    ASSERT_GT(seedRead, quint64(1) << 63);
    QList<quint64> lines;
    for (const QString& handle : valuesIn(written, "LINE", 5))
        lines << handle.toULongLong(nullptr, 16);
    ASSERT_EQ(lines.size(), 2) << written.toStdString();
    EXPECT_EQ(lines[0], valuesIn(original, "LINE", 5).value(0).toULongLong(nullptr, 16));
    EXPECT_GE(lines[1], seedRead);
    const QStringList dxfLines = written.split('\n');
    for (int i = 0; i + 1 < dxfLines.size(); i += 2)
        if (dxfLines[i].trimmed() == QLatin1String("5") && dxfLines[i - 1].trimmed() != QLatin1String("$HANDSEED")) {
            EXPECT_LT(dxfLines[i + 1].trimmed().toULongLong(nullptr, 16), seedWritten) << dxfLines[i + 1].toStdString();
        }
    expectSecondSaveSame({name});
}

// A drawing keeps the version it was read in: R10's stays R10's, and an R12 drawing a DXF library
// (dxflib) wrote with an OBJECTS section stays R12 with it, which ezdxf reads (saved as a later
// version before, ezdxf refused it).
TEST_F(OtherProgramsDrawings, DrawingsKeepTheVersionRead)
{
    const QString library = dir.filePath("dxflib_r12_with_objects.dxf");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELKA_SOURCE_DIR "/tests/host_files/fixtures/dxflib_r12_with_objects.dxf"), library));
    const HostRun r = runHostScript(dir.path(), {"OPEN", "@file " + dir.filePath("r10_version.dxf"), "SAVEAS",
                                                 "@file " + saved("r10_version.dxf"), "OPEN", "@file " + library,
                                                 "SAVEAS", "@file " + saved("dxflib_r12_with_objects.dxf"), "OPEN",
                                                 "@file " + dir.filePath("autocad2_version.dxf"), "SAVEAS",
                                                 "@file " + saved("autocad2_version.dxf")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(readAll(saved("r10_version.dxf")).contains("$ACADVER\n  1\nAC1006\n"));
    EXPECT_TRUE(readAll(saved("autocad2_version.dxf")).contains("$ACADVER\n  1\nAC2.10\n"));
    const QString written = readAll(saved("dxflib_r12_with_objects.dxf"));
    EXPECT_TRUE(written.contains("$ACADVER\n  1\nAC1009\n")) << written.left(300).toStdString();
    EXPECT_EQ(recordsOf(written, "DICTIONARYVAR"), recordsOf(readAll(library), "DICTIONARYVAR"));
    QString error;
    EXPECT_EQ(runScript({"drawn", saved("dxflib_r12_with_objects.dxf")}, &error).trimmed(), "LINE INSERT TEXT") << error.toStdString();
    expectSecondSaveSame({"r10_version.dxf", "dxflib_r12_with_objects.dxf", "autocad2_version.dxf"});
}

// Saved without edits, every drawing keeps its objects and its classes in the order read (the
// group dictionary and the draw orders no longer move next to the root dictionary); what the host
// adds comes after.
TEST_F(OtherProgramsDrawings, ObjectsAndClassesKeepTheOrderRead)
{
    const HostRun r = openAndSaveAll();
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    for (const QString& name : names)
        for (const char* section : {"OBJECTS", "CLASSES"}) {
            const QStringList read = recordsIn(readAll(dir.filePath(name)), section);
            const QStringList written = recordsIn(readAll(saved(name)), section);
            EXPECT_TRUE(inOrderWithin(read, written)) << name.toStdString() << " " << section << "\nread:    "
                                                      << read.join(", ").toStdString() << "\nwritten: "
                                                      << written.join(", ").toStdString();
        }
}
