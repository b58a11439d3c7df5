// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the job list: number, file name, full path, size, state, and
// the file's icon in column 0.
//
// A plain table model owned by the window and used on its thread only.
// Rows are appended by the scan and cleared by the next one; afterwards only
// the state column changes, written by the batch. Each row keeps the path's
// bytes beside the text shown, since a file name need not be UTF-8.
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
  QIcon icon;
  QByteArray nativePath;    // the path's own bytes, which the batch converts
  QByteArray root;          // the folder scanned for it, ending with "/"
  std::int64_t bytes = -1;  // the file's size; -1 when it could not be read
};

class CJobListModel : public QAbstractTableModel {
 public:
  enum Column { kNumber = 0, kName = 1, kPath = 2, kSize = 3, kState = 4, kColumnCount = 5 };

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void Clear();
  // Appends `row`, numbering it with its index, and gives that index.
  int Append(CJobRow row);
  // The row at `index`, which must exist.
  const CJobRow& Row(int index) const { return m_rows.at(static_cast<std::size_t>(index)); }
  // Changes column 4 of an existing row; an index naming no row does nothing.
  void SetState(int index, const QString& state);

 private:
  std::vector<CJobRow> m_rows;
};
