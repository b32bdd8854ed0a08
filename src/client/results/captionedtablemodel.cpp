// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/results/captionedtablemodel.h"

#include <utility>

// Keeps the header captions as bytes and takes the column count from them, so the two cannot
// disagree. Text is decoded as Latin-1 only when a view asks for it. Every later change of a
// caption goes through setCaption, which stores it and tells the views to redraw that one header
// section.
CaptionedTableModel::CaptionedTableModel(QByteArrayList captions, QObject* parent)
    : QAbstractTableModel(parent), m_captions(std::move(captions))
{
}

int CaptionedTableModel::columnCount(const QModelIndex& parent) const
{
    // A cell has no children, so a valid parent has no columns, as Qt expects of a table model.
    return parent.isValid() ? 0 : int(m_captions.size());
}

QVariant CaptionedTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= m_captions.size()) return {};
    return QString::fromLatin1(m_captions.at(section));
}

bool CaptionedTableModel::setHeaderData(int section, Qt::Orientation orientation,
                                        const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    if (section < 0 || section >= m_captions.size()) return false;
    setCaption(section, value.toString().toLatin1());
    return true;
}

void CaptionedTableModel::setCaption(int column, const QByteArray& caption)
{
    if (column < 0 || column >= m_captions.size()) return;
    m_captions[column] = caption;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

QByteArray CaptionedTableModel::caption(int column) const
{
    return column >= 0 && column < m_captions.size() ? m_captions.at(column) : QByteArray();
}

QByteArray CaptionedTableModel::tsvHeader() const
{
    // "Key" is no column of the model: captions Name and Size give three fields here while
    // columnCount stays 2.
    return m_captions.join('\t') + "\tKey";
}
