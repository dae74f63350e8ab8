/*
 * Checks the text form of a project file in both directions, and the storing of passwords in
 * libpq's password file. projectfile::write turns a ProjectFileData into bytes that are compared
 * with a full expected text; projectfile::read takes such bytes and a ProjectContext with the
 * default enumerators, fills a ProjectFileData and returns false for text that is not XML.
 * Incomplete and damaged inputs show what each gap falls back to. pgpass::store and pgpass::lookup
 * work on a file in a temporary folder.
 */
#include "core/PgPassFile.h"
#include "support/ScopedPassFile.h"
#include "core/ProjectContext.h"
#include "core/ProjectFile.h"
#include "elements/ElementEnumerator.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A filled-in project shared by the tests below. sqlPass and the two SSL fields stay unset, so
// SQLPass is written empty and the expected text has no SSL elements; tests that need them set
// them on their own copy.
ProjectFileData sample()
{
    ProjectFileData d;
    d.projectName = QStringLiteral("Мост \"Северный\" <1> & 2");
    d.projectCode = "P-1";
    d.projectOwner = QStringLiteral("ООО «Мерзлота»");
    // The line break must be written as a character reference: an XML reader turns a raw line
    // break inside an attribute into a space, and the two lines would come back as one.
    d.projectLocation = QStringLiteral("Строка 1\nСтрока 2");
    d.fileName = "/data/p.velka";
    d.workDir = "/data/work";
    d.tempDir = "/data/tmp";
    d.templateDir = "/data/templates";
    d.sqlType = 0;
    d.sqlHost = "10.0.0.5";
    d.sqlPort = "5433";
    d.sqlDatabase = QStringLiteral("база");
    d.sqlUser = "velka";
    d.positionId = 12;
    d.baseCycleId = 3;
    d.currentCycleId = 4;
    d.temperatureColormapId = 7;
    d.dynamicTemperatureColormapId = -3;
    d.deformationColormapId = -2;
    d.currentExportPath = "/data/out";
    // The array order is not the file order: RP stands third here but is written sixth, after TSG,
    // so the two lists cannot be paired by position. The last counter is negative and must
    // survive.
    d.enumerators = {{{QStringLiteral("ДМ."), 104, 3}, {QStringLiteral("ТС."), 100, 3}, {"RP.", 100, 3},
                      {QStringLiteral("ТCС."), 100, 3}, {QStringLiteral("ГГС."), 100, 3},
                      {QStringLiteral("ТСГ."), 100, 3}, {QStringLiteral("СКВ"), -5, 2}}};
    // Given as lost, exist but written as exist, lost, since a QMap is walked in key order.
    d.stateFilter = {{"lost", QStringLiteral("Утрачен")}, {"exist", QStringLiteral("Существующий")}};
    return d;
}

} // namespace

TEST(ProjectFile, WrittenAsTheFormatSays)
{
    const QByteArray text = projectfile::write(sample());
    const QByteArray expected =
        "<VelkaProject>\r\n"
        " <Meta>\r\n"
        "  <ProjectName Value=\"Мост &quot;Северный&quot; &lt;1&gt; &amp; 2\"/>\r\n"
        "  <ProjectCode Value=\"P-1\"/>\r\n"
        "  <ProjectOwner Value=\"ООО «Мерзлота»\"/>\r\n"
        "  <ProjectLocation Value=\"Строка 1&#10;Строка 2\"/>\r\n"
        " </Meta>\r\n"
        " <Path>\r\n"
        "  <Filename Value=\"/data/p.velka\"/>\r\n"
        "  <WorkDir Value=\"/data/work\"/>\r\n"
        "  <TempDir Value=\"/data/tmp\"/>\r\n"
        "  <TemplateDir Value=\"/data/templates\"/>\r\n"
        " </Path>\r\n"
        " <Database>\r\n"
        "  <SQLType Value=\"0\"/>\r\n"
        "  <SQLHost Value=\"10.0.0.5\"/>\r\n"
        "  <SQLPort Value=\"5433\"/>\r\n"
        "  <SQLDatabase Value=\"база\"/>\r\n"
        "  <SQLUser Value=\"velka\"/>\r\n"
        "  <SQLPass Value=\"\"/>\r\n"
        " </Database>\r\n"
        " <Current>\r\n"
        "  <PositionID Value=\"12\"/>\r\n"
        "  <BaseCycleID Value=\"3\"/>\r\n"
        "  <CurrentCycleID Value=\"4\"/>\r\n"
        "  <TemperatureColormapID Value=\"7\"/>\r\n"
        "  <DynamicTemperatureColormapID Value=\"-3\"/>\r\n"
        "  <DeformationColormapID Value=\"-2\"/>\r\n"
        "  <CurrentExportPath Value=\"/data/out\"/>\r\n"
        "  <DmEnumerator Prefix=\"ДМ.\" Counter=\"104\" Trailing=\"3\"/>\r\n"
        "  <TsEnumerator Prefix=\"ТС.\" Counter=\"100\" Trailing=\"3\"/>\r\n"
        "  <TssEnumerator Prefix=\"ТCС.\" Counter=\"100\" Trailing=\"3\"/>\r\n"
        "  <GgsEnumerator Prefix=\"ГГС.\" Counter=\"100\" Trailing=\"3\"/>\r\n"
        "  <TsgEnumerator Prefix=\"ТСГ.\" Counter=\"100\" Trailing=\"3\"/>\r\n"
        "  <RpEnumerator Prefix=\"RP.\" Counter=\"100\" Trailing=\"3\"/>\r\n"
        "  <IgsEnumerator Prefix=\"СКВ\" Counter=\"-5\" Trailing=\"2\"/>\r\n"
        " </Current>\r\n"
        " <StateFilter>\r\n"
        "  <State Name=\"exist\" Description=\"Существующий\"/>\r\n"
        "  <State Name=\"lost\" Description=\"Утрачен\"/>\r\n"
        " </StateFilter>\r\n"
        "</VelkaProject>\r\n";
    EXPECT_EQ(QString::fromUtf8(text).toStdString(), QString::fromUtf8(expected).toStdString());
}

TEST(ProjectFile, EmptyStateFilterIsAnEmptyElement)
{
    ProjectFileData d = sample();
    d.stateFilter.clear();
    EXPECT_TRUE(projectfile::write(d).contains(" <StateFilter/>\r\n"));
}

TEST(ProjectFile, RoundTrip)
{
    ProjectContext defaults;
    ProjectFileData written = sample();
    written.sslMode = "verify-full";
    written.sslRootCert = QStringLiteral("/data/ключи/root.crt");
    ProjectFileData read;
    ASSERT_TRUE(projectfile::read(projectfile::write(written), defaults, &read));
    EXPECT_EQ(read.projectName, written.projectName);
    EXPECT_EQ(read.projectOwner, written.projectOwner);
    EXPECT_EQ(read.projectLocation, written.projectLocation);
    EXPECT_EQ(read.sqlDatabase, written.sqlDatabase);
    EXPECT_EQ(read.sqlPass, "");
    EXPECT_EQ(read.sslMode, written.sslMode);
    EXPECT_EQ(read.sslRootCert, written.sslRootCert);
    EXPECT_EQ(read.positionId, 12);
    EXPECT_EQ(read.temperatureColormapId, 7);
    EXPECT_EQ(read.enumerators, written.enumerators);
    EXPECT_EQ(read.stateFilter, written.stateFilter);
    EXPECT_TRUE(read.missingSections.isEmpty());
}

TEST(ProjectFile, OlderFilesCarryABase64Password)
{
    ProjectContext defaults;
    ProjectFileData d = sample();
    // write stores the password it is given, so a caller that wants it kept out of the file has to
    // leave sqlPass empty. The text is base64 of the UTF-8 bytes: six Cyrillic letters make 12
    // bytes, hence 16 characters with no padding.
    d.sqlPass = QStringLiteral("пароль");
    const QByteArray text = projectfile::write(d);
    EXPECT_TRUE(text.contains("<SQLPass Value=\"0L/QsNGA0L7Qu9GM\"/>"));
    ProjectFileData read;
    ASSERT_TRUE(projectfile::read(text, defaults, &read));
    EXPECT_EQ(read.sqlPass, QStringLiteral("пароль"));
}

TEST(ProjectFile, FallbacksForMissingValues)
{
    ProjectContext defaults;
    ProjectFileData d;
    // Another root name, sections in another order, no "Current", an empty
    // host and user, a bad counter, a second entry of one state.
    ASSERT_TRUE(projectfile::read(
        "<Other><Database><SQLType Value=\"x\"/><SQLHost Value=\"\"/><SQLDatabase Value=\"db\"/></Database>"
        "<Meta><ProjectName Value=\"N\"/></Meta>"
        "<StateFilter><State Name=\"a\" Description=\"1\"/><Skip Name=\"b\"/><State Name=\"a\" Description=\"2\"/>"
        "<State Description=\"nameless\"/></StateFilter></Other>",
        defaults, &d));
    EXPECT_EQ(d.projectName, "N");
    EXPECT_EQ(d.sqlType, 0);
    EXPECT_EQ(d.sqlHost, "127.0.0.1");
    EXPECT_EQ(d.sqlPort, "5432");
    EXPECT_EQ(d.sqlUser, "postgres");
    EXPECT_EQ(d.sqlDatabase, "db");
    EXPECT_EQ(d.positionId, -1);
    EXPECT_EQ(d.baseCycleId, -1);
    EXPECT_EQ(d.currentCycleId, -1);
    EXPECT_EQ(d.deformationColormapId, -2);
    EXPECT_EQ(d.temperatureColormapId, -3);
    EXPECT_EQ(d.dynamicTemperatureColormapId, -3);
    EXPECT_EQ(d.enumerators, defaults.DefaultEnumerators);
    // The second entry for "a" replaces the first, the Skip element is passed over, and a State
    // without a Name is kept under an empty key.
    EXPECT_EQ(d.stateFilter, (QMap<QString, QString>{{"a", "2"}, {"", "nameless"}}));
    EXPECT_EQ(d.missingSections, (QStringList{"Path", "Current"}));
}

TEST(ProjectFile, EachEnumeratorAttributeFallsBackAlone)
{
    ProjectContext defaults;
    ProjectFileData d;
    ASSERT_TRUE(projectfile::read("<VelkaProject><Current><FileID Value=\"9\"/>"
                                  "<DmEnumerator Prefix=\"\" Counter=\"-7\" Trailing=\"x\"/>"
                                  "<IgsEnumerator Prefix=\"S\"/></Current></VelkaProject>",
                                  defaults, &d));
    // A negative counter is valid and stays -7, while the empty prefix and the unreadable digit
    // count each fall back on their own. For IGS only the prefix is given, so counter and digit
    // count both become 1.
    EXPECT_EQ(d.enumerators[ProjectContext::DM], EnumeratorSettings(QStringLiteral("ДМ"), -7, 1));
    EXPECT_EQ(d.enumerators[ProjectContext::IGS], EnumeratorSettings("S", 1, 1));
}

// A damaged file must not make every later name billions of zeros long: the
// digit count is kept within what the numbering dialog allows.
TEST(ProjectFile, DigitCountAboveTheDialogsRangeReadsAsItsLargest)
{
    ProjectContext defaults;
    ProjectFileData d;
    ASSERT_TRUE(projectfile::read("<VelkaProject><Current>"
                                  "<DmEnumerator Prefix=\"ДМ.\" Counter=\"5\" Trailing=\"2147483647\"/>"
                                  "<IgsEnumerator Prefix=\"S\" Counter=\"5\" Trailing=\"99\"/></Current></VelkaProject>",
                                  defaults, &d));
    EXPECT_EQ(d.enumerators[ProjectContext::DM].trailing, 99);
    // QString length counts characters here, not UTF-8 bytes: three for the prefix and 99 for the
    // number, which is 5 with 98 zeros before it, 102 in all.
    EXPECT_EQ(formatElementName(d.enumerators[ProjectContext::DM]).size(), 3 + 99);
    EXPECT_EQ(d.enumerators[ProjectContext::IGS].trailing, 99);
}

// One input has no element at all, the other closes the root while Meta is still open. On a false
// result the loader reports a parsing error and leaves the file as it is.
TEST(ProjectFile, NotXml)
{
    ProjectContext defaults;
    ProjectFileData d;
    EXPECT_FALSE(projectfile::read("VelkaProject", defaults, &d));
    EXPECT_FALSE(projectfile::read("<VelkaProject><Meta></VelkaProject>", defaults, &d));
}

TEST(PasswordFile, StoredReplacedAndRemoved)
{
    QTemporaryDir dir;
    const ScopedPassFile passFile(dir.filePath("pgpass"));
    QFile existing(dir.filePath("pgpass"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // store must leave both lines as they are, and the wildcard entry must not answer the lookups:
    // it fits any host, port and database, but names a different user.
    existing.write("# a comment\n*:*:*:other:secret\n");
    existing.close();

    // In this file format a colon separates fields and a backslash escapes, so store has to escape
    // both and lookup has to undo it.
    EXPECT_TRUE(pgpass::store("10.0.0.5", "5432", "db:1", "user", QStringLiteral("па:ро\\ль")));
    EXPECT_EQ(pgpass::lookup("10.0.0.5", "5432", "db:1", "user"), QStringLiteral("па:ро\\ль"));
    EXPECT_TRUE(pgpass::store("10.0.0.5", "5432", "db:1", "user", "new"));
    EXPECT_EQ(pgpass::lookup("10.0.0.5", "5432", "db:1", "user"), "new");
    QFile file(dir.filePath("pgpass"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The second store replaced the entry with the same host, port, database and user instead of
    // adding a fourth line, and the older lines kept their place.
    EXPECT_EQ(file.readAll(), QByteArray("# a comment\n*:*:*:other:secret\n10.0.0.5:5432:db\\:1:user:new\n"));
    // Mode 0600: libpq ignores a password file that others can read.
    EXPECT_EQ(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.close();

    // Storing an empty password removes the entry; lookup then returns a null string, not merely
    // an empty one.
    EXPECT_TRUE(pgpass::store("10.0.0.5", "5432", "db:1", "user", ""));
    EXPECT_TRUE(pgpass::lookup("10.0.0.5", "5432", "db:1", "user").isNull());
}
