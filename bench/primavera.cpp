// The PRIMAVERA import at scale, from a PRIMAVERA-shaped source (20,000 clients, 200,000
// sales documents with 1,000,000 lines, 50,000 receipts) reached through ODBC with the
// MariaDB driver, into an empty product database:
//   (a) the row-by-row import (existence count, insert or update, delete and re-insert of
//       the lines, per document) on a sample of documents, extrapolated to every document;
//   (b) tabrivoctl importar-primavera of everything, twice (the second run must leave the
//       same rows);
//   (c) the pending amounts recomputed one receipt line at a time (sample, extrapolated)
//       against the set-based recompute.
// Builds its own source and product databases (kept between runs: --recriar rebuilds).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include "apoio.h"
#include "foundation/modADO.h"
#include "foundation/modIni.h"
#include "imports/ImportacaoPrimavera.h"
#include "imports/LigacaoPrimavera.h"
#include "imports/clsQuery.h"

using namespace tabrivo;
using bench::Definicoes;
using bench::Tabrivoctl;

namespace {

// Each report line ends with Qt::endl, which flushes the stream, so every phase's result shows as
// soon as it is measured.
QTextStream out(stdout);

// kDocumentos × kLinhasPorDocumento gives the 1,000,000 source lines. The loops in (a) and (c)
// handle at most kAmostra rows each, and their per-row times are multiplied up to the full counts.
constexpr int kClientes = 20000, kDocumentos = 200000, kLinhasPorDocumento = 5, kRecibos = 50000;
constexpr int kAmostra = 300;

// The source database is kept between runs unless --recriar is given. The product database is
// dropped and rebuilt on every run.
const char* kFonte = "primavera_bench_fonte";
const char* kProduto = "primavera_bench_produto";

// Fills every source table with set-based inserts over MariaDB's seq_1_to_N sequence tables, so
// generating a million lines takes one statement per table, not a million round trips.
void CriarFonte(Ligacao& servidor) {
  const QString bd = QString::fromLatin1(kFonte);
  Executar(servidor, QStringLiteral("drop database if exists ") + bd);
  Executar(servidor, QStringLiteral("create database ") + bd);
  Executar(servidor, QStringLiteral("use ") + bd);
  QFile esquema(QStringLiteral(TABRIVO_RAIZ "/tests/fixtures/primavera.sql"));
  esquema.open(QIODevice::ReadOnly);
  // The fixture is split at ";\n" and only the pieces that contain CREATE are run, so the tables
  // start empty and only the inserts below fill them.
  for (const QString& s : QString::fromUtf8(esquema.readAll()).split(QStringLiteral(";\n")))
    if (s.contains(QLatin1String("CREATE"))) Executar(servidor, s);
  // Picks a document type from a number n by n % 10: 0 gives NC, 5 gives VD, and every other
  // remainder gives FA. For example, 20 gives NC, 25 gives VD and 27 gives FA, so about 80% of the
  // documents are FA. The text of n replaces both %1 markers.
  const QString tipo = QStringLiteral("case when %1 % 10 = 0 then 'NC' when %1 % 10 = 5 then 'VD' else 'FA' end");
  const QStringList sql = {
      QStringLiteral("insert into clientes select concat('C', seq), concat('Cliente d''Exemplo ', seq), "
                     "concat('Rua ', seq), 'Lisboa', '1000-001', 'LISBOA', '210000000', null, null, lpad(seq, 9, '5') "
                     "from seq_1_to_%1")
          .arg(kClientes),
      QStringLiteral("insert into documentosvenda values ('FA', 'Fatura'), ('NC', 'Nota de Crédito'), "
                     "('VD', 'Venda a Dinheiro')"),
      QStringLiteral("insert into seriesvendas values ('FA', '2024'), ('NC', '2024'), ('VD', '2024')"),
      QStringLiteral("insert into cabecdoc select concat('a', lpad(seq, 35, '0')), %1, '2024', seq, "
                     "concat('C', seq % %2 + 1), '1', 100 + seq % 50, round((100 + seq % 50) * 0.23, 2), 0, "
                     "concat('Cliente ', seq % %2 + 1), 'Rua', 'Lisboa', '1000-001', 'LISBOA', '500000000', "
                     "'2024-01-01' + interval seq % 365 day, null from seq_1_to_%3")
          .arg(tipo.arg(QStringLiteral("seq")))
          .arg(kClientes)
          .arg(kDocumentos),
      QStringLiteral("insert into linhasdoc select concat('a', lpad((seq - 1) div %1 + 1, 35, '0')), "
                     "concat('Linha ', seq), 23, 20 + seq % 7 + 0.125, 1 from seq_1_to_%2")
          .arg(kLinhasPorDocumento)
          .arg(kDocumentos * kLinhasPorDocumento),
      QStringLiteral("insert into documentoscct values ('RE', 'Recibo')"),
      QStringLiteral("insert into seriescct values ('RE', '2024')"),
      QStringLiteral("insert into cabliq select concat('b', lpad(seq, 35, '0')), 'RE', '2024', seq, "
                     "concat('C', (seq * 4) % %1 + 1), 50, '2024-06-01' from seq_1_to_%2")
          .arg(kClientes)
          .arg(kRecibos),
      QStringLiteral("insert into linhasliq select concat('b', lpad(seq, 35, '0')), %1, '2024', seq * 4, 50 "
                     "from seq_1_to_%2")
          .arg(tipo.arg(QStringLiteral("(seq * 4)")))
          .arg(kRecibos),
  };
  // The statements run in list order, so each lookup table is filled before the rows that refer to
  // it.
  for (const QString& s : sql) Executar(servidor, s);
}

// Unlike the source, the product database is rebuilt on every call. This gives the first run of
// (b) empty tables.
void CriarProduto(Ligacao& servidor) {
  const QString bd = QString::fromLatin1(kProduto);
  Executar(servidor, QStringLiteral("drop database if exists ") + bd);
  Executar(servidor, QStringLiteral("create database ") + bd);
  Executar(servidor, QStringLiteral("use ") + bd);
  QFile esquema(QStringLiteral(TABRIVO_RAIZ "/tests/fixtures/schema.sql"));
  esquema.open(QIODevice::ReadOnly);
  // Splits the schema at ";" followed by optional whitespace and a newline. It then drops every
  // line that starts with "--" after trimming, and skips pieces that end up empty, so chunks made
  // only of comments are never sent to the server.
  for (QString s : QString::fromUtf8(esquema.readAll()).split(QRegularExpression(QStringLiteral(";\\s*\\n")))) {
    QStringList linhas;
    for (const QString& l : s.split(QLatin1Char('\n')))
      if (!l.trimmed().startsWith(QLatin1String("--"))) linhas << l;
    s = linhas.join(QLatin1Char('\n')).trimmed();
    if (!s.isEmpty()) Executar(servidor, s);
  }
}

// Returns the first column of the first row as an integer, or -1 when the statement returns no
// row.
qint64 Contar(Ligacao& l, const QString& sql) {
  QSqlQuery q = Executar(l, sql);
  return q.next() ? q.value(0).toLongLong() : -1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  try {
    // Without --recriar, the source is built only when information_schema reports no schema with
    // that name, that is, when the count is 0.
    const bool recriar = app.arguments().contains(QStringLiteral("--recriar"));
    clsLigacaoBD servidorDef = Definicoes(QStringLiteral("mysql"), QString());
    {
      // The scope closes this server connection before the import starts.
      Ligacao servidor = AbrirLigacao(servidorDef);
      if (recriar || Contar(servidor, QStringLiteral("select count(*) from information_schema.schemata where "
                                                     "schema_name = '%1'")
                                          .arg(QString::fromLatin1(kFonte))) == 0) {
        QElapsedTimer t;
        t.start();
        CriarFonte(servidor);
        out << "source built in " << t.elapsed() / 1000.0 << " s" << Qt::endl;
      }
      CriarProduto(servidor);
    }
    // The ODBC source uses the product's server, user, password and port. Only the database name
    // (the source) and the driver differ.
    const clsLigacaoBD produtoDef = Definicoes(QString::fromLatin1(kProduto), QString());
    const ParametrosLigacaoPrimavera origem{produtoDef.Servidor(), QString::fromLatin1(kFonte), produtoDef.Utilizador(),
                                            produtoDef.Password(), produtoDef.Porta(), QStringLiteral("MariaDB Unicode")};

    // The ini and password files live in this temporary folder, which is deleted when pasta goes
    // out of scope at the end of the try block.
    QTemporaryDir pasta;
    const QString ini = pasta.filePath(QStringLiteral("tabrivo.ini"));
    // tabrivoctl reads the product connection from this ini. The PRIMAVERA driver and port are
    // written there too, because the arguments below do not carry them.
    produtoDef.WriteToINI(ini);
    EscreverIni(ini, QStringLiteral("PRIMAVERA"), QStringLiteral("Driver"), origem.driver);
    EscreverIni(ini, QStringLiteral("PRIMAVERA"), QStringLiteral("Porta"), origem.porta);
    // The source password reaches tabrivoctl through a file named by
    // --password-primavera-ficheiro: one line ending in a newline.
    QFile fp(pasta.filePath(QStringLiteral("pri.txt")));
    fp.open(QIODevice::WriteOnly);
    fp.write(origem.password.toUtf8() + "\n");
    fp.close();
    // Selects clients (mapped to campo1), all documents, all settlements and the pending
    // recompute. --sim answers the confirmation prompt.
    const QStringList argumentos = {"importar-primavera", "--servidor", origem.servidor, "--bd", origem.basedados,
                                    "--utilizador-primavera", origem.utilizador, "--password-primavera-ficheiro",
                                    fp.fileName(), "--clientes", "--campo-clientes", "campo1", "--todos-documentos",
                                    "--todas-liquidacoes", "--pendentes", "--sim"};

    // (b) everything, then again.
    QElapsedTimer t;
    // (b) runs first because it fills the product tables that the row-by-row sample in (a) checks
    // against.
    t.start();
    Tabrivoctl(pasta.path(), argumentos);
    const double b = t.elapsed() / 1000.0;
    Ligacao produto = AbrirLigacao(produtoDef);
    const QString contagens = QStringLiteral(
        "select (select count(*) from clientes), (select count(*) from documentos), "
        "(select count(*) from documentoslinhas), (select sum(pendente) from documentos)");
    // Returns the three row counts and the pending total as one string. Comparing the strings from
    // the two runs checks both the rows and the amounts.
    auto Estado = [&] {
      QSqlQuery q = Executar(produto, contagens);
      q.next();
      return QStringLiteral("%1 clients, %2 documents, %3 lines, pending %4")
          .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
    };
    const QString primeiro = Estado();
    out << "(b) tabrivoctl importar-primavera, everything: " << b << " s (" << primeiro << ")" << Qt::endl;
    t.restart();
    Tabrivoctl(pasta.path(), argumentos);
    const double b2 = t.elapsed() / 1000.0;
    const QString segundo = Estado();
    out << "    second run of the same selection: " << b2 << " s; rows "
        << (segundo == primeiro ? "unchanged" : "CHANGED: " + segundo) << Qt::endl;

    // (a) row by row, on a sample of sales documents, against the full product tables.
    {
      // Uses two source connections, so the header result h stays open while each document's lines
      // are read on the other one.
      Ligacao cab = AbrirBaseDadosPrimavera(origem);
      Ligacao lin = AbrirBaseDadosPrimavera(origem);
      // The sample is the first kAmostra FA documents of series 2024, ordered by number.
      QSqlQuery h = Executar(cab, QStringLiteral("select * from cabecdoc where tipodoc='FA' and serie='2024' order by numdoc"));
      t.restart();
      int n = 0;
      while (n < kAmostra && h.next()) {
        const QString numero = h.value(QStringLiteral("NumDoc")).toString();
        const QString id = h.value(QStringLiteral("Id")).toString();
        // This per-document count is the existence check. The query text is built by concatenating
        // the number. Since (b) has already imported these documents, the count is normally above
        // 0 and the update branch is taken.
        const bool existe = ObterTotal(produto, QStringLiteral("count(*)"), QStringLiteral("documentos"),
                                       QStringLiteral("Numero=") + numero +
                                           QStringLiteral(" and tipodoc='F' and serie='2024'"))
                                .toLongLong() > 0;
        clsQuery c;
        c.tabela(QStringLiteral("documentos"));
        c.AddChave(QStringLiteral("Numero"), numero, 1);
        c.AddChave(QStringLiteral("TipoDoc"), QStringLiteral("F"), 3);
        c.AddChave(QStringLiteral("Serie"), QStringLiteral("2024"), 3);
        // The outer loop over column names fixes the order in which the key columns are also added
        // as fields, whatever order Chaves() returns them in.
        for (const char* col : {"Numero", "TipoDoc", "Serie"}) {
          for (const clsCampo& k : c.Chaves())
            if (k.campo == QLatin1String(col)) c.Add(k.campo, k.valor, k.tipo);
        }
        c.Add(QStringLiteral("NomeCliente"), h.value(QStringLiteral("Nome")), 3);
        c.Add(QStringLiteral("ValorLiquido"), h.value(QStringLiteral("TotalMerc")), 2);
        c.Add(QStringLiteral("Data"), h.value(QStringLiteral("Data")), 5);
        c.Add(QStringLiteral("Pago"), false, 7);
        // Sends an UPDATE when the document exists and an INSERT otherwise, one statement per
        // document.
        Executar(produto, existe ? c.update_sql() : c.insert_sql());
        QSqlQuery l = Executar(lin, QStringLiteral("select * from linhasdoc where idcabecdoc='") + id + QLatin1Char('\''));
        // The document's lines are deleted and then re-inserted one INSERT at a time, which means
        // five inserts per document in this source.
        Executar(produto, QStringLiteral("delete from documentoslinhas where tipodoc='F' and serie='2024' and numero=") +
                              numero);
        while (l.next()) {
          clsQuery x;
          x.tabela(QStringLiteral("documentoslinhas"));
          x.Add(QStringLiteral("Numero"), numero, 1);
          x.Add(QStringLiteral("TipoDoc"), QStringLiteral("F"), 3);
          x.Add(QStringLiteral("Serie"), QStringLiteral("2024"), 3);
          x.Add(QStringLiteral("Descricao"), l.value(QStringLiteral("Descricao")), 3);
          x.Add(QStringLiteral("ValorLiquido"), l.value(QStringLiteral("PrecoLiquido")), 2);
          x.Add(QStringLiteral("Quant"), l.value(QStringLiteral("Quantidade")), 2);
          Executar(produto, x.insert_sql());
        }
        ++n;
      }
      // Average seconds per sampled document. The extrapolation multiplies it by documents plus
      // receipts (250,000). For example, 4 ms per document gives 1,000 s.
      const double porDocumento = t.elapsed() / 1000.0 / n;
      const double a = porDocumento * (kDocumentos + kRecibos);
      out << "(a) row by row: " << porDocumento * 1000 << " ms per document over " << n << " documents; "
          << (kDocumentos + kRecibos) << " documents: " << a << " s (extrapolated)" << Qt::endl;
      // a / b is the speedup of the full import over the extrapolated row-by-row import.
      out << "    (b) is " << a / b << " times faster (goal: 20)" << Qt::endl;
    }

    // (c) pending amounts.
    {
      t.restart();
      // The set-based recompute is timed first. The line-by-line steps below then overwrite its
      // results.
      primavera::ActualizacaoPendentes(produto);
      const double nosso = t.elapsed() / 1000.0;
      t.restart();
      // Steps 1 and 2 reset the pending amounts: zero for every non-F document, and the full
      // valortotal for F documents. They are timed in full and are not extrapolated.
      Executar(produto, QStringLiteral("update documentos set pendente = 0 where tipodoc <> 'F'"));
      Executar(produto, QStringLiteral("update documentos set pendente = valortotal where tipodoc = 'F'"));
      const double passos12 = t.elapsed() / 1000.0;
      // Each receipt line (tipodoc 'R') names the document it pays through tipodocp, numerop and
      // seriep. Its valortotal is subtracted from that document's pending amount. A decimal comma
      // is turned into a point so the value reads as a number in SQL.
      QSqlQuery r = Executar(produto, QStringLiteral("select * from documentoslinhas where tipodoc = 'R'"));
      t.restart();
      int n = 0;
      while (n < kAmostra && r.next()) {
        Executar(produto, QStringLiteral("update documentos set pendente= pendente - ") +
                              r.value(QStringLiteral("valortotal")).toString().replace(QLatin1Char(','), QLatin1Char('.')) +
                              QStringLiteral(" where tipodoc = '") + r.value(QStringLiteral("tipodocp")).toString() +
                              QStringLiteral("' and numero=") + r.value(QStringLiteral("numerop")).toString() +
                              QStringLiteral(" and serie='") + r.value(QStringLiteral("seriep")).toString() +
                              QLatin1Char('\''));
        ++n;
      }
      // deles is passos12 plus the per-line time × 50,000. For example, 0.5 s + 2 ms × 50,000 =
      // 100.5 s.
      const double porLinha = t.elapsed() / 1000.0 / n;
      const double deles = passos12 + porLinha * kRecibos;
      out << "(c) pending, line by line: " << porLinha * 1000 << " ms per receipt line over " << n << " lines; "
          << kRecibos << " lines: " << deles << " s (extrapolated); set-based: " << nosso << " s; "
          << deles / nosso << " times faster (goal: 100)" << Qt::endl;
      // The sample subtracted only part of the receipts, so the set-based recompute runs again and
      // leaves the product with complete pending amounts.
      primavera::ActualizacaoPendentes(produto);
    }
  } catch (const ErroTabrivo& e) {
    // Only ErroTabrivo is caught here. It prints the description and exits with 1.
    out << "bench failed: " << e.Descricao() << Qt::endl;
    return 1;
  }
  return 0;
}
