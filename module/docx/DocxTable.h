#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QSize>
#include <QString>

// Edits one "w:tbl" inside the DOM of a DocxTemplate: grid columns, spans and
// vertical merges, cloned rows and columns, merged cells, texts, shading,
// paragraph properties and inline cell pictures. The table owns nothing; the
// document must outlive it.
class DocxTable
{
public:
    explicit DocxTable(const QDomElement& table);

    bool hasTag(const QString& tag) const;
    int rowCount() const;
    int columnCount() const;
    QDomElement row(int index) const;
    QDomElement appendRow();
    void appendColumn();
    void insertColumnAfter(int gridColumn);
    void mergeCellsInRow(const int& row, const int& firstGridColumn, const int& lastGridColumn);
    QDomElement cell(int row, int gridColumn) const;

    bool setCellText(int row, int gridColumn, const QString& text);
    bool setRowCellText(const QDomElement& row, int cellIndex, const QString& text);
    bool clearRowCell(const QDomElement& row, int cellIndex);
    static bool setNodeText(QDomElement cell, const QString& text);
    static bool clearNodeText(QDomElement cell);

    bool setCellShading(int row, int gridColumn, unsigned red, unsigned green, unsigned blue);
    bool setRowCellShading(const QDomElement& row, int cellIndex, unsigned red, unsigned green, unsigned blue);
    static bool setNodeShading(QDomElement cell, const QString& colour);
    static QString colourText(unsigned red, unsigned green, unsigned blue);

    bool setParagraphProperty(int row, const QString& elementName, const QString& attributeName,
                              const QString& value);
    bool setAlignment(int row, const QString& value);

    // The flag and the two integers after the size are accepted for callers'
    // sake and have no effect.
    static bool setCellImage(QDomElement cell, const QString& relationshipId, const QSize& size,
                             bool unused = false, int unused2 = 0, int unused3 = 0);
    static QDomElement createInlinePicture(const QString& relationshipId, qint64 cx, qint64 cy,
                                           QDomDocument document);

    int cellIndexForGridColumn(const QDomElement& row, int gridColumn) const;
    int mergeOriginRow(int row, int cellIndex) const;

    // The next "id" of "wp:docPr"; process-wide, from 1.
    static int pictureIdCounter;

private:
    static int cellSpan(const QDomElement& cell);
    static QDomElement cellAt(const QDomElement& row, int cellIndex);
    static QDomElement firstParagraph(QDomElement& cell);

    QDomDocument m_document;
    QDomElement m_tbl;
    QDomElement m_tbl_pr;
    QDomElement m_tbl_grid;
};
