// Backup and restore of the benchmark database: tabrivoctl copiar against mariadb-dump
// alone with the same arguments, and tabrivoctl repor against mariadb reading the same
// file into a new database. Targets: at most 1.1 times the client alone. Both are timed in
// rounds of alternating order (the machine may be busy with other work): the median of
// three dumps, the mean of two restores. The restored databases are dropped.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <numeric>

#include "dbadmin/ComandosCopia.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/Predefinicoes.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"

using namespace tabrivo;

namespace {

QTextStream out(stdout);
constexpr double kObjectivo = 1.1;
constexpr int kRondasDump = 3;
constexpr int kRondasReposicao = 2;

double Media(const QList<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); }

double Mediana(QList<double> v) {
  std::sort(v.begin(), v.end());
  return v.at(v.size() / 2);
}

QString Segundos(const QList<double>& v) {
  QStringList r;
  for (double s : v) r << QString::number(s, 'f', 2);
  return r.join(QLatin1Char(' '));
}

QString Var(const char* n, const char* omissao) {
  const QString v = qEnvironmentVariable(n);
  return v.isEmpty() ? QString::fromLatin1(omissao) : v;
}

// Runs a program to its end (standard input from entrada when given) and returns the
// seconds it took; a failure ends the benchmark.
double Cronometrar(const QString& programa, const QStringList& argumentos, const QString& entrada = QString(),
                   const QProcessEnvironment& ambiente = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(ambiente);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardInputFile(entrada.isEmpty() ? QProcess::nullDevice() : entrada);
  QElapsedTimer relogio;
  relogio.start();
  p.start(programa, argumentos);
  if (!p.waitForStarted(-1) || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit ||
      p.exitCode() != 0)
    throw ErroTabrivo(QStringLiteral("%1 falhou (%2): %3")
                          .arg(QFileInfo(programa).fileName(), QString::number(p.exitCode()),
                               QString::fromLocal8Bit(p.readAllStandardError())));
  const double segundos = static_cast<double>(relogio.nsecsElapsed()) / 1e9;
  const QByteArray erros = p.readAllStandardError();
  if (!erros.isEmpty() && !programa.endsWith(QLatin1String("tabrivoctl")))
    throw ErroTabrivo(QFileInfo(programa).fileName() + QStringLiteral(": ") + QString::fromLocal8Bit(erros));
  return segundos;
}

// Waits (up to two minutes) until the server has written its changed pages to disk.
void Assentar(Ligacao& servidor) {
  QSqlQuery q = Executar(servidor, QStringLiteral("select @@global.innodb_max_dirty_pages_pct"));
  q.next();
  const QString antes = QString::number(q.value(0).toDouble());
  Executar(servidor, QStringLiteral("set global innodb_max_dirty_pages_pct = 0"));
  QElapsedTimer relogio;
  relogio.start();
  while (relogio.elapsed() < 120000) {
    QSqlQuery s =
        Executar(servidor, QStringLiteral("show global status like 'Innodb_buffer_pool_pages_dirty'"));
    if (!s.next() || s.value(1).toLongLong() < 100) break;
    QThread::msleep(500);
  }
  Executar(servidor, QStringLiteral("set global innodb_max_dirty_pages_pct = ") + antes);
}

void Linha(const QString& o_que, double cliente, double nosso) {
  const double razao = nosso / cliente;
  out << QStringLiteral("%1: client %2 s, tabrivoctl %3 s, ratio %4 (target <= %5)%6")
             .arg(o_que)
             .arg(cliente, 0, 'f', 2)
             .arg(nosso, 0, 'f', 2)
             .arg(razao, 0, 'f', 3)
             .arg(kObjectivo, 0, 'f', 1)
             .arg(razao <= kObjectivo ? QString() : QStringLiteral("  ABOVE TARGET"))
      << Qt::endl;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  try {
    clsLigacaoBD d;
    d.setServidor(Var("TABRIVO_MARIADB_HOST", "127.0.0.1"));
    d.setPorta(Var("TABRIVO_MARIADB_PORT", "33327"));
    d.setUtilizador(Var("TABRIVO_MARIADB_USER", "tabrivo"));
    d.setPassword(Var("TABRIVO_MARIADB_PASSWORD", "malto1986"));
    const QString bd = Var("TABRIVO_BENCH_BD", "tabrivo_bench");
    d.setBasedados(bd);
    const QString reposta = bd + QStringLiteral("_reposta_cliente");
    const QString repostaCtl = bd + QStringLiteral("_reposta_tabrivoctl");

    // An installation folder for tabrivoctl: the connection settings, the default administrator.
    QTemporaryDir trabalho;
    const QString aplicacao = trabalho.filePath(QStringLiteral("aplicacao"));
    const QString pastaCliente = trabalho.filePath(QStringLiteral("cliente"));
    const QString pastaCtl = trabalho.filePath(QStringLiteral("tabrivoctl"));
    for (const QString& p : {aplicacao, pastaCliente, pastaCtl}) QDir().mkpath(p);
    d.WriteToINI(QDir(aplicacao).filePath(QStringLiteral("tabrivo.ini")));
    QProcessEnvironment ambienteCtl = QProcessEnvironment::systemEnvironment();
    ambienteCtl.insert(QStringLiteral("TABRIVO_PASTA"), aplicacao);
    ambienteCtl.insert(QStringLiteral("TABRIVO_ADMIN_PASSWORD"), Predefinicoes::AdminPassword());
    const QString tabrivoctl = QStringLiteral(TABRIVOCTL);

    // The clients with the arguments the engine gives them.
    QTemporaryFile opcoes(QDir(QDir::tempPath()).filePath(QStringLiteral("bench-copia-XXXXXX.cnf")));
    if (!opcoes.open()) throw ErroTabrivo(QStringLiteral("no option file"));
    opcoes.write(QByteArrayLiteral("[client]\npassword=\"") + d.Password().toUtf8() +
                 QByteArrayLiteral("\"\n"));
    opcoes.close();
    const QStringList ligacao{QStringLiteral("--defaults-extra-file=") + opcoes.fileName(),
                              QStringLiteral("--host=") + d.Servidor(), QStringLiteral("--port=") + d.Porta(),
                              QStringLiteral("--user=") + d.Utilizador()};
    const QString dump = ClienteDump();
    const QString mysql = ClienteMysql();
    const QString ficheiro = QDir(pastaCliente).filePath(bd + QStringLiteral(".sql"));
    const QStringList argumentosDump =
        ligacao + QStringList{QStringLiteral("--result-file=") + ficheiro, QStringLiteral("--"), bd};

    Ligacao servidor = AbrirLigacao(d);
    for (const QString& r : {reposta, repostaCtl})
      Executar(servidor, QStringLiteral("drop database if exists ") + CitarNome(r));

    out << "database " << bd << " on " << d.Servidor() << ':' << d.Porta() << "; clients " << dump << ", "
        << mysql << Qt::endl;

    // One untimed dump first, so that every timed run finds a warm cache; then rounds in
    // alternating order (the machine may be busy with other work), the median of each.
    Cronometrar(dump, argumentosDump);
    QList<double> temposCliente, temposCtl;
    qint64 tamanhoCtl = 0;
    for (int ronda = 0; ronda < kRondasDump; ++ronda) {
      const auto cliente = [&] { temposCliente << Cronometrar(dump, argumentosDump); };
      const auto ctl = [&] {
        temposCtl << Cronometrar(
            tabrivoctl, {QStringLiteral("copiar"), QStringLiteral("--pasta"), pastaCtl, bd}, {}, ambienteCtl);
        const QStringList copias = QDir(pastaCtl).entryList(QDir::Files);
        if (copias.size() != 1)
          throw ErroTabrivo(QStringLiteral("tabrivoctl copiar left %1 files").arg(copias.size()));
        const QString copia = QDir(pastaCtl).filePath(copias.constFirst());
        tamanhoCtl = QFileInfo(copia).size();
        QFile::remove(copia);
      };
      if (ronda % 2 == 0) {
        cliente();
        ctl();
      } else {
        ctl();
        cliente();
      }
    }
    out << "dump file: client " << QFileInfo(ficheiro).size() / (1024 * 1024) << " MiB, tabrivoctl "
        << tamanhoCtl / (1024 * 1024) << " MiB; rounds: client " << Segundos(temposCliente) << ", tabrivoctl "
        << Segundos(temposCtl) << Qt::endl;
    const double dumpCliente = Mediana(temposCliente);
    const double dumpCtl = Mediana(temposCtl);
    Linha(QStringLiteral("dump"), dumpCliente, dumpCtl);

    // A restore leaves the server flushing its pages for a while: each one starts from a
    // settled server, without the previous one's database, in alternating order.
    QList<double> restaurosCliente, restaurosCtl;
    for (int ronda = 0; ronda < kRondasReposicao; ++ronda) {
      const auto cliente = [&] {
        Assentar(servidor);
        restaurosCliente << Cronometrar(mysql,
                                        ligacao + QStringList{QStringLiteral("--execute=create database ") +
                                                              CitarNome(reposta) + QLatin1Char(';')}) +
                                Cronometrar(mysql,
                                            ligacao + QStringList{QStringLiteral("--database=") + reposta},
                                            ficheiro);
        Executar(servidor, QStringLiteral("drop database ") + CitarNome(reposta));
      };
      const auto ctl = [&] {
        Assentar(servidor);
        restaurosCtl << Cronometrar(tabrivoctl,
                                    {QStringLiteral("repor"), QStringLiteral("--bd"), repostaCtl,
                                     QStringLiteral("--ficheiro"), ficheiro},
                                    {}, ambienteCtl);
        Executar(servidor, QStringLiteral("drop database ") + CitarNome(repostaCtl));
      };
      if (ronda % 2 == 0) {
        ctl();
        cliente();
      } else {
        cliente();
        ctl();
      }
    }
    out << "restore rounds: client " << Segundos(restaurosCliente) << ", tabrivoctl "
        << Segundos(restaurosCtl) << Qt::endl;
    const double restauroCliente = Media(restaurosCliente);
    const double restauroCtl = Media(restaurosCtl);
    Linha(QStringLiteral("restore"), restauroCliente, restauroCtl);
    return 0;
  } catch (const ErroTabrivo& e) {
    out << "bench_copia: " << e.Descricao() << Qt::endl;
    return 1;
  }
}
