/*
 * Runs SQL text through the MySQL client library's streaming API and hands the columns and rows of
 * the text's first result that has columns to a ReceptorQuery, in blocks. ExecutarQuery sends the
 * text, walks every result it yields and reads the first one with columns through LerLinhas. It
 * drains the remaining results, and on any error it reads what is left before rethrowing. The
 * other functions classify a statement by its first word, get the raw handle and server id of a Qt
 * connection, stop a running statement from a second connection, and list tables with their
 * columns.
 */
#include "query/MotorQuery.h"

#include <mysql.h>

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

#include "foundation/ErroTabrivo.h"
#include "foundation/clsLigacaoBD.h"

namespace tabrivo {

namespace {

[[noreturn]] void LevantarErro(MYSQL* mysql) {
  const unsigned numero = mysql_errno(mysql);
  // A zero error number, where the library reports none, still raises, with ErroPrograma as the
  // number.
  throw ErroTabrivo(QString::fromUtf8(mysql_error(mysql)).trimmed(), numero ? long(numero) : ErroPrograma);
}

// Reads and drops what is left of a text of several statements, after an error.
void DescartarResultados(MYSQL* mysql) {
  while (mysql_more_results(mysql) && mysql_next_result(mysql) == 0)
    if (MYSQL_RES* r = mysql_use_result(mysql)) mysql_free_result(r);
}

QString TextoMysql(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

ColunaResultado Coluna(const MYSQL_FIELD& f) {
  ColunaResultado c;
  c.nome = TextoMysql(f.name);
  c.nomeOriginal = TextoMysql(f.org_name);
  c.tabelaOriginal = TextoMysql(f.org_table);
  c.tipo = f.type;
  c.comprimento = f.length;
  c.flags = f.flags;
  c.decimais = f.decimals;
  c.charset = f.charsetnr;
  if (const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(f.charsetnr))
    c.bytesPorCaracter = std::max(1u, cs->char_maxlen);
  return c;
}

// Reads the rows of r into blocks handed to receptor; the number of rows. An error of the
// server (the statement stopped midway) raises.
qint64 LerLinhas(MYSQL* mysql, MYSQL_RES* r, ReceptorQuery& receptor, const DivisaoLotes& divisao) {
  using Relogio = std::chrono::steady_clock;
  const int colunas = static_cast<int>(mysql_num_fields(r));
  qint64 total = 0;
  qsizetype limiteLinhas = divisao.primeiroLote;
  qsizetype reservaBytes = 64 * 1024;
  auto lote = std::make_shared<LoteLinhas>(colunas, limiteLinhas, reservaBytes);
  Relogio::time_point ultimaEntrega = Relogio::now();

  auto entregar = [&](bool haMais) {
    lote->Ajustar();
    const qsizetype linhas = lote->Linhas();
    const qsizetype bytes = lote->BytesDados();
    total += linhas;
    receptor.Lote(std::move(lote));
    if (!haMais) return;
    // Reserve the next block from what a row of this one took.
    const qsizetype porLinha = std::max<qsizetype>(1, bytes / std::max<qsizetype>(1, linhas));
    limiteLinhas = std::max<qsizetype>(1, std::min(divisao.linhasLote, divisao.bytesLote / porLinha + 1));
    reservaBytes = std::min(divisao.bytesLote + porLinha * 2, (limiteLinhas + 1) * porLinha);
    lote = std::make_shared<LoteLinhas>(colunas, limiteLinhas, reservaBytes);
    ultimaEntrega = Relogio::now();
  };

  while (MYSQL_ROW linha = mysql_fetch_row(r)) {
    lote->AcrescentarLinha(linha, mysql_fetch_lengths(r));
    const qsizetype n = lote->Linhas();
    if (n >= limiteLinhas || lote->BytesDados() >= divisao.bytesLote ||
        Relogio::now() - ultimaEntrega >= divisao.intervalo)
      entregar(true);
  }
  // mysql_fetch_row returns null both at the end of the rows and on an error, so the error number
  // tells a statement stopped midway from a complete one.
  if (mysql_errno(mysql)) LevantarErro(mysql);
  // The last partial block is delivered; an empty result delivers no block at all.
  if (lote->Linhas() > 0) entregar(false);
  return total;
}

// Frees a result (reading what is left of it).
struct ResultadoMysql {
  MYSQL_RES* r;
  ~ResultadoMysql() {
    if (r) mysql_free_result(r);
  }
};

}  // namespace

TipoQuery ClassificarQuery(const QString& sql) {
  QString texto = sql;
  // Line breaks are removed rather than turned into spaces, so only the leading characters decide:
  // SHOW followed by a newline still matches SHOW.
  texto.remove(QStringLiteral("\r\n"));
  texto.remove(QLatin1Char('\n'));
  texto.remove(QLatin1Char('\r'));
  texto = texto.toUpper();
  qsizetype inicio = 0, fim = texto.size();
  while (inicio < fim && texto.at(inicio) == QLatin1Char(' ')) ++inicio;
  while (fim > inicio && texto.at(fim - 1) == QLatin1Char(' ')) --fim;
  const QStringView t = QStringView(texto).mid(inicio, fim - inicio);
  for (const char* prefixo : {"SELECT", "SHOW", "EXPLAIN", "DESCRIBE"})
    if (t.startsWith(QLatin1String(prefixo))) return TipoQuery::Registos;
  return TipoQuery::Comando;
}

ResultadoExecucao ExecutarQuery(MYSQL* mysql, const QString& sql, ReceptorQuery& receptor,
                                const DivisaoLotes& divisao) {
  ResultadoExecucao resultado;
  resultado.tipo = ClassificarQuery(sql);
  const QByteArray texto = sql.toUtf8();
  if (mysql_real_query(mysql, texto.constData(), static_cast<unsigned long>(texto.size())) != 0)
    LevantarErro(mysql);

  try {
    for (bool primeiro = true;; primeiro = false) {
      // The result is freed when this if statement ends, before mysql_next_result, which needs the
      // current result read to its end.
      if (ResultadoMysql r{mysql_use_result(mysql)}; r.r) {
        if (!resultado.comColunas) {
          QList<ColunaResultado> colunas;
          const MYSQL_FIELD* campos = mysql_fetch_fields(r.r);
          for (unsigned i = 0, n = mysql_num_fields(r.r); i < n; ++i) colunas << Coluna(campos[i]);
          receptor.Colunas(colunas);
          resultado.comColunas = true;
          resultado.linhas = LerLinhas(mysql, r.r, receptor, divisao);
          if (primeiro) resultado.afectados = resultado.linhas;
        } else {
          // Results after the first one with columns are read and thrown away, since the
          // connection cannot move to the next result while rows are pending.
          while (mysql_fetch_row(r.r)) {
          }
          if (mysql_errno(mysql)) LevantarErro(mysql);
        }
      } else if (mysql_field_count(mysql) != 0) {
        // No result but a nonzero field count means the statement had rows to return and reading
        // them failed.
        LevantarErro(mysql);
      } else if (primeiro) {
        const my_ulonglong n = mysql_affected_rows(mysql);
        // The library's all-ones value for no count is kept as -1.
        resultado.afectados = n == static_cast<my_ulonglong>(-1) ? -1 : static_cast<qint64>(n);
      }
      // mysql_next_result gives -1 when no result is left, 0 when another follows, and a positive
      // value on an error.
      const int seguinte = mysql_next_result(mysql);
      if (seguinte < 0) break;
      if (seguinte > 0) LevantarErro(mysql);
    }
  } catch (...) {
    // Whatever the text still had to say is read, so the next statement finds the
    // connection ready.
    DescartarResultados(mysql);
    throw;
  }
  return resultado;
}

MYSQL* HandleMysql(const Ligacao& ligacao) {
  const QSqlDatabase bd = ligacao.bd();
  const QVariant v = bd.isOpen() && bd.driver() ? bd.driver()->handle() : QVariant();
  // Qt 6 names the type after the struct behind the typedef.
  if (!v.isValid() || (qstrcmp(v.typeName(), "MYSQL*") != 0 && qstrcmp(v.typeName(), "st_mysql*") != 0))
    throw ErroTabrivo(QStringLiteral("A ligação não é uma ligação MySQL aberta."));
  // The variant holds the MYSQL pointer itself, which is read out through its address.
  MYSQL* mysql = *static_cast<MYSQL* const*>(v.constData());
  if (!mysql) throw ErroTabrivo(QStringLiteral("A ligação não é uma ligação MySQL aberta."));
  return mysql;
}

qulonglong IdLigacao(MYSQL* mysql) { return mysql_thread_id(mysql); }

void PararQuery(const clsLigacaoBD& definicoes, const QString& basedados, qulonglong idLigacao) {
  Ligacao ligacao = AbrirLigacao(definicoes, basedados);
  // kill query names its target by server id, so any connection opened with the same definitions
  // can send it.
  Executar(ligacao, QStringLiteral("kill query ") + QString::number(idLigacao));
}

QList<TabelaQuery> ListarTabelas(Ligacao& ligacao) {
  QList<TabelaQuery> tabelas;
  {
    // The block ends this query before the per-table queries run on the same connection.
    QSqlQuery q = Executar(ligacao, QStringLiteral("show tables"));
    while (q.next()) tabelas.append({q.value(0).toString(), {}});
  }
  for (TabelaQuery& t : tabelas) {
    QSqlQuery q = Executar(ligacao, QStringLiteral("show columns from ") + CitarNome(t.nome));
    while (q.next())
      t.campos.append(
          {q.value(QStringLiteral("Field")).toString(), q.value(QStringLiteral("Type")).toString()});
  }
  return tabelas;
}

}  // namespace tabrivo
