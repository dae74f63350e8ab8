/*
 * Both checks read word/document.xml out of the written docx and return a list of findings, empty
 * when they found nothing to report. The first compares the document's words with the text an
 * office program laid out, so it sees breaks that exist only after layout. The second works from
 * the page and table sizes stored in the XML and needs no layout at all. No findings are kept
 * between calls.
 */
#include "ReportLayoutChecks.h"

#include "DocxFixture.h"
#include "docx/DocxXml.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

QStringList wordsNotWhole(const QString& docx, const QString& officeText)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // The lookarounds need a digit on each side but consume neither, so "3-4" splits into "3" and
    // "4" while "ДМ-10" stays one part.
    static const QRegularExpression rangeHyphen(QStringLiteral("(?<=\\d)-(?=\\d)"));
    const QStringList officeWords = officeText.split(blanks, Qt::SkipEmptyParts);
    const QSet<QString> whole(officeWords.cbegin(), officeWords.cend());
    const QDomDocument doc = fixture::readXml(docx, QStringLiteral("word/document.xml"));
    QStringList broken;
    for (const QDomElement& p : DocxXml::descendants(doc.documentElement(), QStringLiteral("w:p"))) {
        // One word may be spread over several w:t elements, so a paragraph's texts are joined
        // before they are split at blanks. Starting afresh for each paragraph keeps its last word
        // from fusing with the next one's first.
        QString text;
        for (const QDomElement& t : DocxXml::descendants(p, QStringLiteral("w:t")))
            text += t.text();
        for (const QString& word : text.split(blanks, Qt::SkipEmptyParts)) {
            if (!word.contains(QRegularExpression(QStringLiteral("\\d"))) || whole.contains(word) || broken.contains(word))
                continue;
            // A range such as "3-4" may end a line after its hyphen, as any
            // hyphenated word may; its numbers stay whole. pdftotext joins a
            // word hyphenated at a line's end ("3-" and "4" read "34").
            const QStringList parts = word.split(rangeHyphen);
            // For "3-4" either "34" or both "3-" and "4" must stand in officeText as whole words.
            // A word without such a hyphen gives a single part and is reported.
            const bool range = parts.size() > 1
                && (whole.contains(parts.join(QString()))
                    || (std::all_of(parts.cbegin(), parts.cend() - 1, [&](const QString& p) { return whole.contains(p + '-'); })
                        && whole.contains(parts.last())));
            if (!range)
                broken << word;
        }
    }
    return broken;
}

QStringList tableWidthFaults(const QString& docx)
{
    const QDomDocument doc = fixture::readXml(docx, QStringLiteral("word/document.xml"));
    const QDomElement body = DocxXml::firstDescendant(doc.documentElement(), QStringLiteral("w:body"));
    const QDomElement sectPr = body.lastChildElement(QStringLiteral("w:sectPr"));
    // Page size and margins are in twentieths of a point; a missing attribute counts as 0.
    const int page = sectPr.firstChildElement(QStringLiteral("w:pgSz")).attribute(QStringLiteral("w:w")).toInt();
    const QDomElement margins = sectPr.firstChildElement(QStringLiteral("w:pgMar"));
    const int left = margins.attribute(QStringLiteral("w:left")).toInt();
    const int text = page - left - margins.attribute(QStringLiteral("w:right")).toInt();
    QStringList off;
    int n = 0;
    for (QDomElement table = body.firstChildElement(QStringLiteral("w:tbl")); !table.isNull();
         table = table.nextSiblingElement(QStringLiteral("w:tbl")), ++n) {
        int width = 0;
        for (const QDomElement& col : DocxXml::descendants(table.firstChildElement(QStringLiteral("w:tblGrid")),
                                                           QStringLiteral("w:gridCol")))
            width += col.attribute(QStringLiteral("w:w")).toInt();
        const QDomElement tblPr = table.firstChildElement(QStringLiteral("w:tblPr"));
        const bool centred = tblPr.firstChildElement(QStringLiteral("w:jc")).attribute(QStringLiteral("w:val"))
            == QLatin1String("center");
        // With a left margin of 1500, a text width of 9000 and a centred table of 10000, the start
        // is 1500 - 500 = 1000. Otherwise the indent counts from the left margin.
        const int start = left + (centred ? (text - width) / 2
                                          : tblPr.firstChildElement(QStringLiteral("w:tblInd")).attribute(QStringLiteral("w:w")).toInt());
        if (width < text)
            off << QStringLiteral("table %1: %2 wide, narrower than the text width %3").arg(n).arg(width).arg(text);
        if (start < 0 || start + width > page)
            off << QStringLiteral("table %1: from %2 to %3 on a page of %4").arg(n).arg(start).arg(start + width).arg(page);
    }
    return off;
}
