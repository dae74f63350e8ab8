#include "support/HostProgramRun.h"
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
    p.waitForFinished(60000);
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
    for (const DxfRecord& rec : after)
        if (rec.type == QLatin1String("VERTEX") || rec.type == QLatin1String("SEQEND"))
            EXPECT_EQ(rec.value(330), polyline->value(5));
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

// A drawing whose model space block holds an entity the host keeps as read, flagged
// (where nothing reads the flag) as one of paper space: saved with QSAVE, it opens
// again, and every block holds the entities it held.
TEST(ForeignRecordsProgram, QsaveWritesWhatOpenReadsBack)
{
    QTemporaryDir dir;
    const QString drawing = dir.filePath("d.dxf");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELKA_SOURCE_DIR "/fuzz/seeds/entity-of-model-space-flagged-paper.dxf"), drawing));
    QFile::setPermissions(drawing, QFile::ReadOwner | QFile::WriteOwner);
    QString error;
    const QMap<QString, QStringList> before = entitiesByBlock(drawing, &error);
    ASSERT_FALSE(before.isEmpty()) << error.toStdString();
    ASSERT_EQ(before.value("*Model_Space").size(), 5);

    const HostRun r = runHostScript(dir.path(), {"OPEN", "@file " + drawing, "QSAVE", "OPEN", "@file " + drawing});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QMap<QString, QStringList> after = entitiesByBlock(drawing, &error);
    EXPECT_EQ(after, before) << error.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("line "))) << r.out.toStdString();   // the reader's message
}
