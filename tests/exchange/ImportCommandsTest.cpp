/*
 * Calls registered commands through the command table with the connection broken on purpose. The
 * imports and the inspection exchange must print their no-connection text and open no dialog,
 * while help still passes on the manual's address. Handlers are found by name, and a
 * HostTranscript created before each call catches what it prints. A second test needs no database:
 * it reads the shipped manual and looks in it for the command names of the same table.
 */
#include "ExchangeDbFixture.h"

#include "app/CommandTable.h"
#include "core/HelpCommand.h"
#include "hostqt/hostopenurl.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/NoConnectionText.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// Compares names exactly and returns null for one that is not in the table, so a caller has to
// check the result before calling it.
void (*handlerOf(const char* name))()
{
    for (const CommandEntry& e : commandTable()) {
        if (std::string(e.name) == name)
            return e.handler;
    }
    return nullptr;
}

} // namespace

TEST_F(ExchangeDbTest, WithoutAConnectionTheImportsOpenNothingAndHelpStillOpensTheManual)
{
    projectContext().SQLHost.clear();
    projectContext().reconnect();
    // Set by hand after the reconnect, so the commands find no connection whatever the reconnect
    // left in the flag.
    projectContext().Connected = false;
    // Titles seen earlier are dropped, so the empty list expected after the two loops speaks for
    // these commands alone.
    HostDialogDriver::instance().clearSeen();
    for (const char* name : {"VELKA_IMPORT_DM_MEASURE", "VELKA_IMPORT_TS_MEASURE", "VELKA_IMPORT_RP_MEASURE",
                             "VELKA_IMPORT_TSS_MEASURE", "VELKA_IMPORT_GGS_MEASURE", "VELKA_IMPORT_TSG_MEASURE",
                             "VELKA_IMPORT_GEOLOGY", "VELKA_IMPORT_ELEMENTS"}) {
        void (*handler)() = handlerOf(name);
        if (!handler)
            continue;  // registered when its dialog exists
        HostTranscript out;
        handler();
        EXPECT_EQ(withoutNoConnectionAdvice(out.text()), QStringLiteral("\n Не установлено соединение с базой данных")) << name;
    }
    for (const char* name : {"VELKA_EXPORT_INSPECTIONS", "VELKA_IMPORT_INSPECTIONS"}) {
        HostTranscript out;
        // These two have to be registered: the assertion ends the test before a null pointer could
        // be called.
        ASSERT_TRUE(handlerOf(name)) << name;
        handlerOf(name)();
        EXPECT_EQ(withoutNoConnectionAdvice(out.text()), QStringLiteral("\nОшибка: Нет соединения с базой данных.\n")) << name;
    }
    EXPECT_TRUE(HostDialogDriver::instance().seenTitles().isEmpty());

    clearHostOpenedUrls();
    HostTranscript out;
    ASSERT_TRUE(handlerOf("VELKA_HELP"));
    handlerOf("VELKA_HELP")();
    EXPECT_EQ(hostOpenedUrls(), QStringList{userManualUrl().toString()});
    EXPECT_TRUE(hostOpenedUrls().first().endsWith(QStringLiteral("/manual/index.html")));
    // Where the manual is, for a session where no browser opens.
    EXPECT_TRUE(out.text().startsWith(QStringLiteral("\nРуководство пользователя: %1\n").arg(userManualUrl().toLocalFile())))
        << out.text().toStdString();

    // Without a browser the window says so, with the manual's path.
    if (QFileInfo::exists(userManualUrl().toLocalFile())) {
        QString said;
        // Queued before the command runs. If no box comes up, said stays empty and the check on
        // its text fails.
        HostDialogDriver::instance().answerNext([&said](QWidget* box) {
            said = static_cast<QMessageBox*>(box)->text();
            HostDialogActions::click(box, QStringLiteral("Закрыть"));
        });
        setHostOpenUrlRefused(true);
        handlerOf("VELKA_HELP")();
        // Lifted right after the call, since the refusal is not tied to this scope and would reach
        // later openings.
        setHostOpenUrlRefused(false);
        // The manual is shipped, not written now: the box does not say it was.
        EXPECT_TRUE(said.startsWith(QStringLiteral("Открыть документ не удалось: на компьютере нет программы для страниц "
                                                   "HTML (браузера).\n\nФайл: %1\n")
                                        .arg(userManualUrl().toLocalFile())))
            << said.toStdString();
    }
}

TEST(UserManual, ShippedBesideTheModuleListingEveryCommand)
{
    QFile manual(QStringLiteral(VELKA_MODULE_DIR "/manual/index.html"));
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(manual.readAll());
    for (const CommandEntry& e : commandTable()) {
        const QString name = QString::fromLatin1(e.name);
        // Table entries without this prefix are passed over.
        if (name.startsWith(QLatin1String("VELKA_"))) {
            EXPECT_TRUE(text.contains(name)) << e.name;
        }
    }
}
