// Split by manager at scale, on the benchmark installation, the clients of one manager
// (about a fifth of them) with their data and folders:
//   (a) the original algorithm literally: full dump, create and load, the statements on the
//       new database and on the source, the client folders moved one by one;
//   (b) tabrivoctl separar on a copy of the same installation;
//   (c) one `mv` of the same folders, compared with the folder part of (b).
// Builds its own installation and a copy of it (both are changed).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <vector>

#include "apoio.h"
#include "dbadmin/ComandosCopia.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/modADO.h"

using namespace tabrivo;
using bench::Definicoes;
using bench::Tabrivoctl;

namespace {

QTextStream out(stdout);

// The manager whose clients are split off. Instrucoes substitutes it for every (L) in the
// statements.
const QString kGestor = QStringLiteral("AMS");

// The original statements; L is the manager list.
const char* const kNova[] = {
    "create table tmp_clientes_s ( codcliente varchar(50) null,  Primary Key(codcliente) )",
    "create table tmp_processos_s ( codprocesso varchar(50) null,  codcliente varchar(50) null,  Primary Key(codprocesso) )",
    "insert into tmp_clientes_s (codcliente) select codcliente from clientes where gestor in (L)",
    "insert into tmp_processos_s (codcliente,codprocesso) select codcliente,codprocesso from processos where codcliente in ( select codcliente from tmp_clientes_s )",
    "delete from contas where codcliente  not  in (select codcliente from tmp_clientes_s)",
    "delete from agenda where (codcliente is null and not (responsavel in (L))) or (codcliente is not null and codcliente not in (select codcliente from tmp_clientes_s))",
    "delete from planoslinhas where PlanoID in (select id from planos where codcliente not in (select codcliente from tmp_clientes_s))",
    "delete from planos where codcliente not in (select codcliente from tmp_clientes_s)",
    "delete from avencaslinhas where avencaid in (select avencaid from avencas where codcliente not in (select codcliente from tmp_clientes_s))",
    "delete from avencas where codcliente not in (select codcliente from tmp_clientes_s)",
    "delete from outros where codprocesso not in (select codprocesso from tmp_processos_s)",
    "delete from arqdoc where codcliente not in (select codcliente from tmp_clientes_s)",
    "delete from clientesassociados where codcliente not in (select codcliente from tmp_clientes_s)",
    "delete from configadvogados where nome not in (L)",
    "delete from contasc where codigo not in (select concat('C',codcliente) from tmp_clientes_s)",
    "delete from credoresinventario where codcredor in (select id from credores where codprocesso not in (select codprocesso from tmp_processos_s) )",
    "delete from credores where codprocesso not in (select codprocesso from tmp_processos_s)",
    "delete from processos where codprocesso not in (select codprocesso from tmp_processos_s)",
    "delete from clientes where codcliente not in (select codcliente from tmp_clientes_s)",
    "update contas,clientes set responsavel = clientes.gestor where contas.codcliente=clientes.codcliente and contas.responsavel not in (L)",
    "update agenda,clientes set responsavel = clientes.gestor where agenda.codcliente=clientes.codcliente and agenda.responsavel not in (L)",
    "update processos,clientes set responsavel = clientes.gestor where processos.codcliente=clientes.codcliente and processos.responsavel not in (L)",
    "update planos,clientes set responsavel = clientes.gestor where planos.codcliente=clientes.codcliente and planos.responsavel not in (L)",
    "update avencas,clientes set responsavel = clientes.gestor where avencas.codcliente=clientes.codcliente and avencas.responsavel not in (L)",
    "drop table tmp_clientes_s",
    "drop table tmp_processos_s",
};
// The mirror of kNova, run on the source: it deletes the manager's clients and their rows. The
// first agenda delete negates kNova's agenda condition, removing the rows the new database kept.
// The updates then hand rows the manager held over to each client's own manager.
const char* const kOrigem[] = {
    "create table tmp_clientes_s ( codcliente varchar(50) null,  Primary Key(codcliente) )",
    "create table tmp_processos_s ( codprocesso varchar(50) null,  codcliente varchar(50) null,  Primary Key(codprocesso) )",
    "insert into tmp_clientes_s (codcliente) select codcliente from clientes where gestor in (L)",
    "insert into tmp_processos_s (codcliente,codprocesso) select codcliente,codprocesso from processos where codcliente in ( select codcliente from tmp_clientes_s )",
    "delete from contas where codcliente in (select codcliente from tmp_clientes_s)",
    "delete from agenda where not ((codcliente is null and not (responsavel in (L))) or (codcliente is not null and codcliente not in (select codcliente from tmp_clientes_s)))",
    "delete from agenda where codcliente in (select codcliente from tmp_clientes_s)",
    "delete from planoslinhas where PlanoID in (select id from planos where codcliente in (select codcliente from tmp_clientes_s))",
    "delete from planos where codcliente in (select codcliente from tmp_clientes_s)",
    "delete from avencaslinhas where avencaid in (select avencaid from avencas where codcliente in (select codcliente from tmp_clientes_s))",
    "delete from avencas where codcliente in (select codcliente from tmp_clientes_s)",
    "delete from outros where codprocesso in (select codprocesso from tmp_processos_s)",
    "delete from arqdoc where codcliente in (select codcliente from tmp_clientes_s)",
    "delete from clientesassociados where codcliente in (select codcliente from tmp_clientes_s)",
    "delete from configadvogados where nome in (L)",
    "delete from contasc where codigo in (select concat('C',codcliente) from tmp_clientes_s)",
    "delete from credoresinventario where codcredor in (select id from credores where codprocesso in (select codprocesso from tmp_processos_s) )",
    "delete from credores where codprocesso in (select codprocesso from tmp_processos_s)",
    "delete from processos where codprocesso in (select codprocesso from tmp_processos_s)",
    "delete from clientes where codcliente in (select codcliente from tmp_clientes_s)",
    "update contas,clientes set responsavel = clientes.gestor  where contas.codcliente=clientes.codcliente and contas.responsavel in (L)",
    "update agenda,clientes set responsavel = clientes.gestor  where agenda.codcliente=clientes.codcliente and agenda.responsavel in (L)",
    "update processos,clientes set responsavel = clientes.gestor  where processos.codcliente=clientes.codcliente and processos.responsavel in (L)",
    "update planos,clientes set responsavel = clientes.gestor  where planos.codcliente=clientes.codcliente and planos.responsavel in (L)",
    "update avencas,clientes set responsavel = clientes.gestor where avencas.codcliente=clientes.codcliente and avencas.responsavel in (L)",
    "drop table tmp_clientes_s",
    "drop table tmp_processos_s",
};

// Runs the statements in [inicio, fim) in order. Each "(L)" becomes a one-item list, for example
// "in (L)" becomes "in ('AMS')".
void Instrucoes(Ligacao& l, const char* const* inicio, const char* const* fim) {
  for (auto s = inicio; s != fim; ++s)
    Executar(l, QString::fromUtf8(*s).replace(QStringLiteral("(L)"), QStringLiteral("('") + kGestor + "')"));
}

// Drops the database if it exists, with its name quoted by CitarNome, through a connection opened
// from d.
void Apagar(const clsLigacaoBD& d, const QString& bd) {
  Ligacao l = AbrirLigacao(d);
  Executar(l, QStringLiteral("drop database if exists ") + CitarNome(bd));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  try {
    const QString repo = QStringLiteral(TABRIVO_RAIZ);
    // Database A and its folders serve the original algorithm (a). B is a copy used by tabrivoctl
    // (b) and by mv (c), so both work on the same data.
    const QString bdA = QStringLiteral("tabrivo_bench_sep_a"), bdB = QStringLiteral("tabrivo_bench_sep_b");
    const QString centralA = repo + QStringLiteral("/.sandbox/bench-sep-a"),
                  centralB = repo + QStringLiteral("/.sandbox/bench-sep-b");
    const QString novaA = bdA + QStringLiteral("_nova"), novaB = bdB + QStringLiteral("_nova");
    QElapsedTimer t;

    out << "building the installation " << bdA << " ..." << Qt::endl;
    t.start();
    // The fixture generator builds database A and its document folders with the bench profile. A
    // non-zero exit status throws.
    if (QProcess::execute(repo + QStringLiteral("/tests/fixtures/gerar-instalacao"),
                          {QStringLiteral("--bd"), bdA, QStringLiteral("--documentos"), centralA,
                           QStringLiteral("--perfil"), QStringLiteral("bench")}) != 0)
      throw ErroTabrivo(QStringLiteral("gerar-instalacao failed"));
    const clsLigacaoBD defA = Definicoes(bdA, centralA), defB = Definicoes(bdB, centralB);
    // Drops both new databases and copy B left by a previous run. Database A has just been rebuilt
    // by the generator.
    for (const QString& bd : {novaA, novaB, bdB}) Apagar(defA, bd);
    {
      Ligacao l = AbrirLigacao(defA);
      Executar(l, QStringLiteral("create database ") + CitarNome(bdB));
      // database() is database A here, since the connection was opened from defA. Only base tables
      // are copied: create table … like copies each structure with its indexes, and insert …
      // select copies the rows.
      QSqlQuery q = Executar(l, QStringLiteral("select table_name from information_schema.tables where table_schema = "
                                               "database() and table_type = 'BASE TABLE'"));
      QStringList tabelas;
      while (q.next()) tabelas << q.value(0).toString();
      for (const QString& tb : tabelas) {
        Executar(l, QStringLiteral("create table %1.%2 like %2").arg(CitarNome(bdB), CitarNome(tb)));
        Executar(l, QStringLiteral("insert into %1.%2 select * from %2").arg(CitarNome(bdB), CitarNome(tb)));
      }
    }
    QDir(centralB).removeRecursively();
    // cp -a copies the folder tree and keeps file attributes. The old B tree is removed first, so
    // the copy is made at centralB itself and not inside an existing folder.
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), centralA, centralB}) != 0)
      throw ErroTabrivo(QStringLiteral("cp failed"));
    const QString destA = centralA + QStringLiteral("/destino"), destB = centralB + QStringLiteral("/destino"),
                  destC = centralB + QStringLiteral("/destino-mv");
    // Each destination is emptied and recreated: destA receives (a)'s folders, destB (b)'s, and
    // destC the folders moved by mv in (c).
    for (const QString& d : {destA, destB, destC}) QDir(d).removeRecursively(), QDir().mkpath(d);
    out << "  built and copied in " << t.elapsed() / 1000.0 << " s" << Qt::endl;

    // (a) the original algorithm (left out with TABRIVO_BENCH_SEM_ORIGINAL=1, to look at the
    // folder part alone).
    const bool comOriginal = qEnvironmentVariableIntValue("TABRIVO_BENCH_SEM_ORIGINAL") == 0;
    double a = 0;
    if (comOriginal) {
      QTemporaryDir pastaApp;
      t.restart();
      // The timer is not restarted between steps, so each part is the difference of two readings.
      // For example, a dump at 10 s and a load finished at 40 s means 30 s for create and load.
      const QString dump = ExportarBaseDados(defA, bdA, pastaApp.path());
      const double aDump = t.elapsed() / 1000.0;
      CriarReporBaseDados(defA, novaA, dump);
      const double aRepor = t.elapsed() / 1000.0;
      {
        Ligacao nova = AbrirLigacao(defA, novaA);
        Instrucoes(nova, std::begin(kNova), std::end(kNova));
        // Opened from defA without a database name, so the source statements run on database A.
        Ligacao origem = AbrirLigacao(defA);
        Instrucoes(origem, std::begin(kOrigem), std::end(kOrigem));
      }
      const double aInstrucoes = t.elapsed() / 1000.0;
      int pastasA = 0;
      {
        Ligacao nova = AbrirLigacao(defA, novaA);
        // Moves the folders one at a time, one for each client left in the new database. Only
        // folders that exist and are renamed into destA are counted.
        QSqlQuery q = Executar(nova, QStringLiteral("select codcliente from clientes"));
        const QString raiz = centralA + QStringLiteral("/documentos/pendentes/");
        while (q.next()) {
          const QString c = q.value(0).toString();
          if (QDir(raiz + c).exists() && QDir().rename(raiz + c, destA + QLatin1Char('/') + c)) ++pastasA;
        }
      }
      a = t.elapsed() / 1000.0;
      out << "(a) original: " << a << " s (dump " << aDump << ", create and load " << aRepor - aDump
          << ", statements " << aInstrucoes - aRepor << ", " << pastasA << " folders " << a - aInstrucoes << ")"
          << Qt::endl;
    }

    // (b) tabrivoctl separar.
    QTemporaryDir pastaAppB;
    defB.WriteToINI(pastaAppB.filePath(QStringLiteral("tabrivo.ini")));
    const QStringList separar{QStringLiteral("separar"), QStringLiteral("--sim"), QStringLiteral("--bd-nova"), novaB,
                              QStringLiteral("--pasta-destino"), destB, QStringLiteral("--gestor"), kGestor};
    // The folder part: from the line that opens it to the line that closes it.
    auto correr = [&](const QStringList& argumentos) {
      // The callback receives each output line together with its time. The folder part is the time
      // of the "Pastas movidas" line minus the time of the "A mover as pastas" line, or 0 when
      // either line is missing.
      double inicioPastas = -1, fimPastas = -1;
      Tabrivoctl(pastaAppB.path(), argumentos, [&](const QString& linha, double s) {
        if (linha.startsWith(QStringLiteral("A mover as pastas"))) inicioPastas = s;
        if (linha.startsWith(QStringLiteral("Pastas movidas"))) fimPastas = s;
      });
      return inicioPastas < 0 || fimPastas < 0 ? 0.0 : fimPastas - inicioPastas;
    };
    t.restart();
    // The first run is the full split. pastasB then collects the folder time of every turn.
    std::vector<double> pastasB{correr(separar)};
    const double b = t.elapsed() / 1000.0;
    out << "(b) tabrivoctl separar: " << b << " s (folders " << pastasB.front() << ")" << Qt::endl;

    // (c) the same folders moved on with one mv.
    auto mv = [&] {
      // "--" ends mv's options, so folder names are never read as options. The count removes "--"
      // and the destination from the arguments: 4,002 arguments means 4,000 folders.
      QStringList argumentos{QStringLiteral("--")};
      for (const QString& c : QDir(destB).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) argumentos << destB + '/' + c;
      argumentos << destC + QLatin1Char('/');
      QElapsedTimer tc;
      tc.start();
      if (QProcess::execute(QStringLiteral("mv"), argumentos) != 0) throw ErroTabrivo(QStringLiteral("mv failed"));
      const double s = tc.nsecsElapsed() / 1e9;
      return std::make_pair(s, argumentos.size() - 2);
    };
    const auto [c1, movidas] = mv();
    std::vector<double> mvs{c1};
    out << "(c) one mv of the same " << movidas << " folders: " << c1 << " s" << Qt::endl;

    // A few hundredths of a second are at the mercy of the machine's load: the folder part
    // again, in turns with mv, with the folders put back (untimed) before each turn. The
    // split repeats only its folders (--sem-informacao), for the clients of the new database.
    const int vezes = qEnvironmentVariableIsSet("TABRIVO_BENCH_VEZES") ? qEnvironmentVariableIntValue("TABRIVO_BENCH_VEZES")
                                                                        : 7;
    const QString raizB = SistemaFicheiros::RaizDocumentos(centralB);
    const QStringList soPastas{QStringLiteral("separar"), QStringLiteral("--sim"), QStringLiteral("--sem-informacao"),
                               QStringLiteral("--bd-nova"), novaB, QStringLiteral("--pasta-destino"), destB};
    // Each turn's ratio is computed in that same turn, so a busy moment affects both times
    // together. A zero mv time gives a ratio of 0.
    std::vector<double> razoes{c1 > 0 ? pastasB.front() / c1 : 0};
    for (int k = 1; k < vezes; ++k) {
      // The folders are put back untimed, from destC to the documents root of B. A rename that
      // fails stops the bench.
      for (const QString& p : QDir(destC).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!QDir().rename(destC + QLatin1Char('/') + p, raizB + QLatin1Char('/') + p))
          throw ErroTabrivo(QStringLiteral("cannot put back ") + p);
      // The turn repeats only the folder part (--sem-informacao) for the same manager.
      pastasB.push_back(correr(soPastas + QStringList{QStringLiteral("--gestor"), kGestor}));
      mvs.push_back(mv().first);
      razoes.push_back(mvs.back() > 0 ? pastasB.back() / mvs.back() : 0);
    }
    // Works on a copy, sorts it and takes index size/2, or 0 when the list is empty. With 7 turns,
    // that is index 3, the middle value.
    auto mediana = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v.empty() ? 0.0 : v[v.size() / 2];
    };
    out << "folder part over " << vezes << " turns, median (min-max): (b) " << mediana(pastasB) << " s ("
        << *std::min_element(pastasB.begin(), pastasB.end()) << "-" << *std::max_element(pastasB.begin(), pastasB.end())
        << "), (c) mv " << mediana(mvs) << " s (" << *std::min_element(mvs.begin(), mvs.end()) << "-"
        << *std::max_element(mvs.begin(), mvs.end()) << ")" << Qt::endl;

    out << Qt::endl
        << "(a) / (b)             = " << (comOriginal ? QString::number(a / b) : QStringLiteral("not run"))
        << "   (goal >= 3)" << Qt::endl
        << "(b) folders / (c) mv  = " << mediana(razoes) << "   (goal <= 1.5; median of the turns' ratios)"
        << Qt::endl;
    // The new databases and copy B are dropped. Database A and the folders stay, altered by (a).
    for (const QString& bd : {novaA, novaB, bdB}) Apagar(defA, bd);
    return 0;
  } catch (const std::exception& e) {
    out << "bench_separar: " << e.what() << Qt::endl;
    return 1;
  }
}
