/*
 * Turns the values of a project into the text of its file and back. fromContext copies a
 * ProjectContext into a ProjectFileData and write makes XML of that; read parses such text into a
 * ProjectFileData again, filling gaps with fallbacks, and loadProjectFile applies the result to
 * the context. Two tables drive both directions for the plain texts and the enumerators. The
 * Database and Current leaves are spelled out in write and in read, so a new one has to be added
 * in both under the same name. No project file is opened here: the callers move the bytes.
 */
#include "core/ProjectFile.h"

#include "core/ProjectContext.h"
#include "core/ProjectFolders.h"
#include "core/SaveFileName.h"
#include "core/Sql.h"

#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"

#include <QDomDocument>
#include <QTextCodec>
#include <QXmlStreamWriter>

namespace projectfile {

namespace {

// The largest digit count of an enumerator, as in the numbering dialog.
constexpr int kMostDigits = 99;

// Enumerator elements in the order written, with their family.
struct EnumeratorTag { const char* name; ProjectContext::Family family; };
// The order matters for the written file only. Both directions reach an enumerator through its
// family, so rows can move here without mixing up the settings in memory.
constexpr EnumeratorTag kEnumeratorTags[] = {
    {"DmEnumerator", ProjectContext::DM},   {"TsEnumerator", ProjectContext::TS},
    {"TssEnumerator", ProjectContext::TSS}, {"GgsEnumerator", ProjectContext::GGS},
    {"TsgEnumerator", ProjectContext::TSG}, {"RpEnumerator", ProjectContext::RP},
    {"IgsEnumerator", ProjectContext::IGS},
};

// The sections whose leaves are texts taken as they stand, in the order written.
struct TextLeaf { const char* name; QString ProjectFileData::*field; };
// Exactly four leaves: write and read walk the whole array, and a section with fewer would leave
// null names and null member pointers to be used.
struct TextSection { const char* name; TextLeaf leaves[4]; };
// A row here is enough for a text to be both written and read, as the loops over this table name
// no field themselves.
const TextSection kTextSections[] = {
    {"Meta",
     {{"ProjectName", &ProjectFileData::projectName},
      {"ProjectCode", &ProjectFileData::projectCode},
      {"ProjectOwner", &ProjectFileData::projectOwner},
      {"ProjectLocation", &ProjectFileData::projectLocation}}},
    {"Path",
     {{"Filename", &ProjectFileData::fileName},
      {"WorkDir", &ProjectFileData::workDir},
      {"TempDir", &ProjectFileData::tempDir},
      {"TemplateDir", &ProjectFileData::templateDir}}},
};

void leaf(QXmlStreamWriter& w, const char* name, const QString& value)
{
    w.writeEmptyElement(QLatin1String(name));
    w.writeAttribute(QStringLiteral("Value"), value);
}

void leaf(QXmlStreamWriter& w, const char* name, int value) { leaf(w, name, QString::number(value)); }

// A missing section or child is a null element whose attributes read as empty, so callers need no
// null check. Absent and empty values look the same from here on.
QString valueOf(const QDomElement& section, const char* name)
{
    return section.firstChildElement(QLatin1String(name)).attribute(QStringLiteral("Value"));
}

// The whole text must be a decimal number that fits an int: "-3" gives -3, while "", "12a" and
// "99999999999" give the fallback.
int intOr(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : fallback;
}

// A value saved empty therefore comes back as the fallback: an empty SQLHost in the file is read
// as the default host.
QString orDefault(const QString& value, const QString& fallback) { return value.isEmpty() ? fallback : value; }

} // namespace

void useUtf8Locale()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

QString askSavePath(const QString& current)
{
    useUtf8Locale();
    // The host's main window is not a Qt widget; the wrapper gives the dialog a Qt parent over it
    // and lives until the dialog has returned.
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    return askSaveFileName(&wrapper, QStringLiteral("Файл проекта"), current, QStringLiteral("*.velka"));
}

ProjectFileData fromContext(const ProjectContext& ctx)
{
    ProjectFileData d;
    d.projectName = ctx.ProjectName;
    d.projectCode = ctx.ProjectCode;
    d.projectOwner = ctx.ProjectOwner;
    d.projectLocation = ctx.ProjectLocation;
    // The folders below are stored relative to this path, so ProjectFilePath must already be the
    // path being saved to; cmdSaveProjectAs sets it before it saves.
    d.fileName = ctx.ProjectFilePath;
    // Folders beside the file are named relative to it: the project carried
    // to another computer with them finds them there.
    d.workDir = projectfolders::storedForm(ctx.ProjectFilePath, ctx.WorkDir);
    d.tempDir = projectfolders::storedForm(ctx.ProjectFilePath, ctx.TempDir);
    d.templateDir = projectfolders::storedForm(ctx.ProjectFilePath, ctx.TemplateDir);
    d.sqlType = ctx.SQLType;
    d.sqlHost = ctx.SQLHost;
    d.sqlPort = ctx.SQLPort;
    d.sqlDatabase = ctx.SQLDatabase;
    d.sqlUser = ctx.SQLUser;
    // The TLS settings come from the sql module, not from the context, so the result also depends
    // on what setConnectionSecurity was last given.
    const sql::ConnectionSecurity security = sql::connectionSecurity();
    d.sslMode = security.mode;
    d.sslRootCert = security.rootCertificate;
    d.positionId = ctx.PositionID;
    d.baseCycleId = ctx.BaseCycleID;
    d.currentCycleId = ctx.CurrentCycleID;
    d.temperatureColormapId = ctx.TemperatureColormapID;
    d.dynamicTemperatureColormapId = ctx.DynamicTemperatureColormapID;
    d.deformationColormapId = ctx.DeformationColormapID;
    d.currentExportPath = ctx.CurrentExportPath;
    for (int i = 0; i < ProjectContext::FamilyCount; ++i)
        d.enumerators[size_t(i)] = *ctx.Enumerators[size_t(i)];
    d.stateFilter = ctx.StateFilter;
    return d;
}

QByteArray write(const ProjectFileData& d)
{
    QByteArray text;
    QXmlStreamWriter w(&text);
    w.setCodec("UTF-8");
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartElement(QStringLiteral("VelkaProject"));

    for (const TextSection& section : kTextSections) {
        w.writeStartElement(QLatin1String(section.name));
        for (const TextLeaf& text : section.leaves)
            leaf(w, text.name, d.*text.field);
        w.writeEndElement();
    }

    w.writeStartElement(QStringLiteral("Database"));
    leaf(w, "SQLType", d.sqlType);
    leaf(w, "SQLHost", d.sqlHost);
    leaf(w, "SQLPort", d.sqlPort);
    leaf(w, "SQLDatabase", d.sqlDatabase);
    leaf(w, "SQLUser", d.sqlUser);
    // UTF-8 comes first so that any character survives; Base64 is plain ASCII, which makes
    // fromLatin1 lossless. "abc" is written as "YWJj". An empty password still gets its element,
    // with an empty value.
    leaf(w, "SQLPass", d.sqlPass.isEmpty() ? QString() : QString::fromLatin1(d.sqlPass.toUtf8().toBase64()));
    // Only a project that chose its TLS settings carries them: the file of any
    // other stays as earlier versions wrote and read it.
    if (!d.sslMode.isEmpty())
        leaf(w, "SSLMode", d.sslMode);
    if (!d.sslRootCert.isEmpty())
        leaf(w, "SSLRootCert", d.sslRootCert);
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("Current"));
    leaf(w, "PositionID", d.positionId);
    leaf(w, "BaseCycleID", d.baseCycleId);
    leaf(w, "CurrentCycleID", d.currentCycleId);
    leaf(w, "TemperatureColormapID", d.temperatureColormapId);
    leaf(w, "DynamicTemperatureColormapID", d.dynamicTemperatureColormapId);
    leaf(w, "DeformationColormapID", d.deformationColormapId);
    leaf(w, "CurrentExportPath", d.currentExportPath);
    for (const EnumeratorTag& tag : kEnumeratorTags) {
        const EnumeratorSettings& e = d.enumerators[size_t(tag.family)];
        // An enumerator carries three attributes of its own instead of one Value, so leaf does not
        // fit.
        w.writeEmptyElement(QLatin1String(tag.name));
        w.writeAttribute(QStringLiteral("Prefix"), e.prefix);
        w.writeAttribute(QStringLiteral("Counter"), QString::number(e.counter));
        w.writeAttribute(QStringLiteral("Trailing"), QString::number(e.trailing));
    }
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("StateFilter"));
    // QMap runs in key order, so the same filter gives the same text whatever order its states
    // were added in.
    for (auto it = d.stateFilter.constBegin(); it != d.stateFilter.constEnd(); ++it) {
        w.writeEmptyElement(QStringLiteral("State"));
        w.writeAttribute(QStringLiteral("Name"), it.key());
        w.writeAttribute(QStringLiteral("Description"), it.value());
    }
    w.writeEndElement();

    w.writeEndElement();
    w.writeEndDocument();
    // Line breaks inside values are written as character references, so every
    // line feed left is a line end.
    if (text.startsWith('\n'))
        text.remove(0, 1);
    // Must run once, on text with bare line feeds: a second pass would turn CR LF into CR CR LF.
    text.replace("\n", "\r\n");
    if (!text.endsWith("\r\n"))
        text += "\r\n";
    return text;
}

// True means that the XML parsed, not that it was complete: absent sections are listed in
// missingSections and their values fall back. On false *out is untouched, since the values are
// gathered in a local and copied at the end.
bool read(const QByteArray& text, const ProjectContext& defaults, ProjectFileData* out)
{
    QDomDocument doc;
    if (!doc.setContent(text))
        return false;
    const QDomElement root = doc.documentElement();
    ProjectFileData d;
    // Looks only at direct children of the root and takes the first of that name. The null element
    // returned for a missing section is still usable: each lookup in it yields an empty text.
    const auto section = [&](const char* name) {
        const QDomElement e = root.firstChildElement(QLatin1String(name));
        if (e.isNull())
            d.missingSections << QLatin1String(name);
        return e;
    };

    for (const TextSection& texts : kTextSections) {
        const QDomElement e = section(texts.name);
        for (const TextLeaf& text : texts.leaves)
            d.*text.field = valueOf(e, text.name);
    }

    const QDomElement db = section("Database");
    d.sqlType = intOr(valueOf(db, "SQLType"), 0);
    d.sqlHost = orDefault(valueOf(db, "SQLHost"), defaults.DefaultSQLHost);
    d.sqlPort = orDefault(valueOf(db, "SQLPort"), defaults.DefaultSQLPort);
    // The database name has no default, unlike host, port and user: missing, it stays empty.
    d.sqlDatabase = valueOf(db, "SQLDatabase");
    d.sqlUser = orDefault(valueOf(db, "SQLUser"), defaults.DefaultSQLUser);
    // Reverses the encoding in write. A password found here also makes loadProjectFile save the
    // project again.
    d.sqlPass = QString::fromUtf8(QByteArray::fromBase64(valueOf(db, "SQLPass").toLatin1()));
    // Trimmed, so a mode of blanks counts as not chosen and write leaves it out. The certificate
    // path is taken as it stands.
    d.sslMode = valueOf(db, "SSLMode").trimmed();
    d.sslRootCert = valueOf(db, "SSLRootCert");

    const QDomElement current = section("Current");
    d.positionId = intOr(valueOf(current, "PositionID"), defaults.DefaultPositionID);
    d.baseCycleId = intOr(valueOf(current, "BaseCycleID"), defaults.DefaultBaseCycleID);
    d.currentCycleId = intOr(valueOf(current, "CurrentCycleID"), defaults.DefaultCurrentCycleID);
    // These three fallbacks repeat the initial values in ProjectFileData, not defaults of the
    // context; change both places together.
    d.temperatureColormapId = intOr(valueOf(current, "TemperatureColormapID"), -3);
    d.dynamicTemperatureColormapId = intOr(valueOf(current, "DynamicTemperatureColormapID"), -3);
    d.deformationColormapId = intOr(valueOf(current, "DeformationColormapID"), -2);
    d.currentExportPath = valueOf(current, "CurrentExportPath");
    for (const EnumeratorTag& tag : kEnumeratorTags) {
        const EnumeratorSettings& fallback = defaults.DefaultEnumerators[size_t(tag.family)];
        // When the element is missing, e is null and prefix, counter and digits all fall back;
        // when it is there, each attribute falls back on its own.
        const QDomElement e = current.firstChildElement(QLatin1String(tag.name));
        EnumeratorSettings& target = d.enumerators[size_t(tag.family)];
        target.prefix = orDefault(e.attribute(QStringLiteral("Prefix")), fallback.prefix);
        target.counter = intOr(e.attribute(QStringLiteral("Counter")), fallback.counter);
        // Never more digits than the numbering dialog can set: a damaged
        // value would make every later name too long to build.
        target.trailing = qMin(intOr(e.attribute(QStringLiteral("Trailing")), fallback.trailing), kMostDigits);
    }

    const QDomElement filter = section("StateFilter");
    // A name that occurs twice keeps the later description. With no State at all the filter stays
    // empty, which loadProjectFile takes as every known state.
    for (QDomElement s = filter.firstChildElement(QStringLiteral("State")); !s.isNull();
         s = s.nextSiblingElement(QStringLiteral("State")))
        d.stateFilter.insert(s.attribute(QStringLiteral("Name")), s.attribute(QStringLiteral("Description")));

    *out = d;
    return true;
}

} // namespace projectfile
