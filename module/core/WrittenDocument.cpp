#include "core/WrittenDocument.h"

#include "core/HostOutput.h"
#include "hostqt/hostopenurl.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

bool openWrittenDocument(QWidget* parent, const QString& path, const QString& programs)
{
    if (hostOpenUrl(QUrl::fromLocalFile(path)))
        return true;
    const QString file = QDir::toNativeSeparators(path);
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    hostPrint(QStringLiteral("\nДокумент не открылся: на компьютере нет программы для %1. Документ сохранен: %2\n")
                  .arg(programs, file));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Документ не открыт"),
                    QStringLiteral("Документ записан, но открыть его не удалось: на компьютере нет программы для %1.\n\n"
                                   "Файл: %2\nПапка: %3\n\n"
                                   "Откройте папку (кнопка «Открыть папку» или файловый менеджер) и откройте файл "
                                   "программой, которая его читает, или скопируйте путь.")
                        .arg(programs, file, folder),
                    QMessageBox::NoButton, parent);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* openFolder = box.addButton(QStringLiteral("Открыть папку"), QMessageBox::ActionRole);
    QPushButton* copyPath = box.addButton(QStringLiteral("Копировать путь"), QMessageBox::ActionRole);
    QPushButton* close = box.addButton(QStringLiteral("Закрыть"), QMessageBox::RejectRole);
    box.setDefaultButton(close);
    box.exec();
    if (box.clickedButton() == openFolder && !hostOpenUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())))
        hostPrint(QStringLiteral("Папка не открылась: откройте ее в файловом менеджере: %1\n").arg(folder));
    else if (box.clickedButton() == copyPath)
        QApplication::clipboard()->setText(file);
    return false;
}
