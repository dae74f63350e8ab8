#pragma once

#include <QStyledItemDelegate>

// Paints the hatch cell of a read-only layer table: the layer's colour under
// the hatch preview of its pattern (user roles + 1, + 2, + 3: pattern name,
// scale, colour text), and nothing else.
class IGSLayerHatchDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    IGSLayerHatchDelegate(QObject* parent, const QString& patternFolder);
    ~IGSLayerHatchDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QString patternFolder() const { return m_patternFolder; }

private:
    QString m_patternFolder;
};
