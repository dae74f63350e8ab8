// Every import dialog shows, before a file is read, the separator and the
// encoding a file will be read at: ";" and UTF-8, the custom separator field
// disabled. Nothing left blank for the user to guess.

#include "PalettesFixture.h"

#include "exchange/ImportElementsDialog.h"
#include "kinds/dm/DMImportCmdDialog.h"
#include "kinds/geology/IGSGeologyImportDialog.h"
#include "kinds/ggs/GGSImportCmdDialog.h"
#include "kinds/rp/RPImportCmdDialog.h"
#include "kinds/ts/TSImportCmdDialog.h"
#include "kinds/tsg/TSGImportCmdDialog.h"
#include "kinds/tss/TSSImportCmdDialog.h"
#include "measures/DevicesImportForm.h"

#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class ImportDefaults : public PalettesDbTest {};

template <class Dialog>
std::pair<const char*, std::function<QWidget*()>> dialog(const char* name)
{
    return {name, [] { return static_cast<QWidget*>(new Dialog(nullptr)); }};
}

// The ticked buttons of the separator and encoding groups, by object name.
QStringList ticked(QWidget* window)
{
    QStringList names;
    for (const char* name : {"SeparatorSemi", "SeparatorComma", "SeparatorTab", "SeparatorSpace", "SeparatorCustom",
                             "EncodingCP1251", "EncodingUTF8"}) {
        auto* button = window->findChild<QRadioButton*>(QLatin1String(name));
        if (button && button->isChecked())
            names << QLatin1String(name);
    }
    return names;
}

} // namespace

TEST_F(ImportDefaults, EveryImportDialogShowsItsSeparatorAndEncodingBeforeAFileIsRead)
{
    const std::pair<const char*, std::function<QWidget*()>> dialogs[] = {
        dialog<DMImportCmdDialog>("DMImportCmdDialog"),
        dialog<GGSImportCmdDialog>("GGSImportCmdDialog"),
        dialog<RPImportCmdDialog>("RPImportCmdDialog"),
        dialog<TSImportCmdDialog>("TSImportCmdDialog"),
        dialog<TSGImportCmdDialog>("TSGImportCmdDialog"),
        dialog<TSSImportCmdDialog>("TSSImportCmdDialog"),
        dialog<IGSGeologyImportDialog>("IGSGeologyImportDialog"),
        dialog<DevicesImportForm>("DevicesImportForm"),
        dialog<ImportElementsDialog>("ImportElementsDialog"),
    };
    for (const auto& [name, make] : dialogs) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> window(make());
        EXPECT_EQ(ticked(window.get()), (QStringList{"SeparatorSemi", "EncodingUTF8"}));
        EXPECT_FALSE(window->findChild<QLineEdit*>(QStringLiteral("CustomSepValue"))->isEnabled());
    }
}
