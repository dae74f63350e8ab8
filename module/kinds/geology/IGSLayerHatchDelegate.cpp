/*
 * Draws a cell from three model roles: the background colour is settled first and filled in, then
 * the hatch pixmap, rendered at the cell's size on that same colour, goes on top.
 */
#include "kinds/geology/IGSLayerHatchDelegate.h"

#include "kinds/geology/HatchPreview.h"

#include <QPainter>

IGSLayerHatchDelegate::IGSLayerHatchDelegate(QObject* parent, const QString& patternFolder)
    : QStyledItemDelegate(parent), m_patternFolder(patternFolder)
{
}

IGSLayerHatchDelegate::~IGSLayerHatchDelegate() = default;

void IGSLayerHatchDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString pattern = index.data(Qt::UserRole + 1).toString();
    bool ok = false;
    // A missing or non-numeric scale reaches the preview as 0.
    double scale = index.data(Qt::UserRole + 2).toDouble(&ok);
    if (!ok)
        scale = 0;
    const QString colorText = index.data(Qt::UserRole + 3).toString();
    QColor color(Qt::white);
    // The text must start with # and be a valid colour: "red" leaves the cell white, and so does
    // the malformed "#12".
    if (!colorText.isEmpty() && colorText.startsWith(QLatin1Char('#'))) {
        const QColor named(colorText);
        if (named.isValid())
            color = named;
    }
    painter->fillRect(option.rect, color);
    if (!pattern.isEmpty())
        painter->drawPixmap(option.rect.topLeft(), renderHatchPreview(pattern, m_patternFolder, option.rect.width(),
                                                                      option.rect.height(), scale, color, Qt::black));
}

QSize IGSLayerHatchDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(50, 20);
}
