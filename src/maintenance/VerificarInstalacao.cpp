/*
 * Checks an installation's database and document folder and returns every finding, in passes whose
 * order matters. The schema and any unfinished run's work tables are read first; then the codes of
 * clientes and processos are streamed into the shared Verificacao, and each catalogued table's
 * code columns are streamed and matched against those codes byte for byte. Codes not matched that
 * way become candidates, looked up once more together in a temporary table as the database
 * compares text, and only those still missing become findings. Lines without headers, the codes'
 * shape and length, the numbering and the folders follow; a cancel between steps returns what was
 * found so far, marked cancelled.
 */
#include "maintenance/VerificarInstalacao.h"

#include <mysql.h>

#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"
#include "maintenance/CatalogoCodigos.h"
#include "maintenance/PlanoRetomavel.h"
#include "maintenance/VerificarInterno.h"
#include "query/MotorQuery.h"

namespace tabrivo {

namespace verificar {

namespace {

const QString kClientes = QStringLiteral("clientes");
const QString kProcessos = QStringLiteral("processos");
const QString kCodCliente = QStringLiteral("codcliente");
const QString kCodProcesso = QStringLiteral("codprocesso");

// Quotes a table or column name for SQL.
QString Q(const QString& nome) { return CitarNome(nome); }

// What the work tables of each run are, and what continuing it would do.
struct Trabalho {
  const char* nome;            // the run
  QStringList tabelas;         // its work tables
  const char* marca;           // the mark column of the rows still to convert (null: none)
  const char* continuar;       // what continuing would do (%1: rows still to do)
  bool mapaFica = false;       // the tables stay after a run that ended, every row marked
};

// Each run's work tables; a run without a mark column, such as the split by manager, always
// reports 0 rows to do.
const std::vector<Trabalho>& Trabalhos() {
  static const std::vector<Trabalho> t = {
      {"renumeração",
       {QStringLiteral("tmpcli"), QStringLiteral("tmppro"), QStringLiteral("tmpnumeracao")},
       "Convertido",
       "continuar a renumeração (Mudar Numeração) converte os %1 clientes e processos ainda por converter, e "
       "move as suas pastas"},
      {"compactação",
       {QStringLiteral("tmp_compactar_clientes"), QStringLiteral("tmp_compactar_processos"),
        QStringLiteral("tmp_compactar_caminhos"), QStringLiteral("tmp_compactar_estado")},
       "convertido",
       "continuar a compactação (Re-ordenar Clientes) muda os %1 clientes ainda por mudar, com os seus "
       "processos e pastas"},
      {"junção de clientes",
       {QStringLiteral("tmpclijc"), QStringLiteral("tmpprojc")},
       "convertido",
       "continuar a junção de clientes converte os %1 clientes e processos ainda por converter",
       true},
      {"separação por gestor",
       {QStringLiteral("tmp_clientes_s"), QStringLiteral("tmp_processos_s")},
       nullptr,
       "a próxima separação esvazia estas tabelas e recomeça"},
  };
  return t;
}

}  // namespace

// Runs one statement through the MySQL client library and streams its rows with mysql_use_result,
// so a large table is never held in memory at once. Each row is passed as its values (a null
// pointer for SQL NULL) and their byte lengths; the callback returns false to stop early.
void LerEmFluxo(Ligacao& ligacao, const QString& sql, const std::function<bool(char**, unsigned long*)>& linha) {
  MYSQL* mysql = HandleMysql(ligacao);
  const QByteArray texto = sql.toUtf8();
  // Any failure throws ErroTabrivo with the server's message and error number.
  auto erro = [mysql] { throw ErroTabrivo(QString::fromUtf8(mysql_error(mysql)).trimmed(), long(mysql_errno(mysql))); };
  if (mysql_real_query(mysql, texto.constData(), static_cast<unsigned long>(texto.size())) != 0) erro();
  MYSQL_RES* r = mysql_use_result(mysql);
  // No result set is fine for a statement that returns none (field count 0) and is a failure
  // otherwise.
  if (r == nullptr) {
    if (mysql_field_count(mysql) != 0) erro();
    return;
  }
  // Freeing the result reads what is left of it, so the connection is ready for the next
  // statement whatever happens here.
  std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES*)> dono(r, mysql_free_result);
  while (MYSQL_ROW valores = mysql_fetch_row(r))
    if (!linha(valores, mysql_fetch_lengths(r))) return;
  // mysql_fetch_row returns null both at the end and on a failed read, so the error number tells
  // the two apart.
  if (mysql_errno(mysql) != 0) erro();
}

void LerEsquema(Verificacao& v) {
  // Table names are lower-cased, so every later lookup uses lower case.
  QSqlQuery q = Executar(v.l, QStringLiteral("select lower(table_name) from information_schema.tables where "
                                             "table_schema = database() and table_type = 'BASE TABLE'"));
  while (q.next()) v.tabelas.insert(q.value(0).toString());
  q = Executar(v.l, QStringLiteral("select lower(table_name), lower(column_name), character_set_name, "
                                   "collation_name from information_schema.columns where table_schema = database()"));
  // Each column is keyed "tabela.coluna" in lower case, with its character set and collation,
  // which are empty for columns that hold no text.
  while (q.next())
    v.colunas.insert(q.value(0).toString() + QLatin1Char('.') + q.value(1).toString(),
                     {q.value(2).toString(), q.value(3).toString()});
}

void VerificarTrabalhos(Verificacao& v) {
  QSet<QString> conhecidas;
  // For each known run, its tables and their copies with PlanoRetomavel::kSufixoNovo are looked
  // for; a suffixed copy means the plan stopped while it was being made.
  for (const Trabalho& t : Trabalhos()) {
    QStringList presentes;
    bool aMeio = false;  // a plan stopped while it was being made
    for (const QString& tabela : t.tabelas) {
      const QString nova = tabela + PlanoRetomavel::kSufixoNovo;
      // Both names are remembered so that the catch-all pass below does not report them a second
      // time.
      conhecidas << tabela << nova;
      if (v.tabelas.contains(tabela)) presentes << tabela;
      if (v.tabelas.contains(nova)) {
        presentes << nova;
        aMeio = true;
      }
    }
    // A run with none of its tables present is not reported.
    if (presentes.isEmpty()) continue;
    qint64 porFazer = 0;
    // The rows still to do are those whose mark is 0, summed over the run's tables: 3 in tmpcli
    // and 5 in tmppro give 8.
    for (const QString& tabela : t.tabelas)
      if (t.marca != nullptr && v.tabelas.contains(tabela) && v.TemColuna(tabela, QString::fromLatin1(t.marca)))
        porFazer += ObterTotal(v.l, QStringLiteral("count(*)"), Q(tabela),
                               Q(QString::fromLatin1(t.marca)) + QStringLiteral(" = 0"))
                        .toLongLong();
    // A merge of clients keeps its mapping, every row converted, once it has ended.
    if (t.mapaFica && porFazer == 0) continue;
    // The run's sentence gets the count in place of %1.
    QString detalhe = QString::fromUtf8(t.continuar).arg(porFazer);
    if (aMeio) detalhe += QStringLiteral("; as tabelas terminadas em \"%1\" são de um plano que não acabou de ser "
                                         "feito e a próxima execução apaga-as")
                              .arg(PlanoRetomavel::kSufixoNovo);
    v.Juntar(TipoAchado::TrabalhoPorTerminar, presentes.join(QStringLiteral(", ")), QString::fromUtf8(t.nome),
             porFazer, detalhe);
  }
  // The staging copies of a merge of clients ("tmp_" + a product table) and any other work
  // table a run left behind.
  QStringList copias, outras;
  // Any other table whose name begins with "tmp" is sorted here: "tmp_" followed by the name of an
  // existing table is a merge's copy, so tmp_clientes goes to copias while clientes exists, and
  // the rest go to outras.
  for (const QString& tabela : v.tabelas) {
    if (conhecidas.contains(tabela) || !tabela.startsWith(QLatin1String("tmp"))) continue;
    (tabela.startsWith(QLatin1String("tmp_")) && v.tabelas.contains(tabela.mid(4)) ? copias : outras) << tabela;
  }
  copias.sort();
  outras.sort();
  // The copies make one finding whose quantity is the number of copies; each other table is a
  // finding of its own, with its row count.
  if (!copias.isEmpty())
    v.Juntar(TipoAchado::TrabalhoPorTerminar, copias.join(QStringLiteral(", ")), QStringLiteral("junção de clientes"),
             copias.size(),
             QStringLiteral("cópias de trabalho de uma junção de clientes que não terminou; a próxima junção "
                            "apaga-as e refá-las"));
  for (const QString& tabela : outras)
    v.Juntar(TipoAchado::TrabalhoPorTerminar, tabela, QString(),
             ObterTotal(v.l, QStringLiteral("count(*)"), Q(tabela)).toLongLong(),
             QStringLiteral("tabela de trabalho deixada por uma execução que não terminou"));
}

void VerificarClientesProcessos(Verificacao& v) {
  // Reads column i of a streamed row as UTF-8, or an empty string for NULL.
  auto texto = [](char** valores, unsigned long* tamanhos, int i) {
    return valores[i] ? QString::fromUtf8(valores[i], qsizetype(tamanhos[i])) : QString();
  };
  if (v.TemColuna(kClientes, kCodCliente)) {
    // Grouped as the database compares the codes: a group of more than one is a duplicate.
    LerEmFluxo(v.l, QStringLiteral("select codcliente, count(*) from clientes where codcliente is not null group by "
                                   "codcliente"),
               [&](char** valores, unsigned long* tamanhos) {
                 const QString codigo = texto(valores, tamanhos, 0);
                 v.clientes << codigo;
                 // The group's raw bytes are kept for the byte lookups of VerificarTabela.
                 v.codigosClientes.insert(QByteArray(valores[0], qsizetype(tamanhos[0])));
                 if (const qint64 n = QByteArray(valores[1]).toLongLong(); n > 1)
                   v.Juntar(TipoAchado::CodigoDuplicado, QStringLiteral("clientes.codcliente"), codigo, n);
                 return true;
               });
  }
  if (!v.TemColuna(kProcessos, kCodProcesso)) return;
  const bool comCliente = v.TemColuna(kProcessos, kCodCliente);
  // Each process gets the min(codcliente) of its group as owner, or NULL when processos has no
  // codcliente, which reads as empty.
  LerEmFluxo(v.l, QStringLiteral("select codprocesso, count(*), %1 from processos where codprocesso is not null "
                                 "group by codprocesso")
                      .arg(comCliente ? QStringLiteral("min(codcliente)") : QStringLiteral("null")),
             [&](char** valores, unsigned long* tamanhos) {
               const QString codigo = texto(valores, tamanhos, 0);
               v.processos.push_back({codigo, texto(valores, tamanhos, 2)});
               v.codigosProcessos.insert(QByteArray(valores[0], qsizetype(tamanhos[0])));
               if (const qint64 n = QByteArray(valores[1]).toLongLong(); n > 1)
                 v.Juntar(TipoAchado::CodigoDuplicado, QStringLiteral("processos.codprocesso"), codigo, n);
               return true;
             });
  // An owner not found among the client codes by its bytes is only a candidate:
  // VerificarCandidatos looks it up again as the database compares, where "abc" may equal "ABC".
  if (!comCliente || !v.TemColuna(kClientes, kCodCliente)) return;
  for (const auto& [codigo, dono] : v.processos)
    if (!dono.isEmpty() && !v.codigosClientes.contains(dono.toUtf8()))
      v.JuntarCandidato(Classe::Cliente, TipoAchado::ProcessoSemCliente, QStringLiteral("processos.codcliente"), dono,
                        1);
}

void VerificarTabela(Verificacao& v, const QString& tabela) {
  // Only catalogued tables that exist are read.
  const TabelaCodigos* t = TabelaDoCatalogo(tabela);
  if (t == nullptr || !v.tabelas.contains(tabela)) return;
  const bool clientes = v.TemColuna(kClientes, kCodCliente), processos = v.TemColuna(kProcessos, kCodProcesso);

  // The code columns read, each with how a value is looked up.
  struct Coluna {
    TipoCodigo tipo;
    QString local;
  };
  std::vector<Coluna> colunas;
  QStringList seleccao;
  for (const ColunaCodigo& c : t->colunas) {
    const QString campo = QString::fromLatin1(c.campo);
    if (!v.TemColuna(tabela, campo)) continue;
    // A column is read only when what it is looked up against exists: process codes need
    // processos.codprocesso, notes need both code columns and the table's own "tabela", paths need
    // nothing, and client and account codes need clientes.codcliente.
    const bool pode = c.tipo == TipoCodigo::Processo ? processos
                      : c.tipo == TipoCodigo::Nota   ? clientes && processos && v.TemColuna(tabela, QStringLiteral("tabela"))
                      : c.tipo == TipoCodigo::Caminho ? true
                                                      : clientes;
    if (!pode) continue;
    colunas.push_back({c.tipo, tabela + QLatin1Char('.') + campo});
    // The select list follows colunas, with one extra column after each note key, so the row index
    // k below moves two places for a note.
    seleccao << Q(campo);
    // The notes' owner table comes right after the key.
    if (c.tipo == TipoCodigo::Nota) seleccao << QStringLiteral("tabela");
  }
  if (colunas.empty()) return;

  // One plain pass over the table, streamed: a code is looked up by its bytes among the
  // codes read from clientes and processos; the few that are not found there are looked up
  // once more, all at once, as the database compares text (VerificarCandidatos).
  const QByteArray pendentes = QByteArrayLiteral("pendentes\\");
  auto texto = [](const char* dados, unsigned long n) { return QString::fromUtf8(dados, qsizetype(n)); };
  qint64 linha = 0;
  LerEmFluxo(v.l, QStringLiteral("select %1 from %2").arg(seleccao.join(QStringLiteral(", ")), Q(tabela)),
             [&](char** valores, unsigned long* tamanhos) {
               // Cancellation is checked once every 262144 rows, not on each row; returning false
               // ends the stream.
               if (++linha % 262144 == 0 && v.i.Cancelado()) return false;
               int k = 0;
               for (const Coluna& c : colunas) {
                 const int i = k++;
                 const int dono = c.tipo == TipoCodigo::Nota ? k++ : -1;
                 // NULL and empty values are not codes and are skipped.
                 if (valores[i] == nullptr || tamanhos[i] == 0) continue;
                 const char* codigo = valores[i];
                 const qsizetype n = qsizetype(tamanhos[i]);
                 switch (c.tipo) {
                   case TipoCodigo::Cliente:
                     if (!v.codigosClientes.contains(codigo, n))
                       v.JuntarCandidato(Classe::Cliente, TipoAchado::LinhaSemCliente, c.local,
                                         texto(valores[i], tamanhos[i]), 1);
                     break;
                   case TipoCodigo::Processo:
                     if (!v.codigosProcessos.contains(codigo, n))
                       v.JuntarCandidato(Classe::Processo, TipoAchado::LinhaSemProcesso, c.local,
                                         texto(valores[i], tamanhos[i]), 1);
                     break;
                   case TipoCodigo::Conta:
                     // An account code must be "C" followed by a client code, so "C123" is looked
                     // up as "123"; the check above ensures at least one byte.
                     if (!(codigo[0] == 'C' && v.codigosClientes.contains(codigo + 1, n - 1)))
                       v.JuntarCandidato(Classe::Conta, TipoAchado::ContaSemCliente, c.local,
                                         texto(valores[i], tamanhos[i]), 1);
                     break;
                   case TipoCodigo::Nota: {
                     // Only the notes of clients and processes are the console's.
                     const QString tabelaDona =
                         valores[dono] ? texto(valores[dono], tamanhos[dono]).toLower() : QString();
                     // The owner table name is compared in lower case; notes of any other table
                     // are left alone.
                     if (tabelaDona == kClientes && !v.codigosClientes.contains(codigo, n))
                       v.JuntarCandidato(Classe::Cliente, TipoAchado::NotaSemRegisto,
                                         c.local + QStringLiteral(" (clientes)"), texto(valores[i], tamanhos[i]), 1);
                     if (tabelaDona == kProcessos && !v.codigosProcessos.contains(codigo, n))
                       v.JuntarCandidato(Classe::Processo, TipoAchado::NotaSemRegisto,
                                         c.local + QStringLiteral(" (processos)"), texto(valores[i], tamanhos[i]), 1);
                     break;
                   }
                   case TipoCodigo::Caminho:
                     // Paths under "pendentes\" (case ignored) keep only what follows:
                     // "Pendentes\123\a.pdf" gives "123\a.pdf".
                     if (n >= pendentes.size() && qstrnicmp(codigo, pendentes.constData(), size_t(pendentes.size())) == 0)
                       v.caminhos << QByteArray(valores[i] + pendentes.size(),
                                                qsizetype(tamanhos[i]) - pendentes.size());
                     break;
                 }
               }
               return true;
             });
}

void VerificarCandidatos(Verificacao& v) {
  if (v.candidatos.isEmpty()) return;
  // Each distinct (class, code) once.
  QHash<QPair<int, QString>, qint64> indice;
  // Each distinct (class, code) gets one row numbered n; candidates with the same class and code
  // but another place share that row and its answer.
  std::vector<QVariantList> linhas;
  for (auto it = v.candidatos.cbegin(); it != v.candidatos.cend(); ++it) {
    const QPair<int, QString> chave{int(it->classe), it->codigo};
    if (indice.contains(chave)) continue;
    indice.insert(chave, qint64(linhas.size()));
    linhas.push_back({qint64(linhas.size()), int(it->classe), it->codigo});
  }
  const Colacao cli = v.ColacaoDe(kClientes, kCodCliente), pro = v.ColacaoDe(kProcessos, kCodProcesso);
  // The temporary table uses the collation of clientes' code column when it is utf8mb4, and
  // utf8mb4_general_ci otherwise.
  const Colacao plano = cli.cs == QLatin1String("utf8mb4") ? cli
                                                           : Colacao{QStringLiteral("utf8mb4"),
                                                                     QStringLiteral("utf8mb4_general_ci")};
  const QString tabela = QStringLiteral("tmp_verificar_codigos");
  auto largar = [&] { Executar(v.l, QStringLiteral("drop temporary table if exists ") + tabela); };
  // Dropped first in case one is still left on the same connection.
  largar();
  Executar(v.l, QStringLiteral("create temporary table %1 (n int primary key, classe int not null, nome "
                               "varchar(255) character set %2 collate %3 not null)")
                    .arg(tabela, plano.cs, plano.co));
  QSet<qint64> encontrados;
  try {
    InserirLinhas(v.l, tabela, QStringLiteral("(n,classe,nome)"), linhas);
    QStringList casos;
    if (v.TemColuna(kClientes, kCodCliente)) {
      // Each class is matched only against its own table, through ComoColuna given the column's
      // collation and the table's.
      casos << QStringLiteral("(p.classe = %1 and exists(select 1 from clientes c where c.codcliente = %2))")
                   .arg(int(Classe::Cliente))
                   .arg(ComoColuna(QStringLiteral("p.nome"), cli, plano));
      // An account drops its leading "C" before the lookup, as in the byte pass.
      casos << QStringLiteral("(p.classe = %1 and left(p.nome, 1) = 'C' and exists(select 1 from clientes c where "
                              "c.codcliente = %2))")
                   .arg(int(Classe::Conta))
                   .arg(ComoColuna(QStringLiteral("substring(p.nome, 2)"), cli, plano));
    }
    if (v.TemColuna(kProcessos, kCodProcesso))
      casos << QStringLiteral("(p.classe = %1 and exists(select 1 from processos r where r.codprocesso = %2))")
                   .arg(int(Classe::Processo))
                   .arg(ComoColuna(QStringLiteral("p.nome"), pro, plano));
    // With neither code column present nothing is found, so every candidate stays a finding.
    if (!casos.isEmpty()) {
      QSqlQuery q = Executar(v.l, QStringLiteral("select p.n from %1 p where %2").arg(tabela, casos.join(QStringLiteral(" or "))));
      while (q.next()) encontrados.insert(q.value(0).toLongLong());
    }
  } catch (...) {
    try {
      largar();
    } catch (...) {
    }
    throw;
  }
  largar();
  // A candidate whose row was not matched becomes a finding with its own type, place, code and
  // line count.
  for (auto it = v.candidatos.cbegin(); it != v.candidatos.cend(); ++it)
    if (!encontrados.contains(indice.value({int(it->classe), it->codigo})))
      v.Juntar(it->tipo, it->local, it->codigo, it->linhas);
}

void VerificarLinhas(Verificacao& v) {
  // For each line table whose key and header columns exist, the lines with a non-NULL key and no
  // matching header row are counted, grouped by key.
  for (const TabelaLinhas& linhas : TabelasDeLinhas()) {
    const QString tabela = QString::fromLatin1(linhas.tabela), campo = QString::fromLatin1(linhas.campo);
    const QString cabecalho = QString::fromLatin1(linhas.cabecalho), chave = QString::fromLatin1(linhas.campoCabecalho);
    if (!v.TemColuna(tabela, campo) || !v.TemColuna(cabecalho, chave)) continue;
    QSqlQuery q = Executar(v.l, QStringLiteral("select t.%1, count(*) from %2 t left join %3 h on h.%4 = t.%1 where "
                                               "t.%1 is not null and h.%4 is null group by t.%1")
                                    .arg(Q(campo), Q(tabela), Q(cabecalho), Q(chave)));
    while (q.next())
      v.Juntar(TipoAchado::LinhaSemCabecalho, tabela + QLatin1Char('.') + campo, q.value(0).toString(),
               q.value(1).toLongLong(), QStringLiteral("sem a linha de %1 com %2 = %3").arg(cabecalho, chave, q.value(0).toString()));
  }
}

void VerificarCodigos(Verificacao& v) {
  // Codes that a folder cannot be named after, and codes that a rename could not write into
  // every column that stores them.
  auto verificar = [&v](const QString& local, const QString& codigo, int maximo) {
    try {
      SistemaFicheiros::VerificarSegmento(codigo);
    } catch (const ErroTabrivo&) {
      v.Juntar(TipoAchado::CodigoSemPasta, local, codigo, 1,
               QStringLiteral("as ferramentas mudam o código na base de dados mas não a pasta"));
    }
    // Length counts Unicode characters, so a character outside the basic plane counts once; a
    // limit of 0 or less is not checked.
    const qsizetype n = codigo.toUcs4().size();
    // With a limit of 10, a 12-character code gives "12 caracteres" with a maximum of 10.
    if (maximo > 0 && n > maximo)
      v.Juntar(TipoAchado::CodigoLongo, local, codigo, 1,
               QStringLiteral("%1 caracteres; as colunas de códigos levam no máximo %2").arg(n).arg(maximo));
  };
  const int maxCliente = ComprimentoMaximoCodigo(v.l, TipoCodigo::Cliente);
  const int maxProcesso = ComprimentoMaximoCodigo(v.l, TipoCodigo::Processo);
  for (const QString& c : v.clientes) verificar(QStringLiteral("clientes.codcliente"), c, maxCliente);
  for (const auto& [codigo, cliente] : v.processos) verificar(QStringLiteral("processos.codprocesso"), codigo, maxProcesso);
}

}  // namespace verificar

// The number of findings that are problems, not the sum of their quantities.
qint64 ResultadoVerificar::Problemas() const {
  qint64 n = 0;
  for (const Achado& a : achados)
    if (!TipoInformativo(a.tipo)) ++n;
  return n;
}

ResultadoVerificar VerificarInstalacao(Ligacao& ligacao, Interacao& interacao, const ParametrosVerificar& p) {
  using namespace verificar;
  ResultadoVerificar r;
  // The document folder must exist before anything is read from the database.
  if (!QFileInfo(p.raizDocumentos).isDir())
    throw ErroTabrivo(QStringLiteral("A pasta de documentos \"%1\" não existe.").arg(p.raizDocumentos));
  Verificacao v(ligacao, interacao, p);

  // clientes and processos first: the other passes read what they found.
  std::vector<QString> tabelas;
  // clientes and processos are read by VerificarClientesProcessos, so the per-table pass leaves
  // them out.
  for (const TabelaCodigos& t : CatalogoCodigos())
    if (t.Nome() != QLatin1String("clientes") && t.Nome() != QLatin1String("processos")) tabelas.push_back(t.Nome());
  // Progress counts one step per table plus the fixed passes, and ends with total of total.
  const qint64 total = qint64(tabelas.size()) + 6;
  qint64 feito = 0;
  // Checks for a cancel, then reports the step and moves the count on.
  auto passo = [&](const QString& linha) {
    if (interacao.Cancelado()) return false;
    interacao.Progresso(linha, feito++, total);
    return true;
  };
  // Copies the findings gathered in v into r, which may already hold what VerificarPastas put
  // there.
  auto terminar = [&] {
    for (const Achado& a : v.achados) r.achados.push_back(a);
    return r;
  };
  // A cancel keeps the findings gathered so far.
  auto cancelar = [&] {
    r.cancelado = true;
    return terminar();
  };

  if (!passo(QStringLiteral("A ler o esquema da base de dados"))) return cancelar();
  LerEsquema(v);
  // The work tables are checked within the schema's step, with no cancel check between the two.
  VerificarTrabalhos(v);
  if (!passo(QStringLiteral("A verificar clientes e processos"))) return cancelar();
  VerificarClientesProcessos(v);
  for (const QString& t : tabelas) {
    if (!passo(QStringLiteral("A verificar a tabela %1").arg(t))) return cancelar();
    VerificarTabela(v, t);
  }
  // The candidate lookup has a cancel check but no progress step of its own.
  if (interacao.Cancelado()) return cancelar();
  VerificarCandidatos(v);
  if (!passo(QStringLiteral("A verificar as linhas e os seus cabeçalhos"))) return cancelar();
  VerificarLinhas(v);
  if (!passo(QStringLiteral("A verificar os códigos e a numeração"))) return cancelar();
  VerificarCodigos(v);
  VerificarNumeracao(v);
  if (!passo(QStringLiteral("A percorrer a pasta de documentos"))) return cancelar();
  // A false return from VerificarPastas ends the check as cancelled.
  if (!VerificarPastas(v, r)) return cancelar();
  interacao.Progresso(QStringLiteral("Verificação terminada"), total, total);
  return terminar();
}

}  // namespace tabrivo
