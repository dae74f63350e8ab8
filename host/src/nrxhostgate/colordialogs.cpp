/*
 * Asks for a colour, either from answers prepared beforehand or from the user. Each of the three
 * entry points first tries scripted(), which takes the oldest queued answer or else asks the
 * provider, and opens a modal dialog only when neither has one. The queue and the provider live in
 * the single HostColorAnswers instance that the entry points share. The caller's colour is written
 * only when the result is true; a cancel leaves it untouched.
 */
#include "colordialogs.h"

#include "hostdialogdriver.h"
#include "mainwnd.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// True means that *answer was filled in, which includes a prepared cancel (ok is false), so
// callers must test ok next. The request is noted even when no answer is found and a dialog
// follows.
bool scripted(HostColorAnswers::Answer* answer)
{
    HostColorAnswers& answers = HostColorAnswers::instance();
    answers.noteAsked();
    if (answers.hasAnswer()) {
        *answer = answers.take();
        return true;
    }
    return answers.fromProvider(answer);
}

void showSwatch(QLabel* swatch, int index)
{
    // Padding to six digits matters: index 5 is 0x0000FF and must become #0000ff, not #ff.
    swatch->setStyleSheet(QStringLiteral("background-color: #%1").arg(NcCmColor::lookUpRGB(index), 6, 16, QLatin1Char('0')));
}

} // namespace

HostColorAnswers& HostColorAnswers::instance()
{
    static HostColorAnswers answers;
    return answers;
}

// An index that setColorIndex() refuses still queues an accepted answer, holding the default
// colour.
void HostColorAnswers::pushIndex(int index)
{
    Answer a{true, NcCmColor()};
    a.color.setColorIndex(index);
    m_answers.push_back(a);
}

// Each part keeps its low eight bits, so callers should pass 0..255.
void HostColorAnswers::pushRgb(int r, int g, int b)
{
    Answer a{true, NcCmColor()};
    a.color.setRGB(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
    m_answers.push_back(a);
}

void HostColorAnswers::pushCancel()
{
    m_answers.push_back(Answer{false, NcCmColor()});
}

// The queue must not be empty; scripted() checks hasAnswer() first.
HostColorAnswers::Answer HostColorAnswers::take()
{
    Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

bool HostColorAnswers::fromProvider(Answer* out) const
{
    return m_provider && m_provider(out);
}

bool ncedSetColorDialog(int& color, bool allowMetaColor, int currentLayerColor)
{
    HostColorAnswers::Answer answer{false, NcCmColor()};
    if (scripted(&answer)) {
        if (!answer.ok)
            return false;
        // An RGB answer becomes its nearest index, which lies in 1..255 and so passes the check
        // below.
        const int index = answer.color.colorIndex();
        if (!allowMetaColor && (index == 0 || index == 256))
            return false;
        color = index;
        return true;
    }

    HostDialogDriver::instance().watch();
    QDialog dialog(hostMainWindow());
    dialog.setObjectName(QStringLiteral("colorIndexDialog"));
    dialog.setWindowTitle(QStringLiteral("Выбор цвета"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* spin = new QSpinBox(&dialog);
    spin->setObjectName(QStringLiteral("colorIndex"));
    // The range does the work of the check on scripted answers: without meta colours, 0 and 256
    // cannot be entered.
    spin->setRange(allowMetaColor ? 0 : 1, allowMetaColor ? 256 : 255);
    spin->setValue(color);
    auto* swatch = new QLabel(&dialog);
    swatch->setObjectName(QStringLiteral("colorSwatch"));
    swatch->setMinimumSize(48, 24);
    // Painted once by hand, since valueChanged is connected only afterwards and the initial
    // setValue() does not reach it.
    showSwatch(swatch, color);
    QObject::connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), swatch,
                     [swatch](int index) { showSwatch(swatch, index); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(spin);
    layout->addWidget(swatch);
    layout->addWidget(buttons);
    (void)currentLayerColor;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    color = spin->value();
    return true;
}

bool ncedSetColorDialogTrueColor(NcCmColor& color, bool allowMetaColor, const NcCmColor& currentLayerColor,
                                 int tabs)
{
    (void)currentLayerColor;
    (void)tabs;
    HostColorAnswers::Answer answer{false, NcCmColor()};
    if (scripted(&answer)) {
        if (!answer.ok)
            return false;
        if (!allowMetaColor && (answer.color.isByLayer() || answer.color.isByBlock()))
            return false;
        // The answer is taken whole, so an indexed colour stays indexed, while the dialog below
        // always yields an RGB colour.
        color = answer.color;
        return true;
    }

    HostDialogDriver::instance().watch();
    // By layer and by block open as white, because red(), green() and blue() resolve them to index
    // 7.
    QColorDialog dialog(QColor(color.red(), color.green(), color.blue()), hostMainWindow());
    dialog.setObjectName(QStringLiteral("trueColorDialog"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QColor chosen = dialog.selectedColor();
    color.setRGB(std::uint8_t(chosen.red()), std::uint8_t(chosen.green()), std::uint8_t(chosen.blue()));
    return true;
}

bool hostGetRgbColor(QColor& color, QWidget* parent)
{
    HostColorAnswers::Answer answer{false, NcCmColor()};
    if (scripted(&answer)) {
        if (!answer.ok)
            return false;
        color = QColor(answer.color.red(), answer.color.green(), answer.color.blue());
        return true;
    }

    HostDialogDriver::instance().watch();
    QColorDialog dialog(color, parent ? parent : hostMainWindow());
    dialog.setObjectName(QStringLiteral("rgbColorDialog"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    color = dialog.selectedColor();
    return true;
}
