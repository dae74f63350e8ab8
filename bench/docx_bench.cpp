// Cost of filling DOCX templates and merging documents, which should grow
// linearly: text controls, table rows with cell pictures, merged documents.
#include "docx/DocxMerger.h"
#include "docx/DocxTable.h"
#include "docx/DocxTemplate.h"
#include "docx/DocxXml.h"
#include "docx/DocxZip.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <quazip/quazip.h>

namespace {

// The directory is made on the first call and then shared by all the benchmarks. As a
// function-local static it lasts until the program exits, when QTemporaryDir removes it with
// everything written there.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Encodes through an in-memory buffer, so the picture needs no file on disk.
QByteArray png()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Wraps the body in a minimal package and returns its path. The body must be block-level markup
// using only the w and r prefixes declared here. mdCreate starts the archive afresh, so a repeated
// name replaces the earlier file.
QString writeDocx(const QString& name, const QString& body)
{
    const QString path = workDir().filePath(name);
    QuaZip zip(path);
    zip.open(QuaZip::mdCreate);
    const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    const QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>";
    const QString document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
                             "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>"
        + body + "<w:sectPr/></w:body></w:document>";
    DocxZip::writeEntry(zip, "[Content_Types].xml", types, true);
    DocxZip::writeEntry(zip, "_rels/.rels", rels, true);
    DocxZip::writeEntry(zip, "word/document.xml", document.toUtf8(), true);
    DocxZip::writeEntry(zip, "word/_rels/document.xml.rels", rels, true);
    zip.close();
    return path;
}

// Tags run from t0 to t(n-1), the names FillTextControls sets. Each control's content is split
// over two runs, so setting a value has to deal with more than one run.
QString textControls(int n)
{
    QString body;
    for (int i = 0; i < n; ++i)
        body += QStringLiteral("<w:p><w:sdt><w:sdtPr><w:tag w:val=\"t%1\"/><w:text/></w:sdtPr><w:sdtContent><w:r><w:t>x</w:t>"
                               "</w:r><w:r><w:t>y</w:t></w:r></w:sdtContent></w:sdt></w:p>")
                    .arg(i);
    return body;
}

// Row 0 carries the control tagged "rows"; row 1 is blank, with two cells for a number and a
// picture.
QString tableTemplate()
{
    return "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid><w:tr><w:tc><w:p><w:sdt><w:sdtPr>"
           "<w:tag w:val=\"rows\"/><w:text/></w:sdtPr><w:sdtContent><w:r><w:t>h</w:t></w:r></w:sdtContent></w:sdt></w:p>"
           "</w:tc><w:tc><w:p/></w:tc></w:tr><w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>";
}

// The template is written before the timed loop. Each iteration reopens it and saves under another
// name, so every pass starts from unfilled controls.
void FillTextControls(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString source = writeDocx(QStringLiteral("text%1.docx").arg(n), textControls(n));
    for (auto _ : state) {
        DocxTemplate t;
        t.open(source);
        for (int i = 0; i < n; ++i)
            t.setValue(QStringLiteral("t%1").arg(i), QStringLiteral("value %1").arg(i));
        t.save(workDir().filePath("text-out.docx"));
        t.close();
    }
    state.SetComplexityN(n);
}
// Sizes double at each step, so linear cost shows as time doubling too; the fit uses the n given
// to SetComplexityN.
BENCHMARK(FillTextControls)->Arg(250)->Arg(500)->Arg(1000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void FillTableWithPictures(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString source = writeDocx("table.docx", tableTemplate());
    const QImage picture = QImage::fromData(png());
    for (auto _ : state) {
        DocxTemplate t;
        t.open(source);
        // QDom elements are handles to shared nodes, so edits made through the table land in the
        // document that t saves.
        DocxTable table(DocxXml::firstDescendant(t.m_document.documentElement(), "w:tbl"));
        for (int i = 0; i < n; ++i) {
            // The first record takes the template's blank row and the others append: n = 250 means
            // 249 appended rows below the header.
            const QDomElement row = i == 0 ? table.row(1) : table.appendRow();
            table.setRowCellText(row, 0, QString::number(i));
            DocxTable::setCellImage(DocxXml::descendants(row, "w:tc").value(1), t.addImage(picture), QSize(150, 150));
        }
        t.save(workDir().filePath("table-out.docx"));
        t.close();
    }
    state.SetComplexityN(n);
}
BENCHMARK(FillTableWithPictures)->Arg(250)->Arg(500)->Arg(1000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// Only the merge is timed; the filled input is prepared once per call.
void MergeDocuments(benchmark::State& state)
{
    const int n = int(state.range(0));
    // A filled document with a few controls and a table with pictures.
    const QString source = writeDocx("merge-src.docx", textControls(20) + tableTemplate());
    DocxTemplate t;
    t.open(source);
    DocxTable table(DocxXml::firstDescendant(t.m_document.documentElement(), "w:tbl"));
    for (int i = 0; i < 5; ++i)
        DocxTable::setCellImage(DocxXml::descendants(table.appendRow(), "w:tc").value(1), t.addImage(QImage::fromData(png())),
                                QSize(100, 100));
    const QString filled = workDir().filePath("filled.docx");
    t.save(filled);
    t.close();
    // The same file is listed n times, so the work varies with n alone: 100 inputs bring 500
    // picture cells.
    QStringList inputs;
    for (int i = 0; i < n; ++i)
        inputs << filled;
    for (auto _ : state)
        DocxMerger::merge(inputs, workDir().filePath("merged.docx"), true);
    state.SetComplexityN(n);
}
BENCHMARK(MergeDocuments)->Arg(25)->Arg(50)->Arg(100)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin on construction; offscreen needs
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "default.debug=false");
    QApplication app(argc, argv);
    // Takes the benchmark flags out of argv before the registered benchmarks run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
