#pragma once

// The host's colour dialogs. Both answer from a scripted answer when one is
// queued (HostColorAnswers: tests, or "@color" lines of a script); otherwise
// they show a dialog (object names "colorIndexDialog" / "trueColorDialog").

#include "cmcolor.h"

#include <deque>
#include <functional>

// Index colour dialog: color is the index shown and, on OK, the chosen one.
// Returns true for OK, false for cancel.
bool ncedSetColorDialog(int& color, bool allowMetaColor, int currentLayerColor);
// True-colour dialog (index, true colour and colour-book tabs).
bool ncedSetColorDialogTrueColor(NcCmColor& color, bool allowMetaColor,
                                 const NcCmColor& currentLayerColor, int tabs = 7);

class QColor;
class QWidget;

// Plain RGB colour dialog (Qt's), parented to the caller and opened with the
// colour given; on OK the colour takes the choice. The same queued or scripted
// answers apply ("@color R,G,B", "@color cancel"). Returns true for OK.
bool hostGetRgbColor(QColor& color, QWidget* parent);

class HostColorAnswers {
public:
    struct Answer {
        bool ok;
        NcCmColor color;
    };
    static HostColorAnswers& instance();

    void pushIndex(int index);
    void pushRgb(int r, int g, int b);
    void pushCancel();
    bool hasAnswer() const { return !m_answers.empty(); }
    Answer take();
    void clear() { m_answers.clear(); }

    // Asked when no answer is queued, before a dialog is shown (the script
    // runner reads its next line here). Returns false to let the dialog show.
    using Provider = std::function<bool(Answer* out)>;
    void setProvider(Provider provider) { m_provider = std::move(provider); }
    bool fromProvider(Answer* out) const;

    // How many dialogs were asked (answered by any means).
    int asked() const { return m_asked; }
    void noteAsked() { ++m_asked; }

private:
    std::deque<Answer> m_answers;
    Provider m_provider;
    int m_asked = 0;
};
