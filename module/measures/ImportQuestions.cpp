#include "measures/ImportQuestions.h"

#include "core/YesNoForAll.h"

namespace {

MeasureImportRun::Question question(QWidget* parent, const QString& start, const QString& end)
{
    return [parent, start, end](const QString& name) {
        switch (askYesNoAll(parent, QStringLiteral("Внимание"), start + name + end)) {
        case QMessageBox::Yes: return MeasureImportRun::Yes;
        case QMessageBox::YesToAll: return MeasureImportRun::YesToAll;
        case QMessageBox::NoToAll: return MeasureImportRun::NoToAll;
        default: return MeasureImportRun::No;
        }
    };
}

} // namespace

MeasureImportRun::Question overwriteQuestion(QWidget* parent, const QString& nounAndSpace)
{
    return question(parent, nounAndSpace,
                    QStringLiteral(" уже содержит измерения для заданного цикла.\n Перезаписать данные измерений? "));
}

MeasureImportRun::Question invalidDataQuestion(QWidget* parent, const QString& nounAndSpace)
{
    return question(parent, nounAndSpace, QStringLiteral(" содержит невалидные данные .\n Импортировать их? "));
}
