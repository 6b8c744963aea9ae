// The query window's fetch of "select * from agenda" on the benchmark database, against
// the mariadb client streaming the same statement to /dev/null. Targets: the first 1024
// rows available in under 0.2 s, all rows in at most twice the client's time, and the
// memory held for the result at most twice the size of its values. Both are timed in
// rounds of alternating order (the machine may be busy with other work); the medians are
// compared.
#include <malloc.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QTextStream>
#include <algorithm>
#include <optional>

#include "foundation/ErroTabrivo.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "query/ModeloResultado.h"
#include "query/MotorQuery.h"
#include "query/SessaoQuery.h"

using namespace tabrivo;

namespace {

QTextStream out(stdout);
const QString kSql = QStringLiteral("select * from agenda");
// With 3 rounds, the median is the middle value of each sorted list.
constexpr int kRondas = 3;
// The targets: the first block in under 0.2 s, all rows in at most 2× the client's median time,
// and heap growth at most 2× the size of the values.
constexpr double kPrimeirasMaximo = 0.2;
constexpr double kTempoObjectivo = 2.0;
constexpr double kMemoriaObjectivo = 2.0;

// Returns the environment variable's value, or the default when the variable is unset or empty.
QString Var(const char* n, const char* omissao) {
  const QString v = qEnvironmentVariable(n);
  return v.isEmpty() ? QString::fromLatin1(omissao) : v;
}

// Works on a copy, sorts it and takes the element at index size/2. For example, [0.9, 1.2, 1.0]
// sorts to [0.9, 1.0, 1.2] and gives 1.0. With an even count it takes the upper of the two middle
// values.
double Mediana(QList<double> v) {
  std::sort(v.begin(), v.end());
  return v.at(v.size() / 2);
}

double Segundos(const QElapsedTimer& r) { return static_cast<double>(r.nsecsElapsed()) / 1e9; }

double MiB(qint64 bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Bytes the allocator has handed out and not yet taken back (every arena, and the large
// blocks it maps on their own).
qint64 HeapEmUso() {
  // mallinfo2 is glibc's version whose fields are size_t, so totals above 2 GiB do not wrap. Only
  // the difference between two readings is used.
  const struct mallinfo2 m = mallinfo2();
  return static_cast<qint64>(m.uordblks + m.hblkhd);
}

// Times in seconds for the mariadb client: to its first data row, and to the end of all rows.
struct Cliente {
  double primeiraLinha = 0;
  double tudo = 0;
};

// mariadb --batch --quick: all rows to /dev/null, and, in a second run, the time to its
// first row through a pipe.
Cliente CorrerCliente(const clsLigacaoBD& d) {
  // The password goes into a temporary options file readable only by its owner, instead of onto
  // the command line. The file is flushed so the child process can read it, and it is removed when
  // opcoes is destroyed.
  QTemporaryFile opcoes;
  if (!opcoes.open()) throw ErroTabrivo(QStringLiteral("Sem ficheiro temporário"));
  opcoes.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  opcoes.write(QStringLiteral("[client]\npassword=\"%1\"\n").arg(d.Password()).toUtf8());
  opcoes.flush();
  // --batch prints tab-separated rows with one header line. --quick prints each row as it is
  // received instead of buffering the whole result. The database name is the last, positional
  // argument.
  const QStringList argumentos{QStringLiteral("--defaults-extra-file=") + opcoes.fileName(),
                               QStringLiteral("--host=") + d.Servidor(),
                               QStringLiteral("--port=") + d.Porta(),
                               QStringLiteral("--user=") + d.Utilizador(),
                               QStringLiteral("--batch"),
                               QStringLiteral("--quick"),
                               QStringLiteral("--execute=") + kSql,
                               d.Basedados()};
  Cliente c;
  {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer r;
    r.start();
    p.start(QStringLiteral("mariadb"), argumentos);
    // There is no timeout. A failed start or a non-zero exit code throws an error carrying the
    // client's stderr.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
      throw ErroTabrivo(QStringLiteral("mariadb: ") + QString::fromLocal8Bit(p.readAllStandardError()));
    c.tudo = Segundos(r);
  }
  {
    QProcess p;
    QElapsedTimer r;
    r.start();
    p.start(QStringLiteral("mariadb"), argumentos);
    QByteArray saida;
    while (saida.count('\n') < 2 && p.waitForReadyRead(-1)) saida += p.readAllStandardOutput();
    c.primeiraLinha = Segundos(r);
    p.kill();
    p.waitForFinished(-1);
  }
  return c;
}

struct Medida {
  double primeiras = 0;  // the first block (1024 rows) handed over
  // Time until the receiver has every row.
  double tudo = 0;
  qint64 linhas = 0;
  // The size of the values, as counted by the result. It is the denominator of both memory ratios.
  qint64 bytesDados = 0;
  qint64 bytesReservados = 0;  // as the blocks count themselves
  qint64 heap = 0;             // the allocator's growth while the result is held
};

// The engine alone, as tabrivoctl runs it: blocks kept as they come.
class ReceptorGuardar : public ReceptorQuery {
 public:
  // Colunas starts a fresh result. A block that arrives while the result still has no rows records
  // the time to the first block.
  explicit ReceptorGuardar(QElapsedTimer& r, Medida& m) : r_(r), m_(m) {}
  void Colunas(const QList<ColunaResultado>& c) override { resultado = ResultadoQuery(c); }
  void Lote(LotePartilhado lote) override {
    if (resultado.Linhas() == 0) m_.primeiras = Segundos(r_);
    resultado.Acrescentar(std::move(lote));
  }
  ResultadoQuery resultado;

 private:
  QElapsedTimer& r_;
  Medida& m_;
};

Medida CorrerMotor(const clsLigacaoBD& d) {
  Ligacao ligacao = AbrirLigacao(d);
  Medida m;
  // The baseline is read after the connection is opened, so the connection's own allocations are
  // not counted against the result.
  const qint64 antes = HeapEmUso();
  QElapsedTimer r;
  r.start();
  ReceptorGuardar receptor(r, m);
  const ResultadoExecucao e = ExecutarQuery(HandleMysql(ligacao), kSql, receptor);
  m.tudo = Segundos(r);
  m.linhas = e.linhas;
  m.bytesDados = receptor.resultado.BytesDados();
  m.bytesReservados = receptor.resultado.BytesReservados();
  // Read while the receiver still holds the result, so the growth covers the blocks that were
  // kept.
  m.heap = HeapEmUso() - antes;
  return m;
}

// The window's way: the session's thread fetches, the rows reach this thread's model.
Medida CorrerSessao(const clsLigacaoBD& d) {
  QList<TabelaQuery> tabelas;
  // The model is held in an optional so it can be destroyed explicitly with reset() after its
  // memory has been measured.
  SessaoQuery* sessao = SessaoQuery::Abrir(d, d.Basedados(), tabelas);
  Medida m;
  std::optional<ModeloResultado> modelo;
  modelo.emplace();
  const qint64 antes = HeapEmUso();
  QEventLoop ciclo;
  QString erro;
  QElapsedTimer r;
  // The lambdas capture locals by reference. This holds because ciclo.exec() blocks until
  // terminado or falhou calls quit().
  QObject::connect(sessao, &SessaoQuery::colunasRecebidas,
                   [&](const QList<ColunaResultado>& c) { modelo->Reiniciar(c); });
  QObject::connect(sessao, &SessaoQuery::linhasRecebidas, [&](const std::vector<LotePartilhado>& lotes) {
    // The first delivery that finds the model empty sets the time to the first rows.
    if (modelo->rowCount() == 0) m.primeiras = Segundos(r);
    modelo->Acrescentar(lotes);
  });
  QObject::connect(sessao, &SessaoQuery::terminado, [&](const ResultadoExecucao& e) {
    m.tudo = Segundos(r);
    m.linhas = e.linhas;
    ciclo.quit();
  });
  QObject::connect(sessao, &SessaoQuery::falhou, [&](const QString& texto) {
    erro = texto;
    ciclo.quit();
  });
  r.start();
  sessao->Executar(kSql);
  ciclo.exec();
  // A failure is reported only after the loop has ended, so the error text set by falhou has been
  // received.
  if (!erro.isEmpty()) throw ErroTabrivo(erro);
  m.bytesDados = modelo->Resultado().BytesDados();
  m.bytesReservados = modelo->Resultado().BytesReservados();
  m.heap = HeapEmUso() - antes;
  // The session is closed before the model is destroyed. The heap reading has already been taken,
  // so neither step affects it.
  sessao->Encerrar();
  modelo.reset();
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  clsLigacaoBD d;
  // Each connection setting can be overridden by an environment variable. An empty variable counts
  // as unset.
  d.setServidor(Var("TABRIVO_MARIADB_HOST", "127.0.0.1"));
  d.setPorta(Var("TABRIVO_MARIADB_PORT", "33327"));
  d.setUtilizador(Var("TABRIVO_MARIADB_USER", "tabrivo"));
  d.setPassword(Var("TABRIVO_MARIADB_PASSWORD", "malto1986"));
  d.setBasedados(Var("TABRIVO_BENCH_BD", "tabrivo_bench"));

  try {
    CorrerCliente(d);  // warms the server's buffer pool
    QList<double> clientePrimeira, clienteTudo, motorPrimeiras, motorTudo, sessaoPrimeiras, sessaoTudo;
    Medida motor, sessao;
    // Every round runs the client, the engine and the window session in that order. The median
    // times come from all rounds, but motor and sessao keep only the last round's Medida, so the
    // rows, bytes and heap figures reported come from the final round.
    for (int ronda = 0; ronda < kRondas; ++ronda) {
      const Cliente c = CorrerCliente(d);
      motor = CorrerMotor(d);
      sessao = CorrerSessao(d);
      clientePrimeira << c.primeiraLinha;
      clienteTudo << c.tudo;
      motorPrimeiras << motor.primeiras;
      motorTudo << motor.tudo;
      sessaoPrimeiras << sessao.primeiras;
      sessaoTudo << sessao.tudo;
      out << QStringLiteral("round %1: client %2 s, engine %3 s, window session %4 s")
                 .arg(ronda + 1)
                 .arg(c.tudo, 0, 'f', 3)
                 .arg(motor.tudo, 0, 'f', 3)
                 .arg(sessao.tudo, 0, 'f', 3)
          << Qt::endl;
    }

    const double cliente = Mediana(clienteTudo);
    const double clientePrimeiraLinha = Mediana(clientePrimeira);
    out << QStringLiteral("%1 on %2: %3 rows, %4 MiB of values")
               .arg(kSql, d.Basedados())
               .arg(sessao.linhas)
               .arg(MiB(sessao.bytesDados), 0, 'f', 1)
        << Qt::endl;
    out << QStringLiteral("mariadb --batch --quick > /dev/null: first row %1 s, all rows %2 s")
               .arg(clientePrimeiraLinha, 0, 'f', 3)
               .arg(cliente, 0, 'f', 3)
        << Qt::endl;

    bool cumpre = true;
    // For example, t = 3.0 s against a client time of 2.0 s gives a ratio of 1.5, which passes. A
    // heap of 300 MiB over 120 MiB of values gives 2.5, which misses. The ratio of what the blocks
    // report reserving is printed only and never decides the outcome.
    auto linha = [&](const char* nome, const QList<double>& primeiras, const QList<double>& tudo,
                     const Medida& m) {
      const double p = Mediana(primeiras), t = Mediana(tudo);
      const double razaoTempo = t / cliente;
      const double razaoMemoria = static_cast<double>(m.heap) / static_cast<double>(m.bytesDados);
      const double razaoBlocos = static_cast<double>(m.bytesReservados) / static_cast<double>(m.bytesDados);
      // All three conditions must hold. cumpre stays false once any measurement misses.
      const bool ok =
          p < kPrimeirasMaximo && razaoTempo <= kTempoObjectivo && razaoMemoria <= kMemoriaObjectivo;
      cumpre = cumpre && ok;
      out << nome << Qt::endl
          << QStringLiteral("  first 1024 rows: %1 s = %2x the client's first row (target < %3 s)")
                 .arg(p, 0, 'f', 3)
                 .arg(p / clientePrimeiraLinha, 0, 'f', 2)
                 .arg(kPrimeirasMaximo)
          << Qt::endl
          << QStringLiteral("  all rows: %1 s = %2x the client (target <= %3x)")
                 .arg(t, 0, 'f', 3)
                 .arg(razaoTempo, 0, 'f', 2)
                 .arg(kTempoObjectivo)
          << Qt::endl
          << QStringLiteral(
                 "  memory held: %1 MiB = %2x the values (target <= %3x); the blocks count %4 MiB = %5x")
                 .arg(MiB(m.heap), 0, 'f', 1)
                 .arg(razaoMemoria, 0, 'f', 2)
                 .arg(kMemoriaObjectivo)
                 .arg(MiB(m.bytesReservados), 0, 'f', 1)
                 .arg(razaoBlocos, 0, 'f', 2)
          << Qt::endl;
    };
    linha("engine (tabrivoctl query)", motorPrimeiras, motorTudo, motor);
    linha("window session (rows reach the grid's model)", sessaoPrimeiras, sessaoTudo, sessao);
    out << (cumpre ? "targets met" : "TARGETS MISSED") << Qt::endl;
    // Exits with 0 when every target is met, 1 when any is missed, and 2 on error.
    return cumpre ? 0 : 1;
  } catch (const ErroTabrivo& e) {
    out << "bench_query: " << e.Descricao() << Qt::endl;
    return 2;
  }
}
