// Merge of clients from another database at scale. Beside the benchmark installation (the
// target, copied so that it can be changed) an origin is built with the installation
// generator and brought to the current numbering, with a document tree; the clients of two
// of its five managers are merged, with their folders:
//   (a) the code-by-code conversion of staged rows (MudarCodigoProcesso / MudarCodigoCliente
//       on the "tmp_" working copies) on a sample, extrapolated to every merged code;
//   (b) the bulk limit: one insert ... select per table of the same staged rows into the
//       live tables (inside a transaction that is rolled back);
//   (c) tabrivoctl juntar-clientes, its database and folder parts apart;
//   (d) one `cp -r` of the same client folders, the yardstick of the folder part of (c).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <vector>

#include "apoio.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/Interacao.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/modADO.h"
#include "maintenance/CatalogoCodigos.h"
#include "maintenance/MudarCodigo.h"
#include "maintenance/MudarNumeracao.h"

using namespace tabrivo;
using bench::Definicoes;
using bench::Var;

namespace {

QTextStream out(stdout);

const QStringList kGestores{QStringLiteral("AMS"), QStringLiteral("JPF")};

QStringList Coluna(Ligacao& l, const QString& sql, const QVariantList& valores = {}) {
  QStringList r;
  QSqlQuery q = Executar(l, sql, valores);
  while (q.next()) r << q.value(0).toString();
  return r;
}

qint64 Numero(Ligacao& l, const QString& sql) {
  QSqlQuery q = Executar(l, sql);
  return q.next() ? q.value(0).toLongLong() : 0;
}

void ApagarBaseDados(const clsLigacaoBD& d, const QString& bd) {
  Ligacao l = AbrirLigacao(d, QString());
  Executar(l, QStringLiteral("drop database if exists ") + CitarNome(bd));
}

// Every base table of bd copied into a new database.
void CopiarBaseDados(Ligacao& l, const QString& de, const QString& para) {
  Executar(l, QStringLiteral("create database ") + CitarNome(para));
  for (const QString& t : Coluna(l,
                                 QStringLiteral("select table_name from information_schema.tables where "
                                                "table_schema = ? and table_type = 'BASE TABLE'"),
                                 {de})) {
    Executar(
        l, QStringLiteral("create table %1.%2 like %3.%2").arg(CitarNome(para), CitarNome(t), CitarNome(de)));
    Executar(l, QStringLiteral("insert into %1.%2 select * from %3.%2")
                    .arg(CitarNome(para), CitarNome(t), CitarNome(de)));
  }
}

// The staged rows: the working copies tmp_<table> in the target, filled from the origin
// with the rows of the merged clients and processes, their codes made work codes ("z" +
// origin code), as the code-by-code conversion expects them.
struct Preparacao {
  QStringList tabelas;  // staged tables, in the catalogue's order, lines after their headers
  qint64 linhas = 0;
};

Preparacao PrepararCopias(Ligacao& d, const QString& origem) {
  const QString o = CitarNome(origem) + QLatin1Char('.');
  Executar(d, QStringLiteral("drop table if exists bench_junt_sc, bench_junt_sp"));
  Executar(d, QStringLiteral("create table bench_junt_sc (codcliente varchar(50) primary key)"));
  Executar(d,
           QStringLiteral(
               "create table bench_junt_sp (codprocesso varchar(50) primary key, codcliente varchar(50))"));
  Executar(
      d,
      QStringLiteral("insert into bench_junt_sc select codcliente from %1clientes where gestor in (?, ?)")
          .arg(o),
      {kGestores[0], kGestores[1]});
  Executar(
      d,
      QStringLiteral("insert into bench_junt_sp select p.codprocesso, p.codcliente from %1processos p join "
                     "bench_junt_sc c on c.codcliente = p.codcliente where p.responsavel in (?, ?)")
          .arg(o),
      {kGestores[0], kGestores[1]});
  const QString sc = QStringLiteral("(select codcliente from bench_junt_sc)");
  const QString sp = QStringLiteral("(select codprocesso from bench_junt_sp)");

  Preparacao p;
  const QSet<QString> existentes = TabelasExistentes(d);
  auto copiar = [&](const QString& tabela, const QString& condicao) {
    const QString tmp = CitarNome(QStringLiteral("tmp_") + tabela);
    Executar(d, QStringLiteral("drop table if exists ") + tmp);
    Executar(d, QStringLiteral("create table %1 like %2").arg(tmp, CitarNome(tabela)));
    p.linhas += ExecutarAlteracao(d, QStringLiteral("insert into %1 select * from %2%3 t where %4")
                                         .arg(tmp, o, CitarNome(tabela), condicao));
    p.tabelas << tabela;
  };
  for (const TabelaCodigos& t : CatalogoCodigos()) {
    const QString nome = t.Nome();
    if (!existentes.contains(nome)) continue;
    QStringList ou;
    for (const ColunaCodigo& c : t.colunas) {
      const QString col = QStringLiteral("t.") + CitarNome(QString::fromLatin1(c.campo));
      switch (c.tipo) {
        case TipoCodigo::Cliente:
          ou << col + QStringLiteral(" in ") + sc;
          break;
        case TipoCodigo::Processo:
          ou << col + QStringLiteral(" in ") + sp;
          break;
        case TipoCodigo::Conta:
          ou << col + QStringLiteral(" in (select concat('C', codcliente) from bench_junt_sc)");
          break;
        case TipoCodigo::Nota:
          ou << QStringLiteral("(t.tabela = 'clientes' and %1 in %2)").arg(col, sc)
             << QStringLiteral("(t.tabela = 'processos' and %1 in %2)").arg(col, sp);
          break;
        case TipoCodigo::Caminho:
          break;
      }
    }
    if (nome == QLatin1String("clientes")) ou = QStringList{QStringLiteral("t.codcliente in ") + sc};
    if (nome == QLatin1String("processos")) ou = QStringList{QStringLiteral("t.codprocesso in ") + sp};
    if (!ou.isEmpty()) copiar(nome, ou.join(QStringLiteral(" or ")));
  }
  for (const TabelaLinhas& tl : TabelasDeLinhas()) {
    const QString nome = QString::fromLatin1(tl.tabela), cab = QString::fromLatin1(tl.cabecalho);
    if (!existentes.contains(nome) || !p.tabelas.contains(cab)) continue;
    copiar(nome, QStringLiteral("t.%1 in (select %2 from %3)")
                     .arg(CitarNome(QString::fromLatin1(tl.campo)),
                          CitarNome(QString::fromLatin1(tl.campoCabecalho)),
                          CitarNome(QStringLiteral("tmp_") + cab)));
  }

  // The work codes.
  QSet<QString> feitas;
  for (const auto& lista : {CamposCodigoCliente(), CamposCodigoProcesso()})
    for (const CampoCodigo& c : lista) {
      const QString tabela = QString::fromLatin1(c.tabela), campo = QString::fromLatin1(c.campo);
      if (!p.tabelas.contains(tabela) || feitas.contains(tabela + '.' + campo)) continue;
      feitas.insert(tabela + '.' + campo);
      const QString tmp = CitarNome(QStringLiteral("tmp_") + tabela), col = CitarNome(campo);
      switch (c.tipo) {
        case TipoCodigo::Cliente:
        case TipoCodigo::Processo:
          Executar(d,
                   QStringLiteral("update %1 set %2 = concat('z', %2) where %2 is not null").arg(tmp, col));
          break;
        case TipoCodigo::Conta:
          Executar(d, QStringLiteral("update %1 set %2 = concat('Cz', substring(%2, 2)) where %2 like 'C%'")
                          .arg(tmp, col));
          break;
        case TipoCodigo::Nota:
          Executar(d, QStringLiteral(
                          "update %1 set %2 = concat('z', %2) where tabela in ('clientes', 'processos')")
                          .arg(tmp, col));
          break;
        case TipoCodigo::Caminho:
          break;
      }
    }
  return p;
}

// tabrivoctl's standard output, lines; a failure raises with its error stream.
QStringList SaidaTabrivoctl(const QString& pastaAplicacao, const QStringList& argumentos) {
  QProcess ctl;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TABRIVO_PASTA"), pastaAplicacao);
  env.insert(QStringLiteral("TABRIVO_ADMIN_PASSWORD"), QStringLiteral("pilum"));
  ctl.setProcessEnvironment(env);
  ctl.start(QStringLiteral(TABRIVOCTL), argumentos);
  if (!ctl.waitForFinished(-1) || ctl.exitStatus() != QProcess::NormalExit || ctl.exitCode() != 0)
    throw ErroTabrivo(argumentos.value(0) + QStringLiteral(" failed: ") +
                      QString::fromUtf8(ctl.readAllStandardError()));
  return QString::fromUtf8(ctl.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A run of tabrivoctl with the lines of its error stream and of its run log (the newest
// prefixo*.log of the application folder, read as it grows), each with the seconds since the
// start.
struct Execucao {
  std::vector<std::pair<double, QString>> erros, registo;
};

Execucao CorrerComRegisto(const QString& pastaAplicacao, const QStringList& argumentos,
                          const QString& prefixo) {
  Execucao r;
  QProcess ctl;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TABRIVO_PASTA"), pastaAplicacao);
  env.insert(QStringLiteral("TABRIVO_ADMIN_PASSWORD"), QStringLiteral("pilum"));
  ctl.setProcessEnvironment(env);
  ctl.setReadChannel(QProcess::StandardError);
  QFile log;
  QByteArray resto;
  QElapsedTimer t;
  t.start();
  auto lerRegisto = [&] {
    if (!log.isOpen()) {
      const QStringList logs =
          QDir(pastaAplicacao).entryList({prefixo + QStringLiteral("*.log")}, QDir::Files, QDir::Time);
      if (logs.isEmpty()) return;
      log.setFileName(QDir(pastaAplicacao).filePath(logs.first()));
      if (!log.open(QIODevice::ReadOnly)) return;
    }
    resto += log.readAll();
    qsizetype fim;
    while ((fim = resto.indexOf('\n')) >= 0) {
      r.registo.emplace_back(t.elapsed() / 1000.0, QString::fromLatin1(resto.left(fim)).trimmed());
      resto.remove(0, fim + 1);
    }
  };
  ctl.start(QStringLiteral(TABRIVOCTL), argumentos);
  QString ultima;
  while (ctl.state() != QProcess::NotRunning || ctl.canReadLine()) {
    ctl.waitForReadyRead(20);
    while (ctl.canReadLine()) {
      ultima = QString::fromUtf8(ctl.readLine()).trimmed();
      r.erros.emplace_back(t.elapsed() / 1000.0, ultima);
    }
    lerRegisto();
  }
  lerRegisto();
  if (ctl.exitStatus() != QProcess::NormalExit || ctl.exitCode() != 0)
    throw ErroTabrivo(argumentos.value(0) + QStringLiteral(" failed: ") + ultima);
  return r;
}

void ApagarCopias(Ligacao& d, const QStringList& tabelas) {
  for (const QString& t : tabelas)
    Executar(d, QStringLiteral("drop table if exists ") + CitarNome(QStringLiteral("tmp_") + t));
  Executar(d, QStringLiteral("drop table if exists bench_junt_sc, bench_junt_sp"));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  try {
    const QString repo = QStringLiteral(TABRIVO_RAIZ);
    const QString bdBench = Var("TABRIVO_BENCH_BD", "tabrivo_bench");
    const QString bdOrigem = QStringLiteral("tabrivo_bench_junt_origem"),
                  bdDestino = QStringLiteral("tabrivo_bench_junt_destino");
    const QString centralO = repo + QStringLiteral("/.sandbox/bench-junt-origem"),
                  centralD = repo + QStringLiteral("/.sandbox/bench-junt-destino");
    const QString raizO = SistemaFicheiros::RaizDocumentos(centralO);
    const clsLigacaoBD defO = Definicoes(bdOrigem, centralO), defD = Definicoes(bdDestino, centralD);
    const int amostra = qEnvironmentVariableIsSet("TABRIVO_BENCH_AMOSTRA")
                            ? qEnvironmentVariableIntValue("TABRIVO_BENCH_AMOSTRA")
                            : 40;
    QElapsedTimer t;

    // The origin: 5,000 clients, 25,000 processes, about a million dependent rows, five
    // managers, folders for 2,000 clients; then the current numbering, its folders with it.
    out << "building the origin " << bdOrigem << " ..." << Qt::endl;
    t.start();
    if (QProcess::execute(
            repo + QStringLiteral("/tests/fixtures/gerar-instalacao"),
            {QStringLiteral("--bd"), bdOrigem, QStringLiteral("--documentos"), centralO,
             QStringLiteral("--clientes"), QStringLiteral("5000"), QStringLiteral("--processos"),
             QStringLiteral("25000"), QStringLiteral("--dependentes"), QStringLiteral("1000000"),
             QStringLiteral("--pastas-clientes"), QStringLiteral("2000")}) != 0)
      throw ErroTabrivo(QStringLiteral("gerar-instalacao failed"));
    {
      Ligacao l = AbrirLigacao(defO);
      SistemaFicheiros fs;
      InteracaoSilenciosa i;
      ParametrosMudarNumeracao p;
      p.digitosCliente = QStringLiteral("5");
      p.digitosProcesso = QStringLiteral("4");
      p.raizDocumentos = raizO;
      MudarNumeracao(l, fs, i, p);
      // The renumbering leaves the old client folders behind: the origin's tree holds only
      // its clients' folders.
      const QStringList codigos = Coluna(l, QStringLiteral("select codcliente from clientes"));
      const QSet<QString> clientes(codigos.begin(), codigos.end());
      for (const QString& pasta : QDir(raizO).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!clientes.contains(pasta)) QDir(raizO + QLatin1Char('/') + pasta).removeRecursively();
    }
    out << "  built and renumbered in " << t.elapsed() / 1000.0 << " s" << Qt::endl;

    // The target: a copy of the benchmark installation, with an empty document tree.
    t.restart();
    ApagarBaseDados(defD, bdDestino);
    {
      Ligacao l = AbrirLigacao(defD, QString());
      CopiarBaseDados(l, bdBench, bdDestino);
    }
    QDir(centralD).removeRecursively();
    QDir().mkpath(SistemaFicheiros::RaizDocumentos(centralD));
    out << "  target " << bdDestino << " copied from " << bdBench << " in " << t.elapsed() / 1000.0 << " s"
        << Qt::endl;

    Ligacao d = AbrirLigacao(defD);
    t.restart();
    const Preparacao prep = PrepararCopias(d, bdOrigem);
    const QStringList clientes =
        Coluna(d, QStringLiteral("select codcliente from bench_junt_sc order by codcliente"));
    std::vector<std::pair<QString, QString>> processos;  // process, its client
    {
      QSqlQuery q = Executar(
          d, QStringLiteral("select codprocesso, codcliente from bench_junt_sp order by codprocesso"));
      while (q.next()) processos.emplace_back(q.value(0).toString(), q.value(1).toString());
    }
    out << "staged " << clientes.size() << " clients, " << processos.size() << " processes, " << prep.linhas
        << " rows in " << prep.tabelas.size() << " tables (" << t.elapsed() / 1000.0 << " s)" << Qt::endl;
    if (clientes.isEmpty() || processos.empty()) throw ErroTabrivo(QStringLiteral("nothing to merge"));

    // (a) code by code on the working copies, a sample of processes and clients.
    double porProcesso = 0, porCliente = 0;
    {
      const qint64 primeiro =
          Numero(d, QStringLiteral("select coalesce(max(cast(codcliente as unsigned)), 0) + 1 "
                                   "from clientes where codcliente regexp '^[0-9]+$'"));
      QHash<QString, QString> novo;
      for (int k = 0; k < clientes.size(); ++k)
        novo.insert(clientes[k], QString::number(primeiro + k).rightJustified(5, QLatin1Char('0')));
      const int np = std::min<int>(amostra, static_cast<int>(processos.size()));
      t.restart();
      for (int k = 0; k < np; ++k) {
        const auto& [p, c] = processos[static_cast<size_t>(k) * processos.size() / np];
        const QString novoCliente = novo.value(c);
        MudarCodigoProcesso(d, QLatin1Char('z') + p,
                            novoCliente + QLatin1Char('.') + p.section(QLatin1Char('.'), 1, 1),
                            QStringLiteral("tmp_"), QLatin1Char('z') + c, novoCliente, true);
      }
      porProcesso = t.elapsed() / 1000.0 / np;
      const int nc = std::max(1, std::min<int>(amostra / 3, static_cast<int>(clientes.size())));
      t.restart();
      for (int k = 0; k < nc; ++k) {
        const QString& c = clientes[static_cast<qsizetype>(k) * clientes.size() / nc];
        MudarCodigoCliente(d, QLatin1Char('z') + c, novo.value(c), QStringLiteral("tmp_"));
      }
      porCliente = t.elapsed() / 1000.0 / nc;
    }
    const double a = porProcesso * static_cast<double>(processos.size()) +
                     porCliente * static_cast<double>(clientes.size());
    out << "(a) code by code: " << porProcesso * 1000 << " ms per process, " << porCliente * 1000
        << " ms per client; every merged code extrapolated: " << a << " s (" << a / 3600.0 << " h)"
        << Qt::endl;

    // (b) the bulk limit: the staged rows into the live tables, one statement per table.
    double b = 0;
    {
      // The writes of (a) waiting for the disk would slow the inserts: (b) starts with none,
      // as (c) does.
      QProcess::execute(QStringLiteral("sync"), {});
      Executar(d, QStringLiteral("start transaction"));
      t.restart();
      for (const QString& tabela : prep.tabelas) {
        QStringList colunas = ListarCampos(d, tabela);
        const QStringList automaticas =
            Coluna(d,
                   QStringLiteral("select column_name from information_schema.columns where table_schema = "
                                  "database() and table_name = ? and extra like '%auto_increment%'"),
                   {tabela});
        for (const QString& c : automaticas) colunas.removeAll(c);
        QStringList citadas;
        for (const QString& c : colunas) citadas << CitarNome(c);
        const QString lista = citadas.join(QLatin1Char(','));
        Executar(d, QStringLiteral("insert into %1 (%2) select %2 from %3")
                        .arg(CitarNome(tabela), lista, CitarNome(QStringLiteral("tmp_") + tabela)));
      }
      b = t.elapsed() / 1000.0;
      Executar(d, QStringLiteral("rollback"));
    }
    out << "(b) bulk limit, one insert ... select per table of the " << prep.linhas << " staged rows: " << b
        << " s" << Qt::endl;
    ApagarCopias(d, prep.tabelas);

    // The command line's preview: the rows it would publish and the folders it would copy.
    QTemporaryDir aplicacao;
    defD.WriteToINI(aplicacao.filePath(QStringLiteral("tabrivo.ini")));
    const QString temporaria = centralD + QStringLiteral("/temporaria");
    QDir().mkpath(temporaria);
    QStringList argumentos{QStringLiteral("juntar-clientes"),
                           QStringLiteral("--origem"),
                           bdOrigem,
                           QStringLiteral("--pasta-documentos"),
                           raizO,
                           QStringLiteral("--pasta-temporaria"),
                           temporaria};
    for (const QString& g : kGestores) argumentos << QStringLiteral("--gestor") << g;
    QStringList pastas;
    qint64 linhasPrevistas = 0;
    {
      t.restart();
      const QStringList previsao =
          SaidaTabrivoctl(aplicacao.path(), argumentos + QStringList{QStringLiteral("--simular")});
      bool tabelas = false;
      for (const QString& l : previsao) {
        const QStringList c = l.split(QLatin1Char('\t'));
        if (c.value(0) == QLatin1String("pasta")) {
          pastas << c.value(1);
          tabelas = false;
        } else if (c.value(0) == QLatin1String("tabela")) {
          tabelas = true;
        } else if (tabelas && c.size() == 2) {
          linhasPrevistas += c[1].toLongLong();
        }
      }
      out << "(c) preview (--simular): " << t.elapsed() / 1000.0 << " s; " << linhasPrevistas
          << " rows to publish (the "
          << "staging above holds " << prep.linhas << "), " << pastas.size() << " folders to copy"
          << Qt::endl;
    }

    // Written files waiting for the disk would slow whichever copy comes next: each copy starts
    // with none.
    QProcess::execute(QStringLiteral("sync"), {});

    // (d) one cp -r of the same folders (each kept under its path, as their names repeat).
    double dCp = 0;
    {
      QTemporaryDir destino(centralD + QStringLiteral("/cp-XXXXXX"));
      t.restart();
      if (!pastas.isEmpty() &&
          QProcess::execute(
              QStringLiteral("cp"),
              QStringList{QStringLiteral("-r"), QStringLiteral("--parents"), QStringLiteral("--")} + pastas +
                  QStringList{destino.path() + QLatin1Char('/')}) != 0)
        throw ErroTabrivo(QStringLiteral("cp failed"));
      dCp = t.elapsed() / 1000.0;
    }
    out << "(d) one cp -r of the " << pastas.size() << " folders: " << dCp << " s" << Qt::endl;

    QProcess::execute(QStringLiteral("sync"), {});
    t.restart();
    const Execucao execucao = CorrerComRegisto(
        aplicacao.path(), QStringList{QStringLiteral("--sim")} + argumentos, QStringLiteral("JUNCAO_"));
    const double c = t.elapsed() / 1000.0;
    // The folder part, by the run log: from the first client's folders ("old => new") to the
    // start of the publishing.
    double inicioPastas = -1, fimPastas = -1;
    for (const auto& [s, linha] : execucao.registo) {
      if (inicioPastas < 0 && linha.contains(QLatin1String(" => "))) inicioPastas = s;
      if (fimPastas < 0 && linha.startsWith(QLatin1String("A passar informa"))) fimPastas = s;
    }
    const double cPastas = inicioPastas < 0 || fimPastas < 0 ? 0 : fimPastas - inicioPastas;
    const double cBd = c - cPastas;
    out << "(c) tabrivoctl juntar-clientes: " << c << " s; database " << cBd << " s, folders " << cPastas
        << " s ("
        << Numero(d, QStringLiteral("select count(*) from clientes where codcliente regexp '^[0-9]+$'"))
        << " clients merged)" << Qt::endl;
    const auto& linhas = execucao.erros;
    for (const auto& [s, linha] : linhas)
      if (qEnvironmentVariableIsSet("TABRIVO_BENCH_LINHAS")) out << "    " << s << "  " << linha << Qt::endl;

    out << Qt::endl
        << "(a) / (c)                  = " << a / c << "   (goal >= 100)" << Qt::endl
        << "(c) database / (b)         = " << cBd / b << "   (goal <= 3)" << Qt::endl
        << "(c) folders / (d) cp -r    = " << (dCp > 0 ? cPastas / dCp : 0) << "   (goal <= 1.5)" << Qt::endl;

    d = Ligacao();
    ApagarBaseDados(defD, bdDestino);
    ApagarBaseDados(defD, bdOrigem);
    QDir(centralD).removeRecursively();
    QDir(centralO).removeRecursively();
    return 0;
  } catch (const std::exception& e) {
    out << "bench_juntar: " << e.what() << Qt::endl;
    return 1;
  }
}
