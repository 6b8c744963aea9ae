/*
 * Reads a column's character set and collation and turns them into SQL fragments, so that work
 * tables which map codes are declared and compared like the code columns they map. LerColacao
 * feeds DefinicaoTexto and TipoColunaCodigo; ComoPlano and its mirror ComoColuna convert a value
 * only when the two collations differ.
 */
#include "maintenance/ColacaoCodigos.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace tabrivo {

Colacao LerColacao(Ligacao& ligacao, const QString& tabela, const QString& campo) {
  QSqlQuery q =
      Executar(ligacao,
               QStringLiteral("select character_set_name, collation_name from information_schema.columns "
                              "where table_schema = database() and table_name = ? and column_name = ?"),
               {tabela, campo});
  // No such column, or a column that is not text (null character set), yields empty names.
  if (!q.next() || q.value(0).isNull()) return {};
  static const QRegularExpression nome(QStringLiteral("^[A-Za-z0-9_]+$"));
  const QString cs = q.value(0).toString(), co = q.value(1).toString();
  // The names are spliced into SQL text later, so only letters, digits and underscores are
  // accepted; anything else is treated as not text.
  if (!nome.match(cs).hasMatch() || !nome.match(co).hasMatch()) return {};
  return {cs, co};
}

QString DefinicaoTexto(Ligacao& ligacao, const QString& tabela, const QString& campo) {
  const Colacao c = LerColacao(ligacao, tabela, campo);
  if (c.co.isEmpty()) return QString();
  return QStringLiteral(" character set ") + c.cs + QStringLiteral(" collate ") + c.co;
}

QString TipoColunaCodigo(Ligacao& ligacao, const QString& tabela, const QString& campo) {
  QSqlQuery q = Executar(ligacao,
                         QStringLiteral("select column_type from information_schema.columns where "
                                        "table_schema = database() and table_name = ? and column_name = ?"),
                         {tabela, campo});
  // A missing column, or a non-text type such as int(11), falls back to varchar(50); varchar(20)
  // or char(8) is kept as it stands.
  QString tipo = q.next() ? q.value(0).toString() : QStringLiteral("varchar(50)");
  if (!tipo.startsWith(QLatin1String("varchar"), Qt::CaseInsensitive) &&
      !tipo.startsWith(QLatin1String("char"), Qt::CaseInsensitive))
    tipo = QStringLiteral("varchar(50)");
  return tipo + DefinicaoTexto(ligacao, tabela, campo);
}

QString ComoPlano(const QString& expr, const Colacao& coluna, const Colacao& plano) {
  // When either collation is unknown or both are equal, the expression is used as is.
  if (coluna.co.isEmpty() || plano.co.isEmpty() || coluna.co == plano.co) return expr;
  return QStringLiteral("convert(") + expr + QStringLiteral(" using ") + plano.cs +
         QStringLiteral(") collate ") + plano.co;
}

}  // namespace tabrivo
