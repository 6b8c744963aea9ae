/*
 * Presents a streamed query result as a read-only Qt table. Reiniciar resets the table to a set of
 * columns with no rows, and Acrescentar appends blocks of rows and announces them to attached
 * views as they arrive. data builds each cell's text on demand from the block that holds the row.
 * A null value, and any role other than display or alignment, yields an empty QVariant.
 */
#include "query/ModeloResultado.h"

#include <limits>

namespace tabrivo {

namespace {

// A grid cell shows at most this much of a long value.
constexpr qsizetype kBytesVisiveis = 4096;

QString TextoCelula(const ColunaResultado& coluna, QByteArrayView bytes) {
  if (coluna.Binario()) {
    // Each byte takes two hex digits, so half of kBytesVisiveis bytes keeps the text near
    // kBytesVisiveis characters: a 5000-byte value shows its first 2048 bytes and an ellipsis.
    const QByteArrayView parte = bytes.first(std::min(bytes.size(), kBytesVisiveis / 2));
    return QStringLiteral("0x") + QString::fromLatin1(parte.toByteArray().toHex()) +
           (parte.size() < bytes.size() ? QStringLiteral("…") : QString());
  }
  if (bytes.size() <= kBytesVisiveis) return QString::fromUtf8(bytes);
  // Cut at the start of a character.
  qsizetype fim = kBytesVisiveis;
  while (fim > 0 && (static_cast<unsigned char>(bytes.at(fim)) & 0xC0) == 0x80) --fim;
  return QString::fromUtf8(bytes.first(fim)) + QStringLiteral("…");
}

}  // namespace

ModeloResultado::ModeloResultado(QObject* pai) : QAbstractTableModel(pai) {}

void ModeloResultado::Reiniciar(const QList<ColunaResultado>& colunas) {
  beginResetModel();
  resultado_ = ResultadoQuery(colunas);
  endResetModel();
}

void ModeloResultado::Limpar() { Reiniciar({}); }

void ModeloResultado::Acrescentar(const std::vector<LotePartilhado>& lotes) {
  qsizetype novas = 0;
  for (const LotePartilhado& l : lotes) novas += l ? l->Linhas() : 0;
  if (novas == 0) return;
  // A view counts rows in int.
  const qsizetype antes = resultado_.Linhas();
  // The whole call is ignored when the total would pass int's largest value, so the model keeps
  // its earlier rows unchanged.
  if (antes + novas > std::numeric_limits<int>::max()) return;
  // With 100 rows already held and 50 new ones, views are told of rows 100 to 149 before the
  // blocks are appended.
  beginInsertRows(QModelIndex(), static_cast<int>(antes), static_cast<int>(antes + novas - 1));
  for (const LotePartilhado& l : lotes) resultado_.Acrescentar(l);
  endInsertRows();
}

int ModeloResultado::rowCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : static_cast<int>(resultado_.Linhas());
}

int ModeloResultado::columnCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : static_cast<int>(resultado_.Colunas().size());
}

QVariant ModeloResultado::data(const QModelIndex& indice, int papel) const {
  if (!indice.isValid() || indice.row() >= resultado_.Linhas() ||
      indice.column() >= resultado_.Colunas().size())
    return {};
  const ColunaResultado& coluna = resultado_.Colunas().at(indice.column());
  switch (papel) {
    case Qt::DisplayRole: {
      const auto [lote, linha] = resultado_.Localizar(indice.row());
      if (lote->Nulo(linha, indice.column())) return {};
      return TextoCelula(coluna, lote->Valor(linha, indice.column()));
    }
    case Qt::TextAlignmentRole:
      return coluna.Numerica() ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                               : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant ModeloResultado::headerData(int seccao, Qt::Orientation orientacao, int papel) const {
  if (papel != Qt::DisplayRole) return QAbstractTableModel::headerData(seccao, orientacao, papel);
  if (orientacao == Qt::Horizontal)
    return seccao < resultado_.Colunas().size() ? resultado_.Colunas().at(seccao).nome : QVariant();
  return seccao + 1;
}

}  // namespace tabrivo
