#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QImage>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class QBuffer;
class QuaZip;

// The kind of a content control, decided by the children of its "w:sdtPr".
enum ContentControlKind {
    TextControl = 0,    // "w:text": takes a text
    PictureControl = 1, // "w:picture": takes a picture file
    OtherControl = 3    // rich text, date, list...: values are ignored
};

// One DOCX template opened for filling: its content controls indexed by tag,
// text and picture values, extra images for table cells, and a save that
// writes a new package. The source file is never changed.
class DocxTemplate
{
public:
    DocxTemplate();
    ~DocxTemplate();
    Q_DISABLE_COPY(DocxTemplate)

    bool open(const QString& path);
    QStringList tags() const;
    bool setValue(const QString& tag, const QString& value);
    QString addImage(const QImage& image);
    // Writes the filled package whole to outputPath (an existing file stays as
    // it was on failure); false when the package cannot be made or written,
    // with the system's reason for a failed write in `reason`.
    bool save(const QString& outputPath, QString* reason = nullptr);
    void close();

    bool isOpen() const { return m_opened; }
    // Why the last open or save failed, in the user's words: not a package,
    // a part missing, too large, nested too deep or unparsed, a link to a
    // file outside the package; empty otherwise.
    QString error() const { return m_error; }
    ContentControlKind kind(const QString& tag) const;
    QString alias(const QString& tag) const { return m_tag_aliases.value(tag); }
    // The keys that are a field's title because the field has no tag (a
    // template saved by LibreOffice).
    QSet<QString> keysFromTitles() const { return m_alias_keys; }
    // The picture fields with neither tag nor title (LibreOffice saves picture
    // fields so): no key finds them, and nothing can fill them.
    int untitledPictures() const { return m_untitled_pictures; }

    // The parsed "word/document.xml"; table writers change it in place.
    QDomDocument m_document;
    // Tag -> current text (text controls) or "r:embed" id (picture controls).
    QMap<QString, QString> m_tag_values;

private:
    bool applyText(const QString& tag);
    QString nextAutoRelId();
    QString nextAutoMediaPath(const QString& extension);
    void updateImageEmbeds(const QMap<QString, QString>& idByTag);
    bool buildRelationships(const QMap<QString, QString>& partByKey,
                            const QMap<QString, QString>& idByKey);
    bool updateContentTypes();
    // Reads and parses a part of the package being opened (at path); false
    // after fail when it cannot be read or parsed.
    bool openPackagePart(const QString& part, const QString& path, QDomDocument& document);
    // False, with the reason in m_error, when a relationship of any part of
    // the package points to a file outside it (hyperlinks aside).
    bool linksStayInside(const QStringList& entries);
    // Reads and parses a part of the package; false (named in the debug
    // output) when it cannot be read or parsed.
    bool readXmlPart(const QString& part, const QString& name, QDomDocument& document);
    static void addDefaultContentType(QDomElement& root, const QString& extension,
                                      const QString& contentType);
    bool fail(const QString& message);
    QString m_error;
    bool writePackage(QBuffer& package, const QMap<QString, QString>& partByKey);

    bool m_opened = false;
    std::unique_ptr<QuaZip> m_zip;
    QMap<QString, ContentControlKind> m_tag_kinds;
    QMap<QString, QString> m_tag_aliases;
    QSet<QString> m_alias_keys;
    int m_untitled_pictures = 0;
    QMap<QString, QDomElement> m_tag_elements;
    // Every control of a tag in document order: a tag used twice fills both.
    QMap<QString, QList<QDomElement>> m_tag_controls;
    QMap<QString, QString> m_rels_targets;
    QMap<QString, QString> m_rels_ids;
    QMap<QString, QImage> m_rels_image;
    QMap<QString, QImage> m_auto_images;
    QMap<QString, QString> m_auto_paths;
    QSet<QString> m_auto_path_set; // the values of m_auto_paths
    int m_auto_counter = 0;
    QString m_rels_xml;
    QString m_content_types_xml;
    // Every entry name of the package and every relationship id of the main
    // document, so that new parts and ids never take a name in use.
    QSet<QString> m_part_names;
    QSet<QString> m_relationship_ids;
    // Tags given a value by setValue; the others keep each control's own text.
    QSet<QString> m_set_tags;
};
