/*
 * Builds the statements that write one row. The columns to write are gathered in campos_ and the
 * key columns in chaves_, each name kept once. A statement comes either as text with literals
 * (insert_sql, update_sql) or with "?" placeholders and the bound values in the same order
 * (Insert, Update, Contagem). CondicaoLigada appends the key values after whatever the list
 * already holds, which is why Update binds the set values first and the key values last. Existe
 * runs the count on the connection it is given.
 */
#include "imports/clsQuery.h"

#include <QSqlQuery>
#include <QStringList>

#include "foundation/ErroTabrivo.h"
#include "foundation/modADO.h"

namespace tabrivo {

namespace {

// The separator goes before an item only when something was gathered already.
void Acrescentar(QString& texto, const QString& separador, const QString& item) {
  // Example: the items a and b with "," give "a,b", never ",a,b".
  if (!texto.isEmpty()) texto += separador;
  texto += item;
}

bool Procurar(const std::vector<clsCampo>& lista, const QString& campo) {
  for (const clsCampo& c : lista)
    if (c.campo.compare(campo, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

// A name already present is replaced in place, so it keeps its first position. The order of the
// columns, placeholders and values is therefore that of each name's first Add.
void clsQuery::Juntar(std::vector<clsCampo>& lista, const QString& campo, const QVariant& valor, qint32 tipo) {
  for (clsCampo& c : lista) {
    if (c.campo.compare(campo, Qt::CaseInsensitive) == 0) {
      c.SetValor(campo, valor, tipo);
      return;
    }
  }
  lista.emplace_back().SetValor(campo, valor, tipo);
}

void clsQuery::Add(const QString& campo, const QVariant& valor, qint32 tipo) { Juntar(campos_, campo, valor, tipo); }

void clsQuery::AddChave(const QString& campo, const QVariant& valor, qint32 tipo) {
  Juntar(chaves_, campo, valor, tipo);
}

bool clsQuery::Existe_campo(const QString& campo) const { return Procurar(campos_, campo); }

bool clsQuery::Existe_campo_chave(const QString& campo) const { return Procurar(chaves_, campo); }

QString clsQuery::insert_sql() const {
  QString colunas, valores;
  for (const clsCampo& c : campos_) {
    Acrescentar(colunas, QStringLiteral(","), c.campo);
    Acrescentar(valores, QStringLiteral(","), c.toSQL());
  }
  return QStringLiteral("insert into ") + tabela_ + QLatin1Char('(') + colunas + QStringLiteral(") values (") +
         valores + QLatin1Char(')');
}

QString clsQuery::update_sql() const {
  QString atribuicoes, condicao;
  for (const clsCampo& c : campos_) Acrescentar(atribuicoes, QStringLiteral(","), c.campo + QLatin1Char('=') + c.toSQL());
  for (const clsCampo& c : chaves_) Acrescentar(condicao, QStringLiteral(" and "), c.campo + QLatin1Char('=') + c.toSQL());
  return QStringLiteral("update ") + tabela_ + QStringLiteral(" set ") + atribuicoes + QStringLiteral(" where ") +
         condicao;
}

ComandoLigado clsQuery::Insert() const {
  ComandoLigado r;
  QStringList colunas, marcas;
  for (const clsCampo& c : campos_) {
    // Names go through CitarNome, while the values go only into r.valores: one value per "?", in
    // column order.
    colunas << CitarNome(c.campo);
    marcas << QStringLiteral("?");
    r.valores << c.ValorLigado();
  }
  r.sql = QStringLiteral("insert into ") + CitarNome(tabela_) + QLatin1Char('(') + colunas.join(QLatin1Char(',')) +
          QStringLiteral(") values (") + marcas.join(QLatin1Char(',')) + QLatin1Char(')');
  return r;
}

QString clsQuery::CondicaoLigada(QVariantList& valores) const {
  // An empty key is refused because, without a where clause, the update or the count would reach
  // every row.
  if (chaves_.empty())
    throw ErroTabrivo(QStringLiteral("A linha da tabela %1 não tem chave: não se pode procurar nem actualizar.")
                          .arg(tabela_));
  QStringList partes;
  for (const clsCampo& c : chaves_) {
    partes << CitarNome(c.campo) + QStringLiteral("=?");
    valores << c.ValorLigado();
  }
  return partes.join(QStringLiteral(" and "));
}

ComandoLigado clsQuery::Update() const {
  ComandoLigado r;
  QStringList atribuicoes;
  for (const clsCampo& c : campos_) {
    atribuicoes << CitarNome(c.campo) + QStringLiteral("=?");
    r.valores << c.ValorLigado();
  }
  // The key values are appended after the set values, matching the placeholders. For example, "set
  // a=?,b=? where k=?" binds a, then b, then k.
  const QString condicao = CondicaoLigada(r.valores);
  r.sql = QStringLiteral("update ") + CitarNome(tabela_) + QStringLiteral(" set ") +
          atribuicoes.join(QLatin1Char(',')) + QStringLiteral(" where ") + condicao;
  return r;
}

ComandoLigado clsQuery::Contagem() const {
  ComandoLigado r;
  // The count binds only the key values, since it has no set part.
  const QString condicao = CondicaoLigada(r.valores);
  r.sql = QStringLiteral("select count(*) from ") + CitarNome(tabela_) + QStringLiteral(" where ") + condicao;
  return r;
}

bool clsQuery::Existe(Ligacao& ligacao) const {
  const ComandoLigado c = Contagem();
  QSqlQuery q = Executar(ligacao, c.sql, c.valores);
  // A query that returns no row, or a count of 0, gives false.
  return q.next() && q.value(0).toLongLong() > 0;
}

}  // namespace tabrivo
