// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the job list: number, file name, full path, size, state,
// reason, and the file's icon in column 0. The reason a row did not convert
// is also the tooltip of its state, and the full path that of its path.
//
// A plain table model owned by the window and used on its thread only.
// Rows are appended by the scan and cleared by the next one; afterwards only
// the state and the reason change, written by the batch. Each row keeps the
// path's bytes beside the text shown, since a file name need not be UTF-8.
// Below the job rows come the places the scan could not take in (a folder
// it could not read, a path too long), one row each with no number: they
// are no jobs, so a job's index is its row's.
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QIcon>
#include <QString>
#include <cstdint>
#include <vector>

struct CJobRow {
  QString number;
  QString name;  // as shown: bytes that are not UTF-8 show as U+FFFD
  QString path;  // as shown
  QString size;  // ends with "/M"
  QString state;
  QString reason;  // why it did not convert; empty when it did or has not yet
  QIcon icon;
  QByteArray nativePath;    // the path's own bytes, which the batch converts
  QByteArray root;          // the folder scanned for it, ending with "/"
  std::int64_t bytes = -1;  // the file's size; -1 when it could not be read
};

class CJobListModel : public QAbstractTableModel {
 public:
  enum Column { kNumber = 0, kName = 1, kPath = 2, kSize = 3, kState = 4, kReason = 5, kColumnCount = 6 };

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void Clear();
  // Appends `rows` after the job rows, numbering each with its index.
  void Append(std::vector<CJobRow> rows);
  // Appends a row that tells of a place the scan could not take in.
  void AppendProblem(CJobRow row);
  // The job rows, which come first.
  int JobCount() const { return static_cast<int>(m_rows.size()); }
  // The row at `index`, which must exist.
  const CJobRow& Row(int index) const {
    return index < JobCount() ? m_rows.at(static_cast<std::size_t>(index))
                              : m_problems.at(static_cast<std::size_t>(index - JobCount()));
  }
  // Changes the state and the reason of an existing job row; an index
  // naming no job row does nothing.
  void SetState(int index, const QString& state, const QString& reason = QString());

 private:
  std::vector<CJobRow> m_rows;
  std::vector<CJobRow> m_problems;
};
