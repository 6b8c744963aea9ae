// Client compaction at scale, on the benchmark installation in the new numbering with
// every third client gone (with its processes, rows and folders):
//   (a) the statement-by-statement algorithm (each client's eight table updates, then each
//       of its processes' eleven) on a sample of the plan, extrapolated to the whole plan;
//   (c) tabrivoctl compactar --mover-pastas on the whole installation;
//   (d) the same folders moved back by renames from this one process, the yardstick of the
//       folder part of (c).
// Builds its own installation (it changes it).
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <vector>

#include "apoio.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/Interacao.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "maintenance/CatalogoCodigos.h"
#include "maintenance/CompactarClientes.h"

using namespace tabrivo;
using bench::Definicoes;
using bench::Tabrivoctl;

namespace {

// Each report line ends with Qt::endl, which flushes the stream, so the build and move steps show
// up while the later, long steps are still running.
QTextStream out(stdout);

// The lists the statement-by-statement compaction worked with.
const std::vector<const TabelaCodigos*> kTabelasCliente = TabelasDaLista(kListaCompactarCliente);
// In (a), the client loop sets codcliente in every table of the first list. The process loop sets
// codprocesso in every table of this list, and also codcliente where the table has a client code.
const std::vector<const TabelaCodigos*> kTabelasProcesso = TabelasDaLista(kListaJuntarProcessos);

// The folders directly under each client folder: "client/folder".
QSet<QString> Pastas(const QString& raiz) {
  // Only two levels are collected, because the moves parsed in (d) rename folders at that depth: a
  // client's GERAL folder and its process folders. The set is compared as a whole before and after
  // (d), so listing order does not matter.
  QSet<QString> r;
  for (const QString& c : QDir(raiz).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    for (const QString& p : QDir(raiz + QLatin1Char('/') + c).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      r.insert(c + QLatin1Char('/') + p);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // An ErroTabrivo from any step prints its text and returns 1. The drop of the database and
  // documents at the end is reached only when every step succeeds.
  try {
    const QString repo = QStringLiteral(TABRIVO_RAIZ);
    const QString bd = QStringLiteral("tabrivo_bench_comp");
    const QString central = repo + QStringLiteral("/.sandbox/bench-comp-docs");
    const int amostra = qEnvironmentVariableIsSet("TABRIVO_BENCH_AMOSTRA")
                            ? qEnvironmentVariableIntValue("TABRIVO_BENCH_AMOSTRA")
                            : 3;
    QElapsedTimer t;

    out << "building the installation " << bd << " ..." << Qt::endl;
    t.start();
    // The benchmark profile builds the installation from scratch under central; a non-zero exit
    // stops the run.
    if (QProcess::execute(repo + QStringLiteral("/tests/fixtures/gerar-instalacao"),
                          {QStringLiteral("--bd"), bd, QStringLiteral("--documentos"), central,
                           QStringLiteral("--perfil"), QStringLiteral("bench")}) != 0)
      throw ErroTabrivo(QStringLiteral("gerar-instalacao failed"));
    const clsLigacaoBD def = Definicoes(bd, central);
    QTemporaryDir pastaApp;
    // Tabrivoctl passes this temporary folder as TABRIVO_PASTA, so every tabrivoctl call reads
    // these connection settings. The folder and its progress log go away when pastaApp is
    // destroyed at the end of main.
    def.WriteToINI(pastaApp.filePath(QStringLiteral("tabrivo.ini")));
    // After this, client codes have five digits and process codes four. The process codes built in
    // (a) are padded to four digits to match.
    Tabrivoctl(pastaApp.path(),
               {QStringLiteral("mudar-numeracao"), QStringLiteral("--digitos-cliente"), QStringLiteral("5"),
                QStringLiteral("--digitos-processo"), QStringLiteral("4")});
    out << "  built and renumbered in " << t.elapsed() / 1000.0 << " s" << Qt::endl;

    // Every third client goes, with its processes, its rows and its folders.
    const QString raiz = SistemaFicheiros::RaizDocumentos(central);
    {
      t.start();
      // Each block opens its own connection and closes it when the block ends.
      Ligacao l = AbrirLigacao(def);
      // Keeps clients whose numeric code divides by 3, e.g. 00003 and 00006. The primary keys
      // index the joins in the next statement and in ApagarClientes.
      Executar(l, QStringLiteral("create table bench_fora (primary key (codcliente)) select codcliente from "
                                 "clientes where cast(codcliente as unsigned) % 3 = 0"));
      Executar(l,
               QStringLiteral("create table bench_fora_pro (primary key (codprocesso)) select p.codprocesso "
                              "from processos p join bench_fora f on f.codcliente = p.codcliente"));
      // The key table of removed clients is still needed after the rows go: its codes name the
      // folders to delete, so it is dropped only afterwards.
      ApagarClientes(l, QStringLiteral("bench_fora"), QStringLiteral("bench_fora_pro"));
      QSqlQuery q = Executar(l, QStringLiteral("select codcliente from bench_fora"));
      while (q.next()) QDir(raiz + QLatin1Char('/') + q.value(0).toString()).removeRecursively();
      Executar(l, QStringLiteral("drop table bench_fora"));
      Executar(l, QStringLiteral("drop table bench_fora_pro"));
      out << "  every third client removed in " << t.elapsed() / 1000.0
          << " s: " << ObterTotal(l, QStringLiteral("count(*)"), QStringLiteral("clientes")).toLongLong()
          << " clients, "
          << ObterTotal(l, QStringLiteral("count(*)"), QStringLiteral("processos")).toLongLong()
          << " processes" << Qt::endl;
    }

    // The plan, from a simulation.
    std::vector<compactar::LinhaPlano> plano;
    {
      Ligacao l = AbrirLigacao(def);
      // A simulation run (simular set) with a silent interaction is used only for its plan.
      // Entries whose old and new codes are equal are dropped, so plano holds only clients that
      // get a new code.
      SistemaFicheiros fs;
      InteracaoSilenciosa i;
      compactar::ParametrosCompactar p;
      p.simular = true;
      p.raizDocumentos = raiz;
      for (const compactar::LinhaPlano& linha : compactar::CompactarClientes(l, fs, i, p).plano)
        if (linha.antigo != linha.novo) plano.push_back(linha);
    }
    qint64 processosQueMudam = 0;
    {
      Ligacao l = AbrirLigacao(def);
      // Counts processes whose client code is at or above the first changing entry's old code.
      // Codes compare as strings; after the renumbering they all have five digits, so this follows
      // numeric order.
      processosQueMudam = ObterTotal(l, QStringLiteral("count(*)"), QStringLiteral("processos"),
                                     QStringLiteral("codcliente >= ?"), {plano.front().antigo})
                              .toLongLong();
    }
    out << "plan: " << plano.size() << " clients change code, with " << processosQueMudam << " processes"
        << Qt::endl;

    // (a) statement by statement, on a sample, inside a transaction that is rolled back.
    // The new codes get a "#" so that they meet no code still held.
    double porCliente = 0, porProcesso = 0;
    {
      Ligacao l = AbrirLigacao(def);
      // Everything in (a) runs inside this transaction and is rolled back at the end, so (c) finds
      // the installation unchanged.
      Executar(l, QStringLiteral("start transaction"));
      QElapsedTimer tc, tp;
      qint64 msCliente = 0, msProcesso = 0, nProcessos = 0;
      // For example, a sample of 3 with a plan of 1000 gives 3, a plan of 2 gives 2, and a sample
      // of 0 gives 1.
      const int n = std::max(1, std::min<int>(amostra, static_cast<int>(plano.size())));
      for (int k = 0; k < n; ++k) {
        // Spreads the sample over the plan: with 1000 entries and n = 3, indexes 0, 333 and 666.
        const compactar::LinhaPlano& c = plano[static_cast<size_t>(k) * plano.size() / n];
        const QString c2 = c.novo + QLatin1Char('#');
        tc.start();
        for (const TabelaCodigos* tabela : kTabelasCliente)
          Executar(l,
                   QStringLiteral("update %1 set codcliente=? where codcliente=?")
                       .arg(tabela->Nome()),
                   {c2, c.antigo});
        // Ordered by old code, so the new sequence numbers follow the old order: the first process
        // becomes .0001.
        QStringList processos;
        QSqlQuery q = Executar(
            l, QStringLiteral("select codprocesso from processos where codcliente = ? order by codprocesso"),
            {c.antigo});
        while (q.next()) processos << q.value(0).toString();
        Executar(l, QStringLiteral("select max(CodProcesso) from processos where CodCliente=?"), {c2});
        Executar(l, QStringLiteral("update clientes set codcliente=? where codcliente=?"), {c2, c.antigo});
        // Only the client statements count here; the process updates have their own timer and
        // total.
        msCliente += tc.elapsed();
        int seq = 1;
        for (const QString& p : processos) {
          // For example, new code 00002 gives 00002#.0001, 00002#.0002 and so on.
          const QString novo =
              c2 + QStringLiteral(".") + QString::number(seq++).rightJustified(4, QLatin1Char('0'));
          tp.start();
          for (const TabelaCodigos* tabela : kTabelasProcesso) {
            const QString nome = tabela->Nome();
            // Tables that also carry a client code get it in the same statement, so a process row
            // and its client stay in step.
            if (tabela->Tem(TipoCodigo::Cliente))
              Executar(
                  l, QStringLiteral("update %1 set codprocesso=?,codcliente=? where codprocesso=?").arg(nome),
                  {novo, c2, p});
            else
              Executar(l, QStringLiteral("update %1 set codprocesso=? where codprocesso=?").arg(nome),
                       {novo, p});
          }
          msProcesso += tp.elapsed();
          ++nProcessos;
        }
      }
      Executar(l, QStringLiteral("rollback"));
      // Milliseconds to seconds per sampled client, e.g. 300 ms over 3 clients gives 0.1 s.
      porCliente = msCliente / 1000.0 / n;
      // If the sampled clients had no processes, the process time is 0 rather than a division by
      // zero.
      porProcesso = nProcessos > 0 ? msProcesso / 1000.0 / static_cast<double>(nProcessos) : 0;
    }
    // Extrapolation, e.g. 0.1 s × 1000 clients + 0.02 s × 5000 processes = 200 s.
    const double a =
        porCliente * static_cast<double>(plano.size()) + porProcesso * static_cast<double>(processosQueMudam);
    out << "(a) statement by statement: " << porCliente << " s per client, " << porProcesso
        << " s per process; whole plan extrapolated: " << a << " s (" << a / 3600.0
        << " h), folders not counted" << Qt::endl;

    // (c) the real run, through the command line.
    const QSet<QString> pastasAntes = Pastas(raiz);
    // tabrivoctl writes this log, and (d) reads its move lines to know which folders went where.
    const QString progresso = pastaApp.filePath(QStringLiteral("progresso.log"));
    // A value of -1 means the marker line has not been seen yet. Each value is set only at the
    // first matching line.
    double inicioBd = -1, inicioPastas = -1, fimPastas = -1, fim = 0;
    t.start();
    Tabrivoctl(pastaApp.path(),
               {QStringLiteral("compactar"), QStringLiteral("--mover-pastas"),
                QStringLiteral("--ficheiro-progresso"), progresso},
               [&](const QString& linha, double s) {
                 // Each phase starts at the first stderr line with its text, in seconds since
                 // tabrivoctl started.
                 if (inicioBd < 0 && linha.startsWith(QLatin1String("A converter a tabela"))) inicioBd = s;
                 if (inicioPastas < 0 && linha.startsWith(QLatin1String("Tabelas convertidas"))) inicioPastas = s;
                 if (fimPastas < 0 && linha.startsWith(QLatin1String("Clientes compactados"))) fimPastas = s;
               });
    fim = t.elapsed() / 1000.0;
    // The folder pass: from the line that ends the database pass (after its commit) to the
    // line that ends the clients' count; then the plan's tables are dropped and the process
    // ends.
    if (inicioPastas < 0 || fimPastas < inicioPastas) throw ErroTabrivo(QStringLiteral("folder pass not seen"));
    const double pastasC = fimPastas - inicioPastas;
    // For example, markers at 12, 40 and 55 s with an end at 57 s report 12 s backup and planning,
    // 28 s database, 15 s folders and 2 s end.
    out << "(c) tabrivoctl compactar --mover-pastas: " << fim << " s in all; backup and planning " << inicioBd
        << " s, database pass " << inicioPastas - inicioBd << " s, folder pass with its progress lines "
        << pastasC << " s, plan dropped and process ended " << fim - fimPastas << " s" << Qt::endl;

    // (d) the same folders moved back, last first, one rename each from this process.
    std::vector<std::pair<QByteArray, QByteArray>> movimentos;  // new place, old place
    {
      QFile f(progresso);
      if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw ErroTabrivo(QStringLiteral("no progress file"));
      // Client lines capture the old and new client codes. Process lines capture the old and new
      // process folder names.
      static const QRegularExpression cliente(QStringLiteral("]: Mover cliente (.*) para (.*)$"));
      static const QRegularExpression processo(QStringLiteral("]: Mover Processo (.*) --> (.*)$"));
      // These hold the latest client line's codes. A process line is placed under the client line
      // that comes before it in the log.
      QString c1, c2;
      // Records a rename from the new place back to the old one, but only if the old path was in
      // the tree before (c). Paths are encoded to bytes for std::rename.
      auto mover = [&](const QString& de, const QString& para) {
        if (pastasAntes.contains(para))
          movimentos.emplace_back(QFile::encodeName(raiz + QLatin1Char('/') + de),
                                  QFile::encodeName(raiz + QLatin1Char('/') + para));
      };
      while (!f.atEnd()) {
        // Drops the line's newline so the $ anchor ends the captures at the name.
        const QString linha = QString::fromUtf8(f.readLine()).chopped(1);
        if (const auto m = cliente.match(linha); m.hasMatch()) {
          c1 = m.captured(1);
          c2 = m.captured(2);
          mover(c2 + QStringLiteral("/GERAL"), c1 + QStringLiteral("/GERAL"));
        } else if (const auto m2 = processo.match(linha); m2.hasMatch()) {
          // The process folder goes from new client/new process back to old client/old process.
          mover(c2 + QLatin1Char('/') + m2.captured(2), c1 + QLatin1Char('/') + m2.captured(1));
        }
      }
    }
    t.start();
    // Undoing in reverse order frees each place before the move that needs it. If (c) moved X to Y
    // and then Z to X, Z goes back first, and then X is free for Y.
    for (auto it = movimentos.crbegin(); it != movimentos.crend(); ++it)
      if (std::rename(it->first.constData(), it->second.constData()) != 0)
        throw ErroTabrivo(QStringLiteral("rename failed: ") + QFile::decodeName(it->first));
    // Nanoseconds, because many small renames can take well under a millisecond in all.
    const double d = t.nsecsElapsed() / 1e9;
    // Equal sets mean every two-level folder is back under its old name.
    const bool repostas = Pastas(raiz) == pastasAntes;
    out << "(d) renames of the same " << movimentos.size() << " folders from one process: " << d << " s"
        << (repostas ? " (the tree is back as it was)" : " (the tree is NOT back as it was)") << Qt::endl;

    // The first ratio compares the extrapolated (a) with the whole (c) run. The second compares
    // (c)'s folder pass with the bare renames of (d).
    out << Qt::endl
        << "(a) / (c)             = " << a / fim << "   (goal >= 100)" << Qt::endl
        << "(c) folders / (d) renames = " << pastasC / d << "   (goal <= 5)" << Qt::endl;

    Ligacao l = AbrirLigacao(def, QString());
    Executar(l, QStringLiteral("drop database ") + CitarNome(bd));
    QDir(central).removeRecursively();
    return 0;
  } catch (const ErroTabrivo& e) {
    // what() gives the message as a C string for fprintf.
    std::fprintf(stderr, "bench_compactar: %s\n", e.what());
    return 1;
  }
}
