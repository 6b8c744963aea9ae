// Renumbering at scale: (a) the code-by-code statements on a sample of the plan,
// extrapolated to the whole plan; (b) the bulk limit, one plain update rewriting every
// code column of the same tables once; (c) tabrivoctl mudar-numeracao on the whole
// installation, database and folders; (d) `cp -a` of the same document tree, the yardstick
// of the folder part of (c) (which renames the process folders and copies every client
// folder to its new code). Builds its own installation (it changes it).
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "apoio.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/Interacao.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "maintenance/MudarCodigo.h"
#include "maintenance/MudarNumeracao.h"

using namespace tabrivo;
using bench::Definicoes;

namespace {

QTextStream out(stdout);

// The statements of one code change exactly as a code-by-code run sends them: every
// listed table, and the path replacement over every "Pendentes" path.
void MudarLiteral(Ligacao& l, const std::vector<CampoCodigo>& lista, const QString& antigo,
                  const QString& novo, const char* dono) {
  for (const CampoCodigo& c : lista) {
    const QString t = QString::fromLatin1(c.tabela);
    if (c.tipo == TipoCodigo::Caminho)
      Executar(l,
               QStringLiteral("update ") + t +
                   QStringLiteral(" set caminho=replace(caminho,?,?) where caminho like 'Pendentes%'"),
               {antigo, novo});
    else if (c.tipo == TipoCodigo::Nota)
      Executar(l, QStringLiteral("update popups set chave=? where tabela=? and chave=?"),
               {novo, QString::fromLatin1(dono), antigo});
    else if (c.tipo == TipoCodigo::Conta)
      Executar(l, QStringLiteral("update contasc set codigo=concat('C',?) where codigo=concat('C',?)"),
               {novo, antigo});
    else
      Executar(l,
               QStringLiteral("update ") + t + QStringLiteral(" set ") + QString::fromLatin1(c.campo) +
                   QStringLiteral("=? where ") + QString::fromLatin1(c.campo) + QStringLiteral("=?"),
               {novo, antigo});
  }
}

// Seconds of `cp -a` of the tree into a new folder beside it (removed afterwards): the
// median of three, the tree read once before so that every copy finds it in memory.
double CopiaDoSistema(const QString& arvore) {
  const QString copia = arvore + QStringLiteral(".copia");
  QDir(copia).removeRecursively();
  QDirIterator it(arvore, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly)) f.readAll();
  }
  std::vector<double> s;
  for (int k = 0; k < 3; ++k) {
    QElapsedTimer t;
    t.start();
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), arvore, copia}) != 0)
      throw ErroTabrivo(QStringLiteral("cp -a failed"));
    s.push_back(t.elapsed() / 1000.0);
    QDir(copia).removeRecursively();
  }
  std::sort(s.begin(), s.end());
  out << "(d) cp -a of the document tree: " << s[0] << " / " << s[1] << " / " << s[2] << " s" << Qt::endl;
  return s[1];
}

// Lines of the run logs in pasta.
qint64 LinhasLog(const QString& pasta, const QString& prefixo) {
  qint64 n = 0;
  for (const QString& f : QDir(pasta).entryList({prefixo + QLatin1Char('*')}, QDir::Files)) {
    QFile ficheiro(QDir(pasta).filePath(f));
    if (!ficheiro.open(QIODevice::ReadOnly)) continue;
    while (!ficheiro.atEnd()) {
      ficheiro.readLine();
      ++n;
    }
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  try {
    const QString raiz = QStringLiteral(TABRIVO_RAIZ);
    const QString bd = QStringLiteral("tabrivo_bench_num");
    const QString central = raiz + QStringLiteral("/.sandbox/bench-num-docs");
    const int amostraProcessos = qEnvironmentVariableIsSet("TABRIVO_BENCH_AMOSTRA")
                                     ? qEnvironmentVariableIntValue("TABRIVO_BENCH_AMOSTRA")
                                     : 8;

    out << "building the installation " << bd << " ..." << Qt::endl;
    QElapsedTimer t;
    t.start();
    if (QProcess::execute(raiz + QStringLiteral("/tests/fixtures/gerar-instalacao"),
                          {QStringLiteral("--bd"), bd, QStringLiteral("--documentos"), central,
                           QStringLiteral("--perfil"), QStringLiteral("bench")}) != 0)
      throw ErroTabrivo(QStringLiteral("gerar-instalacao failed"));
    out << "  built in " << t.elapsed() / 1000.0 << " s" << Qt::endl;

    const clsLigacaoBD def = Definicoes(bd, central);
    PlanoNumeracao plano;
    {
      Ligacao l = AbrirLigacao(def);
      SistemaFicheiros fs;
      InteracaoSilenciosa i;
      ParametrosMudarNumeracao p;
      p.digitosCliente = QStringLiteral("5");
      p.digitosProcesso = QStringLiteral("4");
      p.simular = true;
      p.raizDocumentos = SistemaFicheiros::RaizDocumentos(central);
      t.start();
      plano = MudarNumeracao(l, fs, i, p).plano;
      out << "plan: " << plano.clientes.size() << " clients, " << plano.processos.size() << " processes ("
          << t.elapsed() / 1000.0 << " s to simulate)" << Qt::endl;
    }

    // (a) code by code, on a sample, inside a transaction that is rolled back.
    double porProcesso = 0, porCliente = 0;
    {
      Ligacao l = AbrirLigacao(def);
      Executar(l, QStringLiteral("start transaction"));
      const int np = std::min<int>(amostraProcessos, static_cast<int>(plano.processos.size()));
      t.start();
      for (int k = 0; k < np; ++k) {
        const auto& linha = plano.processos[static_cast<size_t>(k) * plano.processos.size() / np];
        MudarLiteral(l, CamposCodigoProcesso(), linha.antigo, linha.novo, "processos");
      }
      porProcesso = t.elapsed() / 1000.0 / np;
      const int nc = std::max(1, np / 3);
      t.start();
      for (int k = 0; k < nc; ++k) {
        const auto& linha = plano.clientes[static_cast<size_t>(k) * plano.clientes.size() / nc];
        MudarLiteral(l, CamposCodigoCliente(), linha.antigo, linha.novo, "clientes");
      }
      porCliente = t.elapsed() / 1000.0 / nc;
      Executar(l, QStringLiteral("rollback"));
    }
    const double a = porProcesso * static_cast<double>(plano.processos.size()) +
                     porCliente * static_cast<double>(plano.clientes.size());
    out << "(a) code by code: " << porProcesso << " s per process, " << porCliente
        << " s per client; whole plan extrapolated: " << a << " s (" << a / 3600.0 << " h)" << Qt::endl;

    const double d = CopiaDoSistema(SistemaFicheiros::RaizDocumentos(central));

    // (c) the real run, through the command line.
    QTemporaryDir app;
    def.WriteToINI(app.filePath(QStringLiteral("tabrivo.ini")));
    double inicioBd = -1, fimBd = -1;
    t.start();
    bench::Tabrivoctl(app.path(),
                      {QStringLiteral("mudar-numeracao"), QStringLiteral("--digitos-cliente"),
                       QStringLiteral("5"), QStringLiteral("--digitos-processo"), QStringLiteral("4")},
                      [&](const QString& linha, double agora) {
                        if (inicioBd < 0 && linha.startsWith(QLatin1String("A converter a tabela")))
                          inicioBd = agora;
                        if (fimBd < 0 && linha.startsWith(QLatin1String("A mudar o processo"))) fimBd = agora;
                      });
    const double c = t.elapsed() / 1000.0;
    const double cBd = fimBd - inicioBd;
    const double cPastas = c - fimBd;
    out << "(c) tabrivoctl mudar-numeracao: " << c << " s in all; planning " << inicioBd
        << " s, database pass " << cBd << " s, folders and the rest " << cPastas << " s; run log "
        << LinhasLog(app.path(), QStringLiteral("MUDANUMERACAO_")) << " lines" << Qt::endl;

    // (b) the bulk limit: every code column of the same tables rewritten once.
    double b = 0;
    {
      Ligacao l = AbrirLigacao(def);
      std::vector<std::pair<QString, QStringList>> tabelas;
      for (const auto& lista : {CamposCodigoProcesso(), CamposCodigoCliente()})
        for (const CampoCodigo& cc : lista) {
          const QString tab = QString::fromLatin1(cc.tabela), campo = QString::fromLatin1(cc.campo);
          auto it =
              std::find_if(tabelas.begin(), tabelas.end(), [&](const auto& e) { return e.first == tab; });
          if (it == tabelas.end()) {
            tabelas.push_back({tab, {}});
            it = tabelas.end() - 1;
          }
          if (!it->second.contains(campo)) it->second << campo;
        }
      t.start();
      for (const auto& [tab, campos] : tabelas) {
        QStringList sets;
        for (const QString& campo : campos)
          sets << campo + QStringLiteral("=concat(") + campo + QStringLiteral(",'#')");
        Executar(l, QStringLiteral("update ") + tab + QStringLiteral(" set ") + sets.join(QLatin1Char(',')));
      }
      b = t.elapsed() / 1000.0;
    }
    out << "(b) bulk limit, every code column rewritten once: " << b << " s" << Qt::endl;

    out << Qt::endl
        << "(a) / (c)          = " << a / c << "   (goal >= 1000)" << Qt::endl
        << "(c) database / (b) = " << cBd / b << "   (goal <= 3)" << Qt::endl
        << "(c) folders / (d) cp -a = " << cPastas / d << "   (goal <= 3)" << Qt::endl
        << "(c) whole run      = " << c << " s   (goal < 300 s)" << Qt::endl;

    Ligacao l = AbrirLigacao(def, QString());
    Executar(l, QStringLiteral("drop database ") + CitarNome(bd));
    QDir(central).removeRecursively();
    return 0;
  } catch (const ErroTabrivo& e) {
    std::fprintf(stderr, "bench_numeracao: %s\n", e.what());
    return 1;
  }
}
