#include "support/HostProgramRun.h"
#include "support/OutsideProgramWait.h"
#include "support/RequiredTools.h"

#include "NrxDbGate.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kOutside = QStringLiteral(VELKA_SOURCE_DIR "/tests/host_files/fixtures/outside.dxf");

// A DXF file read as the format describes it, independently of the host's reader:
// records of group code / value pairs, each with the section it is in.
struct DxfPair {
    int code;
    QString value;
};
struct DxfRecord {
    QString section;
    QString type;
    QVector<DxfPair> pairs;
    QString value(int code) const
    {
        for (const DxfPair& p : pairs)
            if (p.code == code)
                return p.value;
        return QString();
    }
    QStringList values(int code) const
    {
        QStringList all;
        for (const DxfPair& p : pairs)
            if (p.code == code)
                all << p.value;
        return all;
    }
};

QVector<DxfRecord> readDxf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    QVector<DxfRecord> records;
    QString section;
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        const int code = lines[i].trimmed().toInt();
        QString value = lines[i + 1];
        if (value.endsWith('\r'))
            value.chop(1);
        if (code == 0) {
            if (!records.isEmpty() && records.last().type == QLatin1String("SECTION"))
                section = records.last().value(2);
            records.push_back({section, value, {}});
        } else if (!records.isEmpty()) {
            records.last().pairs.push_back({code, value});
        }
    }
    return records;
}

QStringList typesIn(const QVector<DxfRecord>& records, const QString& section)
{
    QStringList types;
    for (const DxfRecord& r : records)
        if (r.section == section && r.type != QLatin1String("ENDSEC") && r.type != QLatin1String("SECTION"))
            types << r.type;
    return types;
}

const DxfRecord* first(const QVector<DxfRecord>& records, const QString& type)
{
    for (const DxfRecord& r : records)
        if (r.type == type)
            return &r;
    return nullptr;
}

// The pairs of a record without its handles and owner, which a save gives anew.
QStringList contents(const DxfRecord* r)
{
    QStringList out;
    if (r)
        for (const DxfPair& p : r->pairs)
            if (p.code != 5 && p.code != 330 && p.code != 340 && p.code != 360)
                out << QStringLiteral("%1=%2").arg(p.code).arg(p.value.trimmed());
    return out;
}

// What ezdxf (a DXF library made outside the project) finds in a file.
QString ezdxfSummary(const QString& path, QString* error)
{
    static const char* const script = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
msp = doc.modelspace()
print("types", [e.dxftype() for e in msp])
print("audit errors", len(auditor.errors))
for e in msp:
    t = e.dxftype()
    if t == "SPLINE":
        print("spline", e.dxf.degree, list(e.knots), [tuple(p) for p in e.control_points])
    elif t == "ELLIPSE":
        print("ellipse", tuple(e.dxf.center), tuple(e.dxf.major_axis), e.dxf.ratio, e.dxf.end_param)
    elif t == "MTEXT":
        print("mtext", e.text)
    elif t == "DIMENSION":
        print("dimension", e.dxf.dimstyle, [x.dxftype() for x in e.get_geometry_block()])
    elif t == "IMAGE":
        print("image", e.image_def.dxf.filename, tuple(e.dxf.image_size))
    elif t == "POLYLINE":
        print("polyline", e.get_mode(), [tuple(v.dxf.location) for v in e.vertices])
note = doc.rootdict.get("CADTEST_NOTE")
print("note", note.dxftype() if note else None, list(note.tags) if note else None)
handles = [e.dxf.handle for e in doc.entitydb.values()]
print("unique handles", len(handles) == len(set(handles)))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    p.waitForFinished(kOutsideProgramMs);
    *error = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

// The types of the entities of each block of a drawing read by the host's reader, by block name;
// empty with the reader's message when it refuses the file.
QMap<QString, QStringList> entitiesByBlock(const QString& path, QString* error)
{
    QMap<QString, QStringList> blocks;
    NcDbDatabase db(false, true);
    if (db.readDwgFile(path.toStdWString().c_str()) != Nc::eOk) {
        *error = QString::fromStdWString(db.lastFileError());
        return blocks;
    }
    NcDbObjectPointer<NcDbBlockTable> table(db.blockTableId(), NcDb::kForRead);
    for (const NcDbObjectId& blockId : table->recordIds()) {
        NcDbObjectPointer<NcDbBlockTableRecord> block(blockId, NcDb::kForRead);
        QStringList& types = blocks[QString::fromStdWString(block->getName())];
        for (const NcDbObjectId& id : block->entityIds()) {
            NcDbObjectPointer<NcDbEntity> entity(id, NcDb::kForRead);
            types << QString::fromWCharArray(entity->isA()->name());
        }
    }
    return blocks;
}

bool ezdxfAvailable()
{
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import ezdxf")}) == 0;
}

} // namespace

// A drawing made by another CAD program, with entities and objects the host does
// not draw, opened and saved under another name: every entity and object is in the
// saved file as it was read, pointing at the same things by new, unique handles.
TEST(ForeignRecordsProgram, OpenThenSaveAsKeepsWhatTheHostDoesNotInterpret)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.dxf");
    const HostRun r = runHostScript(dir.path(), {"OPEN", "@file " + kOutside, "SAVEAS", "@file " + saved});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Сохранить изменения"))) << r.out.toStdString();

    const QVector<DxfRecord> before = readDxf(kOutside), after = readDxf(saved);
    ASSERT_FALSE(after.isEmpty());
    const QString entityTypes = QStringLiteral("LINE SPLINE ELLIPSE MTEXT DIMENSION IMAGE POLYLINE VERTEX VERTEX VERTEX SEQEND");
    EXPECT_EQ(typesIn(before, "ENTITIES").join(' '), entityTypes);
    EXPECT_EQ(typesIn(after, "ENTITIES").join(' '), entityTypes);
    for (const char* type : {"SPLINE", "ELLIPSE", "IMAGE", "DIMENSION", "SOLID", "IMAGEDEF", "RASTERVARIABLES", "XRECORD"})
        EXPECT_EQ(contents(first(after, type)), contents(first(before, type))) << type;
    for (const char* type : {"IMAGEDEF", "IMAGEDEF_REACTOR", "RASTERVARIABLES", "XRECORD"})
        EXPECT_TRUE(typesIn(after, "OBJECTS").contains(type)) << type;
    for (const char* name : {"IMAGE", "IMAGEDEF", "IMAGEDEF_REACTOR", "RASTERVARIABLES"}) {
        bool declared = false;
        for (const DxfRecord& c : after)
            declared = declared || (c.type == QLatin1String("CLASS") && c.value(1) == QLatin1String(name));
        EXPECT_TRUE(declared) << name;
    }

    // Every handle once; references lead where they led.
    QMap<QString, const DxfRecord*> byHandle;
    for (const DxfRecord& rec : after)
        for (const QString& h : rec.values(5) + rec.values(105)) {
            EXPECT_FALSE(byHandle.contains(h)) << "handle " << h.toStdString() << " twice";
            byHandle[h] = &rec;
        }
    const DxfRecord* image = first(after, "IMAGE");
    ASSERT_TRUE(image);
    ASSERT_TRUE(byHandle.value(image->value(340)));
    EXPECT_EQ(byHandle.value(image->value(340))->type, "IMAGEDEF");
    ASSERT_TRUE(byHandle.value(image->value(360)));
    const DxfRecord* reactor = byHandle.value(image->value(360));
    EXPECT_EQ(reactor->type, "IMAGEDEF_REACTOR");
    EXPECT_EQ(reactor->values(330), QStringList({image->value(5), image->value(5)}));
    const DxfRecord* imageDef = first(after, "IMAGEDEF");
    EXPECT_TRUE(imageDef->values(330).contains(reactor->value(5)));
    const DxfRecord* polyline = first(after, "POLYLINE");
    for (const DxfRecord& rec : after) {
        if (rec.type == QLatin1String("VERTEX") || rec.type == QLatin1String("SEQEND")) {
            EXPECT_EQ(rec.value(330), polyline->value(5));
        }
    }
    const DxfRecord* dimension = first(after, "DIMENSION");
    bool blockKept = false;
    for (const DxfRecord& rec : after)
        blockKept = blockKept || (rec.type == QLatin1String("BLOCK") && rec.value(2) == dimension->value(2));
    EXPECT_TRUE(blockKept);

    if (!ezdxfAvailable())
        VELKA_SKIP_OR_FAIL("ezdxf (python3-ezdxf) is not installed");
    QString error;
    const QString original = ezdxfSummary(kOutside, &error);
    ASSERT_FALSE(original.isEmpty()) << error.toStdString();
    const QString again = ezdxfSummary(saved, &error);
    ASSERT_FALSE(again.isEmpty()) << error.toStdString();
    EXPECT_EQ(again, original);
    EXPECT_TRUE(again.contains("audit errors 0\n")) << again.toStdString();
    EXPECT_TRUE(again.contains("unique handles True\n")) << again.toStdString();
}

// A drawing whose model space block holds a record the host keeps as read, flagged
// (where nothing reads the flag) as one of paper space: kept there, no entity of the
// space's; saved with QSAVE, it opens again, and every block holds the entities it held.
TEST(ForeignRecordsProgram, QsaveWritesWhatOpenReadsBack)
{
    QTemporaryDir dir;
    const QString drawing = dir.filePath("d.dxf");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELKA_SOURCE_DIR "/fuzz/seeds/entity-of-model-space-flagged-paper.dxf"), drawing));
    QFile::setPermissions(drawing, QFile::ReadOwner | QFile::WriteOwner);
    QString error;
    const QMap<QString, QStringList> before = entitiesByBlock(drawing, &error);
    ASSERT_FALSE(before.isEmpty()) << error.toStdString();
    ASSERT_EQ(before.value("*Model_Space").size(), 4);

    const HostRun r = runHostScript(dir.path(), {"OPEN", "@file " + drawing, "QSAVE", "OPEN", "@file " + drawing});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QMap<QString, QStringList> after = entitiesByBlock(drawing, &error);
    EXPECT_EQ(after, before) << error.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("строка "))) << r.out.toStdString();   // the reader's message
}

// A drawing that names no code page, read in the one its bytes suggest (an attribute definition
// outside any block whose subclass marker holds bytes beyond ASCII, a block "1" holding a record
// named by such bytes, a block named by the byte 0xFF): the bytes the save leaves out no longer
// steer the next reading to another code page. Saved under another name and opened again, every
// block keeps its name and its entities.
TEST(ForeignRecordsProgram, SaveAsKeepsBlocksNamedInTheCodePageGuessed)
{
    QTemporaryDir dir;
    const QString drawing = QStringLiteral(VELKA_SOURCE_DIR "/fuzz/seeds/attribute-outside-blocks-and-names-in-guessed-code-page.dxf");
    const QString saved = dir.filePath("saved.dxf");
    QString error;
    const QMap<QString, QStringList> before = entitiesByBlock(drawing, &error);
    ASSERT_FALSE(before.isEmpty()) << error.toStdString();
    ASSERT_TRUE(before.contains(QStringLiteral("\u00ff")));
    ASSERT_EQ(before.value("1").size(), 1);

    const HostRun r = runHostScript(dir.path(), {"OPEN", "@file " + drawing, "SAVEAS", "@file " + saved, "OPEN", "@file " + saved});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("строка "))) << r.out.toStdString();   // the reader's message
    EXPECT_EQ(entitiesByBlock(saved, &error), before) << error.toStdString();
}

namespace {

// Makes with ezdxf a drawing such as another CAD program writes (version AC1032,
// its text and dimension styles, applications, header variables set, a line with
// an extension dictionary and extended data, a text and a dimension using styles
// of the file), and prints what ezdxf reads in a drawing: version, the tables'
// records with their attributes, header variables, entities, objects and the
// audit's findings. Handles are new in a saved file, so a handle is printed as
// the type of what it names; the extents and the handle seed are worked out anew
// on save, and ezdxf sets the creation time as it reads: these are left out.
const char* const kOutsideDrawing = R"(
import sys, ezdxf
doc = ezdxf.new("R2018", setup=True)
for name, value in (("$INSUNITS", 6), ("$MEASUREMENT", 1), ("$LUNITS", 2), ("$LTSCALE", 2.5), ("$DIMSCALE", 10.0)):
    doc.header[name] = value
doc.appids.new("CADTEST")
msp = doc.modelspace()
line = msp.add_line((0, 0), (10, 5), dxfattribs={"linetype": "DASHED"})
line.new_extension_dict().add_xrecord("CADTEST_NOTE").reset([(1, "a note"), (40, 2.5)])
line.set_xdata("CADTEST", [(1000, "tagged")])
msp.add_mtext("styled", dxfattribs={"style": "OpenSans", "insert": (0, 10)})
msp.add_linear_dim(base=(0, -5), p1=(0, 0), p2=(10, 0), dimstyle="EZDXF").render()
doc.saveas(sys.argv[1])
)";

const char* const kDrawingSummary = R"(
import sys, ezdxf
from ezdxf.sections.headervars import HEADER_VAR_MAP
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
def named(value, handle):
    if handle and str(value) in doc.entitydb:
        return "-> " + doc.entitydb[str(value)].dxftype()
    return value
def handle_code(code):
    return code in (5, 105) or 320 <= code <= 369 or 390 <= code <= 399
print("version", doc.dxfversion)
for table in ("layers", "linetypes", "styles", "dimstyles", "appids", "ucs", "views", "block_records"):
    for entry in sorted(getattr(doc, table), key=lambda e: e.dxf.name):
        attribs = {k: named(v, k.endswith("_handle") or k == "layout") for k, v in entry.dxfattribs().items()
                   if k not in ("handle", "owner")}
        pattern = list(entry.pattern_tags.tags) if table == "linetypes" else None
        print(table, entry.dxf.name, sorted(attribs.items()), entry.has_extension_dict, pattern)
for name in sorted(doc.header.varnames()):
    if name not in ("$EXTMIN", "$EXTMAX", "$HANDSEED", "$TDCREATE"):
        known = HEADER_VAR_MAP.get(name)
        print("header", name, named(doc.header[name], known is not None and handle_code(known.code)))
def attribute(e, name):
    return e.dxf.get(name) if e.dxf.is_supported(name) else None
for e in doc.modelspace():
    print("entity", e.dxftype(), attribute(e, "style"), attribute(e, "dimstyle"), e.has_extension_dict,
          e.get_xdata("CADTEST") if e.has_xdata("CADTEST") else None)
    if e.has_extension_dict:
        print("  extension", [(k, v.dxftype(), list(v.tags) if v.dxftype() == "XRECORD" else None)
                              for k, v in e.get_extension_dict().items()])
print("objects", sorted(e.dxftype() for e in doc.objects))
print("audit", len(auditor.errors), len(auditor.fixes))
)";

QString runPython(const char* script, const QString& path, QString* error)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    p.waitForFinished(kOutsideProgramMs);
    *error = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

} // namespace

// A drawing made by another program, opened and saved under another name: by
// ezdxf's reading the same version, table records, header variables, entities
// (with the line's extension dictionary) and objects, and nothing for its audit
// to repair. The host adds nothing of its own: no application for extended data
// it does not write, no current viewport the drawing did not name.
TEST(ForeignRecordsProgram, OpenThenSaveAsKeepsTablesHeaderAndVersion)
{
    if (!ezdxfAvailable())
        VELKA_SKIP_OR_FAIL("ezdxf (python3-ezdxf) is not installed");
    QTemporaryDir dir;
    const QString outside = dir.filePath("outside.dxf"), saved = dir.filePath("saved.dxf");
    QString error;
    runPython(kOutsideDrawing, outside, &error);
    ASSERT_TRUE(QFile::exists(outside)) << error.toStdString();
    const HostRun r = runHostScript(dir.path(), {"OPEN", "@file " + outside, "SAVEAS", "@file " + saved});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();

    const QString before = runPython(kDrawingSummary, outside, &error);
    ASSERT_FALSE(before.isEmpty()) << error.toStdString();
    const QString after = runPython(kDrawingSummary, saved, &error);
    ASSERT_FALSE(after.isEmpty()) << error.toStdString();
    QStringList expected = before.split('\n');
    QStringList got = after.split('\n');
    expected.sort();
    got.sort();
    EXPECT_EQ(got.join('\n').toStdString(), expected.join('\n').toStdString());
    for (const char* line : {"version AC1032", "header $INSUNITS 6",
                             "linetypes DASHED [('description', 'Dashed __ __ __ __ __ __ __ __ __ __ __ __ __ _'), "
                             "('flags', 0), ('name', 'DASHED')] False [DXFTag(72, 65), DXFTag(73, 2), DXFTag(40, 1.524), "
                             "DXFTag(49, 1.27), DXFTag(74, 0), DXFTag(49, -0.254), DXFTag(74, 0)]", "header $LTSCALE 2.5", "audit 0 0",
                             "entity LINE None None True [DXFTag(1000, 'tagged')]", "entity MTEXT OpenSans None False None",
                             "entity DIMENSION None EZDXF False None"})
        EXPECT_TRUE(after.contains(QLatin1String(line) + QLatin1Char('\n'))) << line << "\n" << after.toStdString();
}
