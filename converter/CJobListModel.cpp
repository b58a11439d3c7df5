// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CJobListModel.h"

#include <QCoreApplication>

#include <QStringList>

// Presents two vectors as one table, job rows first and problem rows below them, so that a row
// number under JobCount() is also the job's index. Append and AppendProblem wrap their insertions
// in the begin and end calls that keep attached views in step, and SetState later edits a job row
// in place and signals its two columns. data() builds each cell on demand from the row that Row()
// picks out of the two vectors.
int CJobListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a flat table have no children.
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size() + m_problems.size());
}

int CJobListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant CJobListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return QVariant();
  const CJobRow& row = Row(index.row());
  if (role == Qt::DecorationRole)
    return index.column() == kNumber && !row.icon.isNull() ? QVariant(row.icon) : QVariant();
  // The path column is narrower than most paths, the reason column may be
  // narrower than its text.
  if (role == Qt::ToolTipRole) {
    if (index.column() == kPath) return row.path;
    return (index.column() == kState || index.column() == kReason) && !row.reason.isEmpty() ? QVariant(row.reason)
                                                                                            : QVariant();
  }
  if (role != Qt::DisplayRole) return QVariant();
  switch (index.column()) {
    case kNumber:
      return row.number;
    case kName:
      return row.name;
    case kPath:
      return row.path;
    case kSize:
      return row.size;
    case kState:
      return row.state;
    case kReason:
      return row.reason;
    default:
      return QVariant();
  }
}

QVariant CJobListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  // Indexed by section, so the order must follow the Column enum. The macro only marks the texts;
  // the translation is looked up at each call.
  static const char* const headers[kColumnCount] = {
      QT_TRANSLATE_NOOP("CJobListModel", "编号"),     QT_TRANSLATE_NOOP("CJobListModel", "文件名"),
      QT_TRANSLATE_NOOP("CJobListModel", "文件地址"), QT_TRANSLATE_NOOP("CJobListModel", "文件大小(/M)"),
      QT_TRANSLATE_NOOP("CJobListModel", "状态"),     QT_TRANSLATE_NOOP("CJobListModel", "原因")};
  return section >= 0 && section < kColumnCount
             ? QVariant(QCoreApplication::translate("CJobListModel", headers[section]))
             : QVariant();
}

Qt::ItemFlags CJobListModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void CJobListModel::Clear() {
  if (rowCount() == 0) return;
  beginResetModel();
  m_rows.clear();
  m_problems.clear();
  endResetModel();
}

void CJobListModel::Append(std::vector<CJobRow> rows) {
  if (rows.empty()) return;
  // With 3 job rows and 2 new ones the announced range is 3 to 4; problem rows already shown move
  // down by 2.
  const int first = JobCount();
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
  for (CJobRow& row : rows) {
    // Read before the push, so it is the index this row is about to take; the first job gets "0".
    row.number = QString::number(JobCount());
    m_rows.push_back(std::move(row));
  }
  endInsertRows();
}

void CJobListModel::AppendProblem(CJobRow row) {
  const int at = rowCount();
  beginInsertRows(QModelIndex(), at, at);
  row.number.clear();
  m_problems.push_back(std::move(row));
  endInsertRows();
}

void CJobListModel::SetState(int index, const QString& state, const QString& reason) {
  if (index < 0 || index >= JobCount()) return;
  CJobRow& row = m_rows[static_cast<std::size_t>(index)];
  // An unchanged pair signals nothing, which spares the views a repaint.
  if (row.state == state && row.reason == reason) return;
  row.state = state;
  row.reason = reason;
  // The tooltip role is included because both columns show the reason as their tooltip.
  emit dataChanged(this->index(index, kState), this->index(index, kReason), {Qt::DisplayRole, Qt::ToolTipRole});
}
