#pragma once

// Pieces shared by the steps of the PRIMAVERA import.

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "foundation/modADO.h"
#include "imports/Decimal.h"
#include "imports/ImportacaoPrimavera.h"

namespace tabrivo::primavera::interno {

// A row of a source listing read by column name, letter case ignored. A column the
// source does not have is an error naming it.
class Leitor {
 public:
  Leitor(QSqlQuery& consulta, QString tabela) : q_(consulta), tabela_(std::move(tabela)) {}
  bool next() { return q_.next(); }
  QVariant operator()(const QString& coluna);
  QString Texto(const QString& coluna) { return tabrivo::Texto((*this)(coluna)); }
  // An amount as an exact decimal (Null: an empty variant).
  QVariant Numero(const QString& coluna);

 private:
  QSqlQuery& q_;
  QString tabela_;
  QHash<QString, int> indices_;
};

// A Decimal in a variant, or Null.
inline QVariant ComoVariant(const std::optional<Decimal>& d) {
  return d ? QVariant::fromValue(*d) : QVariant();
}

// The product's clients as the import sees them: their codes, the clients imported before
// (by the old-code column) and the numbering of new ones. The plan and the run walk the
// same clients in the same order, so they allocate the same codes.
class Clientes {
 public:
  Clientes(Ligacao& produto, const ParametrosImportacaoPrimavera& p);

  // The product code of a PRIMAVERA client imported before; the empty text for none.
  // Raises error 9000 when no old-code column is chosen.
  QString GetCodCliente(const QString& codigoPrimavera) const;
  // The code for a new client (kept PRIMAVERA number or the next free one).
  QString ProximoCliente(const QString& codigoPrimavera) const;
  // A client written (or about to be) under codigo for the PRIMAVERA client.
  void Registar(const QString& codigo, const QString& codigoPrimavera);
  bool ExisteCodigo(const QString& codigo) const { return codigos_.contains(ChaveCodigo(codigo)); }

  const QString& Campo() const { return campo_; }  // quoted old-code column, or empty

 private:
  const ParametrosImportacaoPrimavera& p_;
  QString campo_;
  QSet<QString> codigos_;
  QHash<QString, QString> porCodigoAntigo_;
  qint64 maiorNumero_ = 0;
};

// The old-code text of a PRIMAVERA client: "PRI_" + its code.
inline QString CodigoAntigo(const QString& codigoPrimavera) { return QStringLiteral("PRI_") + codigoPrimavera; }

// The source tables of a family.
struct TabelasFamilia {
  QString tipos, series, cabecalhos, linhas, ligacaoLinhas;
};
const TabelasFamilia& Tabelas(Familia familia);

// Steps of the run.
void ImportarClientes(Ligacao& produto, Ligacao& primavera, Clientes& clientes, Interacao& interacao,
                      const ParametrosImportacaoPrimavera& p, ResultadoImportacaoPrimavera& r);
// Writes the documents of the selected types and series of one family; false when cancelled.
bool ImportarDocumentos(Ligacao& produto, Ligacao& cabecalhos, Ligacao& linhas, Familia familia,
                        const QList<TipoSerie>& tipos, Clientes& clientes, Interacao& interacao, qint64& escritos);

// Numbers of the documents of a type and series already in a product table.
QSet<qint64> NumerosNoProduto(Ligacao& produto, const QString& tabela, const QString& tipo, const QString& serie);

}  // namespace tabrivo::primavera::interno
