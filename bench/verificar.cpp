// The installation's health check on the benchmark installation (read-only, so the shared
// one), against what it cannot do without:
//   (b) every code column of every table of the catalogue (and the lines' header columns)
//       read once by the mariadb client, rows thrown away, plus `find` of the document root;
//   (c) the whole check.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include "apoio.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/Interacao.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "maintenance/CatalogoCodigos.h"
#include "maintenance/VerificarInstalacao.h"

using namespace tabrivo;
using bench::Definicoes;
using bench::Var;

namespace {

QTextStream out(stdout);

// Runs a program with its output thrown away; the seconds it took.
double Correr(const QString& programa, const QStringList& argumentos) {
  QProcess p;
  p.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer t;
  t.start();
  p.start(programa, argumentos);
  if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    throw ErroTabrivo(programa + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError()));
  return t.elapsed() / 1000.0;
}

// A value as the option-file reader wants it.
QString Opcao(QString v) {
  v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  v.replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return QLatin1Char('"') + v + QLatin1Char('"');
}

// Prints how long each step of the check took.
class InteracaoTempos : public InteracaoSilenciosa {
 public:
  InteracaoTempos() { t_.start(); }
  void Progresso(const QString& linha, qint64, qint64) override {
    if (!linha_.isEmpty() && !linha_.startsWith(QLatin1String("A percorrer a pasta de documentos (")))
      out << "    " << QString::number((t_.elapsed() - inicio_) / 1000.0, 'f', 2) << " s  " << linha_ << Qt::endl;
    linha_ = linha;
    inicio_ = t_.elapsed();
  }

 private:
  QElapsedTimer t_;
  QString linha_;
  qint64 inicio_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  try {
    const QString bd = Var("TABRIVO_BENCH_BD", "tabrivo_bench");
    const QString central = Var("TABRIVO_BENCH_DOCUMENTOS", "");
    const clsLigacaoBD def = Definicoes(bd, central);
    const QString raiz = SistemaFicheiros::RaizDocumentos(central);
    Ligacao l = AbrirLigacao(def);

    // The statement that reads every code column once.
    const QSet<QString> existentes = TabelasExistentes(l);
    QStringList leituras;
    for (const TabelaCodigos& t : CatalogoCodigos()) {
      if (!existentes.contains(t.Nome())) continue;
      QStringList campos;
      for (const ColunaCodigo& c : t.colunas) campos << CitarNome(QString::fromLatin1(c.campo));
      leituras << QStringLiteral("select %1 from %2;").arg(campos.join(QStringLiteral(", ")), CitarNome(t.Nome()));
    }
    for (const TabelaLinhas& t : TabelasDeLinhas())
      leituras << QStringLiteral("select %1 from %2;")
                      .arg(CitarNome(QString::fromLatin1(t.campo)), CitarNome(QString::fromLatin1(t.tabela)));

    QTemporaryDir pasta;
    const QString opcoes = pasta.filePath(QStringLiteral("cliente.cnf"));
    {
      QFile f(opcoes);
      if (!f.open(QIODevice::WriteOnly)) throw ErroTabrivo(QStringLiteral("cannot write ") + opcoes);
      f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
      QTextStream s(&f);
      s << "[client]\nhost=" << Opcao(def.Servidor()) << "\nport=" << Opcao(def.Porta())
        << "\nuser=" << Opcao(def.Utilizador()) << "\npassword=" << Opcao(def.Password()) << "\n";
    }
    const QStringList cliente = {QStringLiteral("--defaults-extra-file=") + opcoes, QStringLiteral("--batch"),
                                 QStringLiteral("--quick"), QStringLiteral("--skip-column-names"),
                                 QStringLiteral("--database=") + bd, QStringLiteral("-e"),
                                 leituras.join(QLatin1Char(' '))};

    // Each measured three times, the best time kept (the first run warms the caches; the
    // machine may be busy with other work).
    double selects = 1e9, find = 1e9, c = 1e9;
    ResultadoVerificar r;
    for (int k = 0; k < 3; ++k) {
      selects = std::min(selects, Correr(QStringLiteral("mariadb"), cliente));
      find = std::min(find, Correr(QStringLiteral("find"), {raiz}));
      InteracaoTempos i;
      ParametrosVerificar p;
      p.raizDocumentos = raiz;
      QElapsedTimer t;
      t.start();
      r = VerificarInstalacao(l, i, p);
      c = std::min(c, t.elapsed() / 1000.0);
    }
    qint64 documentos = 0, pastas = 0;
    for (const Achado& a : r.achados) {
      if (a.tipo == TipoAchado::DocumentoSemFicheiro) documentos += a.quantidade;
      if (a.tipo == TipoAchado::PastaSemCliente) ++pastas;
    }
    out << "installation " << bd << ": " << r.achados.size() << " findings, " << r.Problemas() << " faults ("
        << documentos << " documents without a file, " << pastas << " folders without client)" << Qt::endl
        << "(b) select of the code columns = " << selects << " s" << Qt::endl
        << "(b) find of the document root  = " << find << " s" << Qt::endl
        << "(c) whole check                = " << c << " s" << Qt::endl
        << "(c) / (b)                      = " << c / (selects + find) << "   (goal <= 2)" << Qt::endl;
    return 0;
  } catch (const ErroTabrivo& e) {
    out << "bench_verificar: " << e.Descricao() << Qt::endl;
    return 1;
  }
}
