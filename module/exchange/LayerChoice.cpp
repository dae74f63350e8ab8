/*
 * Asks for one layer in a modal list dialog and prints the accepted choice to the host's output;
 * when the dialog is cancelled, the caller's `layer` stays untouched.
 */
#include "exchange/LayerChoice.h"

#include "core/HostOutput.h"

#include <QInputDialog>

bool chooseLayer(QWidget* parent, const QString& title, const QString& label, const QStringList& layers, QString& layer)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setComboBoxItems(layers);
    dialog.setComboBoxEditable(false);
    dialog.setFixedSize(400, 80);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    layer = dialog.textValue();
    hostPrint(QStringLiteral("Выбранный слой: %1").arg(layer));
    return true;
}
