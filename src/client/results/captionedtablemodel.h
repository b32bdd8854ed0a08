// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QByteArrayList>

// A table whose columns are fixed at construction and whose header captions the
// language module may replace: the result list and the user file browser share it.
class CaptionedTableModel : public QAbstractTableModel
{
public:
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // A window's translator replaces captions this way.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    // Replaces a default caption; a column outside the table is ignored.
    void setCaption(int column, const QByteArray& caption);
    QByteArray caption(int column) const;
    // The windowless output's header line: the captions, then "Key", tab-separated.
    QByteArray tsvHeader() const;

protected:
    CaptionedTableModel(QByteArrayList captions, QObject* parent);
    // One more column at the end, before any row exists.
    void appendCaption(const QByteArray& caption) { m_captions.append(caption); }

private:
    QByteArrayList m_captions;
};
