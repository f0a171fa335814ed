#include "monitor/TraceListModel.h"

TraceListModel::TraceListModel(QObject* parent) : QAbstractListModel(parent), lines(MaxLines) {}

int TraceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count;
}

QVariant TraceListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count) return {};
    return Line(index.row());
}

QString TraceListModel::Line(int row) const {
    if (row < 0 || row >= count) return {};
    return lines[static_cast<size_t>((first + row) % MaxLines)];
}

void TraceListModel::Append(const QString& line) {
    if (count == MaxLines) {
        // The newest line takes the oldest one's slot and every row moves up by one. Saying so
        // as one change of all rows costs a fraction of a row removal and insertion, which
        // renumber every persistent index and the selection for each frame on the line; the
        // monitor selects the newest row again after every line anyway.
        lines[static_cast<size_t>(first)] = line;
        first = (first + 1) % MaxLines;
        emit dataChanged(index(0), index(count - 1), {Qt::DisplayRole});
        return;
    }
    beginInsertRows(QModelIndex(), count, count);
    lines[static_cast<size_t>((first + count) % MaxLines)] = line;
    ++count;
    endInsertRows();
}

void TraceListModel::Clear() {
    beginResetModel();
    for (QString& line : lines)
        line.clear();
    first = 0;
    count = 0;
    endResetModel();
}
