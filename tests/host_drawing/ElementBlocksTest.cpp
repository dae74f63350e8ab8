/*
 * Holds the shipped block drawings and the template against the descriptions in
 * elementBlockKinds() and templateLayers(). One test writes the files afresh and compares them
 * with the shipped ones group by group; others read the shipped files into a side database and
 * check tags, properties and layers. The last hands one block drawing to LibreCAD, a reader
 * independent of this code. A change to a description therefore needs the files in the resources
 * directory written again.
 */
#include "DrawingFixture.h"
#include "support/ElementBlockDrawings.h"
#include "support/OutsideProgramWait.h"
#include "support/RequiredTools.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The path is fixed when the tests are compiled, so they read the source tree and not an installed
// copy.
QString resourcesDir() { return QStringLiteral(VELKA_SOURCE_DIR "/resources"); }

// The text the module makes of a value (six significant digits for reals).
std::wstring valueText(const NcDbEvalVariant& v)
{
    if (v.isText())
        return v.text();
    // "%g" drops trailing zeros, so 2.0 becomes "2" and 0.5 stays "0.5". A value that is neither
    // text nor real is taken as an integer.
    if (v.isReal())
        return QString::asprintf("%g", v.realValue()).toStdWString();
    return std::to_wstring(v.intValue());
}

// A drawing file's group codes and values, with every handle (and handle
// reference) written as "H": handles depend on what the process made before.
QStringList groupsWithoutHandles(const QString& path)
{
    QFile f(path);
    // The path is part of the answer, so two unreadable files still compare unequal, and a list of
    // one entry also fails the caller's size check.
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + path};
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    QStringList groups;
    // Lines come in pairs, a group code and then its value. The bound i + 1 drops the empty piece
    // that split leaves after the last line end.
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        const int code = lines[i].trimmed().toInt();
        // Handles are replaced, not left out, so a missing or extra one still makes the lists
        // differ: code 5 with value 1F becomes "5=H". Other values are kept untrimmed, so a change
        // of spaces shows too.
        const bool handle = code == 5 || code == 105 || code == 1005 || (code >= 320 && code <= 369)
                            || (code >= 390 && code <= 399) || code == 480 || code == 481;
        groups << lines[i].trimmed() + QLatin1Char('=') + (handle ? QStringLiteral("H") : lines[i + 1]);
    }
    return groups;
}

} // namespace

// The shipped drawings are the ones the description above makes.
TEST(ElementBlocks, ShippedDrawingsAreWhatTheWriterMakes)
{
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(writeElementResources(dir.path(), error)) << error.toStdString();
    QStringList files{QStringLiteral("Default.dwt")};
    for (const ElementBlockKind& kind : elementBlockKinds())
        files << QStringLiteral("blocks/%1.dwg").arg(QString::fromStdWString(kind.code));
    for (const QString& file : files) {
        const QStringList written = groupsWithoutHandles(dir.filePath(file));
        // Guards against two short or empty files passing as equal. The lists are then compared as
        // a bool, so a failure names the file without printing every group.
        EXPECT_GT(written.size(), 100) << file.toStdString();
        EXPECT_TRUE(written == groupsWithoutHandles(resourcesDir() + "/" + file)) << file.toStdString();
    }
}

TEST(ElementBlocks, EveryKindHasItsDrawingWithTagsAndDynamicProperties)
{
    // The exact count also keeps an empty list from passing the loop unnoticed. Adding a kind
    // means changing this number.
    ASSERT_EQ(19u, elementBlockKinds().size());
    for (const ElementBlockKind& kind : elementBlockKinds()) {
        SCOPED_TRACE(QString::fromStdWString(kind.code).toStdString());
        const QString path = resourcesDir() + QStringLiteral("/blocks/%1.dwg").arg(QString::fromStdWString(kind.code));
        // Built without default contents and without a document, as readDwgFile needs an empty
        // database to fill.
        NcDbDatabase side(false, true);
        ASSERT_EQ(Nc::eOk, side.readDwgFile(path.toStdWString().c_str()))
            << QString::fromStdWString(side.lastFileError()).toStdString();
        NcDbBlockTable* table = nullptr;
        side.getBlockTable(table);
        NcDbBlockTableRecord* btr = nullptr;
        ASSERT_EQ(Nc::eOk, table->getAt(kind.definition.c_str(), btr, NcDb::kForRead));
        // The record stays open on its own after the table is closed; it is closed at the end of
        // the loop body.
        table->close();
        std::vector<std::wstring> tags;
        NcDbBlockTableRecordIterator* it = nullptr;
        btr->newIterator(it);
        for (; !it->done(); it->step()) {
            NcDbEntity* e = nullptr;
            it->getEntity(e);
            // Entities on layer 0 take on the layer of the insert that shows them, so a block can
            // be placed on any element layer.
            EXPECT_EQ(L"0", e->layer());
            if (auto* d = NcDbAttributeDefinition::cast(e)) {
                tags.push_back(d->tag());
                // A constant attribute would belong to the definition and could not hold a
                // different text for each insert.
                EXPECT_FALSE(d->isConstant());
            }
            e->close();
        }
        delete it;
        std::vector<std::wstring> expectedTags;
        for (const auto& a : kind.attributes)
            expectedTags.push_back(a.tag);
        // Compares order as well as content, so the definitions must stand in the block in the
        // order the description lists them.
        EXPECT_EQ(expectedTags, tags);
        // Has to stop the test on a mismatch, because the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(kind.properties.size(), btr->dynamicProperties().size());
        for (std::size_t i = 0; i < kind.properties.size(); ++i) {
            const auto& want = kind.properties[i];
            const auto& got = btr->dynamicProperties()[i];
            EXPECT_EQ(want.name, got.name);
            EXPECT_EQ(want.type, got.type);
            if (want.type == 40)   // the record's texts ("0.0") and the block's value (0) agree as numbers
                EXPECT_DOUBLE_EQ(QString::fromStdWString(want.value).toDouble(), got.defaultValue.realValue());
            else
                EXPECT_EQ(want.value, valueText(got.defaultValue));
            // Unlike the default value, allowed values are compared as text even for reals, so the
            // description must write them as "%g" does: "0.5", not "0.50".
            std::vector<std::wstring> allowed;
            for (const auto& a : got.allowedValues)
                allowed.push_back(valueText(a));
            EXPECT_EQ(want.allowed, allowed);
        }
        btr->close();
    }
}

TEST(ElementBlocks, TemplateHoldsTheElementLayers)
{
    NcDbDatabase dwt(false, true);
    ASSERT_EQ(Nc::eOk, dwt.readDwgFile((resourcesDir() + QStringLiteral("/Default.dwt")).toStdWString().c_str()));
    NcDbLayerTable* layers = nullptr;
    dwt.getLayerTable(layers);
    for (const std::wstring& name : templateLayers()) {
        NcDbLayerTableRecord* layer = nullptr;
        ASSERT_EQ(Nc::eOk, layers->getAt(name.c_str(), layer, NcDb::kForRead));
        EXPECT_EQ(7, layer->colorIndex());
        EXPECT_FALSE(layer->isLocked());
        layer->close();
    }
    layers->close();
    // A drawing begun from the template starts on layer 0, in model space and with nothing drawn.
    EXPECT_EQ(L"0", dwt.clayerName());
    EXPECT_EQ(1, dwt.tilemode());
    NcDbObjectPointer<NcDbBlockTableRecord> ms(dwt.modelSpaceId(), NcDb::kForRead);
    EXPECT_TRUE(ms->entityIds().empty());
}

TEST(ElementBlocks, LibreCadOpensABlockDrawing)
{
    const QString librecad = QStandardPaths::findExecutable(QStringLiteral("librecad"));
    if (librecad.isEmpty())
        VELKA_SKIP_OR_FAIL("LibreCAD is not installed");
    QTemporaryDir dir;
    // The shipped .dwg holds DXF text, as the group comparison above relies on, so a copy with the
    // .dxf ending is enough for LibreCAD to read it.
    ASSERT_TRUE(QFile::copy(resourcesDir() + QStringLiteral("/blocks/rp_st.dwg"), dir.filePath(QStringLiteral("rp_st.dxf"))));
    QProcess p;
    p.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the Qt program run without a display, and the runtime directory
    // keeps its files within the temporary one.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    p.setProcessEnvironment(env);
    p.start(librecad, {QStringLiteral("dxf2pdf"), QStringLiteral("-o"), QStringLiteral("rp_st.pdf"), QStringLiteral("rp_st.dxf")});
    ASSERT_TRUE(p.waitForFinished(kOutsideProgramMs));
    EXPECT_EQ(0, p.exitCode());
    // The exit code alone does not prove that anything was written, so the PDF itself is looked
    // for. Its relative name resolves against the working directory set above.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("rp_st.pdf"))));
}
