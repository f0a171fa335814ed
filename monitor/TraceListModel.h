#pragma once
// The serial monitor's trace lines: at most a fixed number, the oldest dropped first.
#include <QAbstractListModel>
#include <QString>

#include <vector>

class TraceListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    static constexpr int MaxLines = 200;

    explicit TraceListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Appends a line as the newest, first dropping the oldest when the list is full.
    void Append(const QString& line);
    void Clear();
    QString Line(int row) const;

  private:
    // A ring of MaxLines slots: row r is lines[(first + r) % MaxLines].
    std::vector<QString> lines;
    int first = 0;
    int count = 0;
};
