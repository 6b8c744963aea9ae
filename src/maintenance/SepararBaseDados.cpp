/*
 * Builds the new database of a split and then cuts the source, as two steps of Separacao.
 * ConstruirNova drops a half-built target left by an interrupted run and dumps the source's
 * structure without rows or triggers. It restores that structure into the new database, copies
 * each table's kept rows with one insert…select per rule, adds the triggers and the responsible
 * field, and records step "bd". CortarOrigem, inside EmTransacao, checks every table's row count
 * in the new database against its rule before deleting the rows that leave. It then updates the
 * source's responsible field and records step "origem". Both return false when the person cancels
 * between tables.
 */
#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>

#include "dbadmin/ComandosCopia.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/ProgressoTerminado.h"
#include "foundation/modGlobais.h"
#include "maintenance/CatalogoCodigos.h"
#include "maintenance/SepararInterno.h"

// The split's databases: the new one built from the source's structure with only the rows
// it keeps, then the source cut in one transaction once the new one is checked.

namespace tabrivo::separar::interno {

namespace {

// Runs passo; an error that is not a stop gets prefixo before its description.
template <class Passo>
void ComPrefixo(const QString& prefixo, Passo&& passo) {
  // A CopiaCancelada is rethrown untouched, so a cancel never becomes an error message. Other
  // ErroTabrivo errors keep their number and get only the prefix; exceptions of any other type
  // pass through unchanged.
  try {
    passo();
  } catch (const CopiaCancelada&) {
    throw;
  } catch (const ErroTabrivo& e) {
    throw ErroTabrivo(prefixo + e.Descricao(), e.Numero());
  }
}

// The match against TabelasDeLinhas ignores case. CortarOrigem uses it to put the line tables
// before their headers.
bool ELinhas(const QString& tabela) {
  for (const TabelaLinhas& l : TabelasDeLinhas())
    if (tabela.compare(QLatin1String(l.tabela), Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

// Both parts are quoted, giving `<bdNova>`.`<tabela>`.
QString Separacao::Nova(const QString& tabela) const {
  return CitarNome(p_.bdNova) + QLatin1Char('.') + CitarNome(tabela);
}

// Reads the columns of tabela in the connection's current database, in table order and quoted.
// Generated columns are left out because MySQL refuses values for them in an insert. A missing
// table gives an empty list.
QStringList Separacao::ColunasCopiaveis(const QString& tabela) {
  QStringList r;
  QSqlQuery q = tabrivo::Executar(
      l_,
      QStringLiteral("select column_name from information_schema.columns where table_schema = database() and "
                     "table_name = ? and extra not like '%GENERATED%' order by ordinal_position"),
      {tabela});
  while (q.next()) r << CitarNome(q.value(0).toString());
  return r;
}

// An empty prefixoBd works on the current database (the source). The quoted new name followed by
// '.' works on the new database. In the new database, rows whose responsible is not one of the
// split's gestores get their client's gestor; in the source, the rows whose responsible is one of
// them get it. A table that is missing, or lacks either column, is skipped but still counted in
// the progress.
void Separacao::ActualizarResponsaveis(const QString& prefixoBd, bool naNova) {
  const QSet<QString> existentes = TabelasExistentes(l_);
  const qint64 total = TabelasResponsavel().size();
  qint64 n = 0;
  for (const QString& t : TabelasResponsavel()) {
    i_.Progresso(QStringLiteral("A actualizar o responsável em %1 (%2 de %3)").arg(t).arg(n + 1).arg(total), n, total);
    ++n;
    if (!existentes.contains(t) || !ExisteCampo(l_, t, QStringLiteral("responsavel")) ||
        !ExisteCampo(l_, t, QStringLiteral("codcliente")))
      continue;
    Sql s;
    s << QStringLiteral("update ") << prefixoBd << CitarNome(t) << QStringLiteral(" t join ") << prefixoBd
      << QStringLiteral("`clientes` c on t.codcliente = c.codcliente set t.responsavel = c.gestor where t.responsavel ")
      << (naNova ? QStringLiteral("not in ") : QStringLiteral("in ")) << ListaGestores(p_.gestores);
    tabrivo::Executar(l_, s.texto, s.valores);
  }
  ProgressoTerminado(i_, QStringLiteral("Responsáveis actualizados (%1 de %1 tabelas)").arg(total), total);
}

void Separacao::CopiarGatilhos() {
  // When the source has no triggers, nothing is dumped or loaded.
  if (ObterTotal(l_, QStringLiteral("count(*)"), QStringLiteral("information_schema.triggers"),
                 QStringLiteral("trigger_schema = database()"))
          .toLongLong() == 0)
    return;
  i_.Progresso(QStringLiteral("Cópia dos gatilhos da base de dados"));
  // The temporary folder and the dump inside it are removed when pasta goes out of scope.
  QTemporaryDir pasta;
  if (!pasta.isValid()) throw ErroTabrivo(QStringLiteral("Não foi possível criar uma pasta temporária."));
  const QString ficheiro = pasta.filePath(QStringLiteral("gatilhos.sql"));
  QStringList opcoes = {QStringLiteral("--no-data"), QStringLiteral("--no-create-info"),
                        QStringLiteral("--skip-routines"), QStringLiteral("--triggers")};
  // The dump holds only trigger definitions: no rows, no table definitions and no routines. The
  // plan's own work tables are left out.
  for (const QString& t : TabelasDoPlano()) opcoes << QStringLiteral("--ignore-table=") + BdOrigem() + QLatin1Char('.') + t;
  ComPrefixo(QStringLiteral("Erro na cópia da base de dados:\r\n"),
             [&] { ExportarParteBaseDados(p_.definicoes, BdOrigem(), opcoes, ficheiro, &i_); });
  ComPrefixo(QStringLiteral("Erro na reposição da base de dados:"),
             [&] { CarregarBaseDados(p_.definicoes, p_.bdNova, ficheiro, &i_); });
}

bool Separacao::ConstruirNova() {
  const QString origem = BdOrigem(), nova = p_.bdNova;
  if (criada_ && ExisteBaseDados(l_, nova)) {
    // What an interrupted run of this plan had built; the source was not touched.
    i_.Progresso(QStringLiteral("A apagar a base de dados incompleta %1").arg(nova));
    tabrivo::Executar(l_, QStringLiteral("drop database ") + CitarNome(nova));
  }
  // The whole structure (tables, views, routines) without rows; the triggers come after the
  // rows, as a restore of a full dump has them.
  i_.Progresso(QStringLiteral("Cópia da estrutura da base de dados %1").arg(origem));
  // The plan's work tables are ignored, so they are not created in the new database.
  QStringList opcoes = {QStringLiteral("--no-data"), QStringLiteral("--skip-triggers"), QStringLiteral("--routines")};
  for (const QString& t : TabelasDoPlano()) opcoes << QStringLiteral("--ignore-table=") + origem + QLatin1Char('.') + t;
  // This dump stays in the application folder, named from the source and the current time. Its
  // path is handed back through r_.ficheiroCopia.
  const QString ficheiro = NomeFicheiroCopia(PastaAplicacao(), origem, QDateTime::currentDateTime());
  ComPrefixo(QStringLiteral("Erro na cópia da base de dados:\r\n"),
             [&] { ExportarParteBaseDados(p_.definicoes, origem, opcoes, ficheiro, &i_); });
  r_.ficheiroCopia = ficheiro;
  i_.Progresso(QStringLiteral("Criação da base de dados %1").arg(nova));
  ComPrefixo(QStringLiteral("Erro na criação da base de dados:"),
             [&] { CriarBaseDadosReposicao(p_.definicoes, nova, &i_); });
  ComPrefixo(QStringLiteral("Erro na reposição da base de dados:"),
             [&] { CarregarBaseDados(p_.definicoes, nova, ficheiro, &i_); });

  // Rows as they are: an identifier 0 stays 0, and rows go in whatever order the keys say.
  tabrivo::Executar(l_, QStringLiteral("set session sql_mode = concat(@@session.sql_mode, ',NO_AUTO_VALUE_ON_ZERO')"));
  tabrivo::Executar(l_, QStringLiteral("set session foreign_key_checks = 0"));
  const std::vector<RegraTabela> regras =
      RegrasSeparacao(l_, ConjuntosDoPlano(kClientes, kProcessos, p_.gestores), TabelasDoPlano());
  const qint64 total = static_cast<qint64>(regras.size());
  qint64 n = 0;
  for (const RegraTabela& g : regras) {
    // Cancelling is checked only from the second table on, so at least one table is copied.
    // Returning false here leaves step "bd" unrecorded.
    if (n > 0 && i_.Cancelado()) return false;
    i_.Progresso(QStringLiteral("A copiar a tabela %1 (%2 de %3)").arg(g.tabela).arg(n + 1).arg(total), n, total);
    ++n;
    const QString colunas = ColunasCopiaveis(g.tabela).join(QStringLiteral(", "));
    // Columns `a` and `b` give "`a`, `b`" for the target and "t.`a`, t.`b`" for the select. Both
    // lists come from the source table.
    const QString colunasT = QStringLiteral("t.") + ColunasCopiaveis(g.tabela).join(QStringLiteral(", t."));
    Sql s;
    s << QStringLiteral("insert into ") << Nova(g.tabela) << QStringLiteral(" (") << colunas
      << QStringLiteral(") select ") << colunasT << QStringLiteral(" from ") << CitarNome(g.tabela)
      << QStringLiteral(" t where ") << g.novo;
    tabrivo::Executar(l_, s.texto, s.valores);
  }
  ProgressoTerminado(i_, QStringLiteral("Tabelas copiadas (%1 de %1)").arg(total), total);
  tabrivo::Executar(l_, QStringLiteral("set session foreign_key_checks = 1"));
  // The triggers are added only after the rows, so they do not fire on the copied rows.
  CopiarGatilhos();
  ActualizarResponsaveis(CitarNome(nova) + QLatin1Char('.'), true);
  // "bd" is recorded only once the copy, the triggers and the responsibles are all done.
  plano_.Registar(QStringLiteral("bd"), 1);
  return true;
}

bool Separacao::CortarOrigem() {
  std::vector<RegraTabela> regras =
      RegrasSeparacao(l_, ConjuntosDoPlano(kClientes, kProcessos, p_.gestores), TabelasDoPlano());
  // Lines first: where they go is read from their headers.
  std::stable_partition(regras.begin(), regras.end(), [](const RegraTabela& g) { return ELinhas(g.tabela); });
  // The names are lowercased so that the check at the verification ignores case.
  const QSet<QString> naNova = [&] {
    QSet<QString> r;
    QSqlQuery q = tabrivo::Executar(
        l_, QStringLiteral("select lower(table_name) from information_schema.tables where table_schema = ?"), {p_.bdNova});
    while (q.next()) r.insert(q.value(0).toString());
    return r;
  }();
  // Each table counts twice, once for the check and once for the delete.
  const qint64 total = static_cast<qint64>(regras.size()) * 2;
  qint64 n = 0;
  const bool feito = EmTransacao(l_, [&] {
    // The new database holds every row it should, table by table, before the source loses any.
    for (const RegraTabela& g : regras) {
      i_.Progresso(QStringLiteral("A verificar a tabela %1 (%2 de %3)").arg(g.tabela).arg(n + 1).arg(total), n, total);
      ++n;
      if (!naNova.contains(g.tabela.toLower()))
        throw ErroTabrivo(QStringLiteral("A base de dados \"%1\" não tem a tabela %2.").arg(p_.bdNova, g.tabela));
      Sql s;
      // Compares the source rows that match g.novo with every row of the new table. For example,
      // 120 matching rows against 118 copied raise an error reporting 118 and 120, before anything
      // is deleted.
      s << QStringLiteral("select (select count(*) from ") << CitarNome(g.tabela) << QStringLiteral(" t where ")
        << g.novo << QStringLiteral("), (select count(*) from ") << Nova(g.tabela) << QStringLiteral(")");
      QSqlQuery q = tabrivo::Executar(l_, s.texto, s.valores);
      q.next();
      if (q.value(0).toLongLong() != q.value(1).toLongLong())
        throw ErroTabrivo(QStringLiteral("A tabela %1 da base de dados \"%2\" tem %3 linhas e devia ter %4.")
                              .arg(g.tabela, p_.bdNova)
                              .arg(q.value(1).toLongLong())
                              .arg(q.value(0).toLongLong()));
    }
    for (const RegraTabela& g : regras) {
      // Unlike the copy, cancelling is checked before every delete, including the first.
      if (i_.Cancelado()) return false;
      i_.Progresso(QStringLiteral("A retirar da origem a tabela %1 (%2 de %3)").arg(g.tabela).arg(n + 1).arg(total),
                   n, total);
      ++n;
      // A "1=0" rule would delete nothing, so its statement is skipped, though it still counts in
      // the progress.
      if (g.sai.texto == QLatin1String("1=0")) continue;
      Sql s;
      // The multi-table delete form with the alias t lets g.sai refer to the table as t.
      s << QStringLiteral("delete t from ") << CitarNome(g.tabela) << QStringLiteral(" t where ") << g.sai;
      tabrivo::Executar(l_, s.texto, s.valores);
    }
    ActualizarResponsaveis(QString(), false);
    // "origem" is recorded inside the same callable as the deletes.
    plano_.Registar(QStringLiteral("origem"), 1);
    return true;
  });
  // The final progress is shown only when the cut finished.
  if (feito) ProgressoTerminado(i_, QStringLiteral("Origem verificada e cortada (%1 de %1)").arg(total), total);
  return feito;
}

}  // namespace tabrivo::separar::interno
