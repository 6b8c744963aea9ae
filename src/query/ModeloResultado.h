#pragma once

#include <QAbstractTableModel>

#include "query/LoteLinhas.h"

namespace tabrivo {

// The rows of a result for a grid, read-only, growing block by block as the rows arrive.
// Values are decoded from UTF-8 when the grid asks for them; a Null shows empty.
class ModeloResultado : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ModeloResultado(QObject* pai = nullptr);

  // A new result: its columns, no rows yet.
  void Reiniciar(const QList<ColunaResultado>& colunas);
  void Acrescentar(const std::vector<LotePartilhado>& lotes);
  void Limpar();

  const ResultadoQuery& Resultado() const { return resultado_; }

  int rowCount(const QModelIndex& pai = QModelIndex()) const override;
  int columnCount(const QModelIndex& pai = QModelIndex()) const override;
  QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
  QVariant headerData(int seccao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;

 private:
  ResultadoQuery resultado_;
};

}  // namespace tabrivo
