#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

// Readable test failures for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Builds small DOCX packages in code and reads parts of the packages the
// engine writes.
namespace fixture {

using Parts = QList<QPair<QString, QByteArray>>;

extern const char* const WordNs;

// A document part with the body's inner XML (w, r, wp, a, pic prefixes declared).
QByteArray documentXml(const QString& body);
// The document relationships with extra "<Relationship .../>" elements.
QByteArray relationshipsXml(const QString& relationships = QString());
QByteArray contentTypesXml(const QString& extra = QString());
QByteArray packageRelationshipsXml();

// The four parts of a minimal package, with the given body and relationships.
Parts minimalPackage(const QString& body, const QString& relationships = QString());

bool writePackage(const QString& path, const Parts& parts);
QStringList entryNames(const QString& path);
QByteArray readPart(const QString& path, const QString& part);
QDomDocument readXml(const QString& path, const QString& part);
// Compression method of every entry (0 stored, 8 deflated).
QList<int> entryMethods(const QString& path);

// Tagged content controls.
QString textControl(const QString& tag, const QStringList& runs, const QString& alias = QString());
QString pictureControl(const QString& tag, const QString& relationshipId, int docPrId = 1);
QString richControl(const QString& tag, const QString& text);
QString paragraph(const QString& inner);
QString imageRelationship(const QString& id, const QString& target);

QByteArray pngBytes(int width, int height, Qt::GlobalColor color = Qt::red);
QString writeImage(const QString& path, int width, int height, const char* format = "PNG");

// Texts of all "w:t" of an element, document order.
QStringList texts(const QDomElement& root);

} // namespace fixture
