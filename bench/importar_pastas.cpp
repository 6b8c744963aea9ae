// Importing a folder tree of 2,000 client folders (about 5 subfolders each, 3 files per
// folder, about 700 MiB in all; TABRIVO_BENCH_CLIENTES and TABRIVO_BENCH_KIB change the
// size) into an installation with no clients:
//   (a) the old algorithm literally: for each client the highest client code read, a
//       statement with its values written in, for each process its highest number read
//       and its statement, then a copy per file;
//   (b) tabrivoctl importar-pastas, its database part timed with --sem-documentos;
//   (c) cp -r of the same tree.
// Builds its own installation and origin tree under .sandbox (it changes them).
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
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "maintenance/CopiaDocumentos.h"

using namespace tabrivo;
using bench::Definicoes;
using bench::Tabrivoctl;

namespace {

// Report lines are flushed by Qt::endl as each step ends.
QTextStream out(stdout);

// A variable that is set but not numeric reads as 0, because qEnvironmentVariableIntValue returns
// 0 when it cannot parse.
int Numero(const char* variavel, int omissao) {
  return qEnvironmentVariableIsSet(variavel) ? qEnvironmentVariableIntValue(variavel) : omissao;
}

// Fills the file with one repeated letter, 'a' plus the seed modulo 26, in 4096-byte blocks with a
// short last block. For example, 5000 bytes are written as 4096 + 904.
void Escrever(const QString& caminho, qint64 bytes, int semente) {
  QFile f(caminho);
  if (!f.open(QIODevice::WriteOnly)) throw ErroTabrivo(QStringLiteral("cannot write ") + caminho);
  QByteArray bloco(4096, static_cast<char>('a' + semente % 26));
  for (qint64 n = 0; n < bytes; n += bloco.size()) f.write(bloco.constData(), std::min<qint64>(bloco.size(), bytes - n));
}

// Each client gets 3 loose files and 5 subfolders of 3 files, 18 files in all. With 2000 clients
// at 20 KiB that is 720,000 KiB, about 703 MiB.
void GerarOrigem(const QString& origem, int clientes, qint64 bytesFicheiro) {
  QDir().mkpath(origem);
  for (int c = 0; c < clientes; ++c) {
    // Names are zero-padded to five digits, e.g. "Cliente 00042", so name order is creation order.
    const QString cliente = origem + QStringLiteral("/Cliente %1").arg(c, 5, 10, QLatin1Char('0'));
    QDir().mkpath(cliente);
    for (int f = 0; f < 3; ++f) Escrever(cliente + QStringLiteral("/solto%1.pdf").arg(f), bytesFicheiro, c + f);
    for (int s = 0; s < 5; ++s) {
      const QString sub = cliente + QStringLiteral("/Contraparte %1").arg(s);
      QDir().mkpath(sub);
      for (int f = 0; f < 3; ++f) Escrever(sub + QStringLiteral("/doc%1.pdf").arg(f), bytesFicheiro, c + s + f);
    }
  }
}

// Brings the database and document tree back to no clients, so that every timed run starts from
// the same empty state.
void Limpar(Ligacao& l, const QString& raiz) {
  Executar(l, QStringLiteral("delete from clientes"));
  Executar(l, QStringLiteral("delete from processos"));
  Executar(l, QStringLiteral("drop table if exists tmp_importar_pastas"));
  QDir(raiz).removeRecursively();
  QDir().mkpath(raiz);
}

// Wraps a value in single quotes so it can be written into a statement.
QString Literal(const QString& s) { return QLatin1Char('\'') + s + QLatin1Char('\''); }

// The old algorithm, statement by statement with its values written in. Returns the
// seconds of its database part; the copies add to `copia`.
double Antigo(Ligacao& l, const QString& origem, const QString& raiz, double& copia) {
  QElapsedTimer bd, fs;
  qint64 msBd = 0, msFs = 0;
  // Client folders are read in name order, so the generated clients get codes 00001, 00002 and so
  // on in that order.
  for (const QString& nome : QDir(origem).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString pasta = origem + QLatin1Char('/') + nome;
    bd.start();
    QSqlQuery q = Executar(l, QStringLiteral("select max(CodCliente) from clientes"));
    q.next();
    // No clients yet gives a NULL maximum and code 1; otherwise the highest code plus one, e.g.
    // 00007 gives 00008.
    const qint64 numero = q.value(0).isNull() ? 1 : q.value(0).toString().toLongLong() + 1;
    const QString codigo = QString::number(numero).rightJustified(5, QLatin1Char('0'));
    Executar(l, QStringLiteral("insert into clientes (codcliente,nome,gestor,iva,vh,tipocliente,historico ) values "
                               "('%1','%2','Rui',23,0,'C',false )")
                    .arg(codigo, nome));
    msBd += bd.elapsed();
    fs.start();
    // The client folder and its GERAL folder take the loose files. Only the files are copied, not
    // the subfolders.
    QDir().mkdir(raiz + QLatin1Char('/') + codigo);
    QDir().mkdir(raiz + QLatin1Char('/') + codigo + QStringLiteral("/GERAL"));
    for (const QString& f : QDir(pasta).entryList(QDir::Files, QDir::Name))
      QFile::copy(pasta + QLatin1Char('/') + f, raiz + QLatin1Char('/') + codigo + QStringLiteral("/GERAL/") + f);
    msFs += fs.elapsed();
    for (const QString& s : QDir(pasta).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
      bd.start();
      // Characters 7 to 10 of a code such as 00008.0003 are the process number 0003. Adding one
      // gives 00008.0004.
      const qint64 maior = ObterTotal(l, QStringLiteral("Max(SUBSTRING(CodProcesso,7,4))"), QStringLiteral("processos"),
                                      QStringLiteral("CodCliente='") + codigo + QLatin1Char('\''))
                               .toLongLong();
      const QString processo = codigo + QLatin1Char('.') + QString::number(maior + 1).rightJustified(4, QLatin1Char('0'));
      Executar(l, QStringLiteral("insert into processos (Codcliente,Codprocesso, Natureza, Contraria, "
                                 "Responsavel,Departamento,Iva,VH,Terminado ) values (%1,%2, '', %3, "
                                 "'Ana','Civil',23,0,false  )")
                      .arg(Literal(codigo), Literal(processo), Literal(s)));
      msBd += bd.elapsed();
      fs.start();
      // Each subfolder becomes a process folder under the client folder, named by the process code
      // and holding copies of the subfolder's files.
      const QString destino = raiz + QLatin1Char('/') + codigo + QLatin1Char('/') + processo;
      QDir().mkdir(destino);
      for (const QString& f : QDir(pasta + QLatin1Char('/') + s).entryList(QDir::Files, QDir::Name))
        QFile::copy(pasta + QLatin1Char('/') + s + QLatin1Char('/') + f, destino + QLatin1Char('/') + f);
      msFs += fs.elapsed();
    }
  }
  // Milliseconds to seconds. The file work goes out through copia, and the database time is
  // returned.
  copia = msFs / 1000.0;
  return msBd / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  try {
    const QString repo = QStringLiteral(TABRIVO_RAIZ);
    const QString bd = QStringLiteral("tabrivo_bench_imp");
    const QString central = repo + QStringLiteral("/.sandbox/bench-imp-docs");
    const QString origem = repo + QStringLiteral("/.sandbox/bench-imp-origem");
    const int clientes = Numero("TABRIVO_BENCH_CLIENTES", 2000);
    // The default of 20 KiB gives 20480 bytes per file.
    const qint64 bytes = Numero("TABRIVO_BENCH_KIB", 20) * 1024LL;
    QElapsedTimer t;

    out << "building the installation " << bd << " and an origin tree of " << clientes << " clients ..." << Qt::endl;
    t.start();
    QDir(central).removeRecursively();
    // The demo profile with one client and one process builds the tables. Limpar then empties
    // them, so the import starts with no clients.
    if (QProcess::execute(repo + QStringLiteral("/tests/fixtures/gerar-instalacao"),
                          {QStringLiteral("--bd"), bd, QStringLiteral("--documentos"), central,
                           QStringLiteral("--perfil"), QStringLiteral("demo"), QStringLiteral("--clientes"),
                           QStringLiteral("1"), QStringLiteral("--processos"), QStringLiteral("1"),
                           QStringLiteral("--dependentes"), QStringLiteral("0")}) != 0)
      throw ErroTabrivo(QStringLiteral("gerar-instalacao failed"));
    const clsLigacaoBD def = Definicoes(bd, central);
    Ligacao l = AbrirLigacao(def);
    // Resets the settings to five-digit client codes, four-digit process codes and one VAT rate.
    // It also installs the two staff names and the department that (a) writes into its rows and
    // that the tabrivoctl arguments name.
    for (const char* sql : {"delete from configadvogados", "delete from departamentos", "delete from iva",
                            "delete from configescritorio",
                            "insert into configescritorio (Nome, DigitosCodCliente, DigitosCodProcesso, iva) "
                            "values ('Bench', 5, 4, 23)",
                            "insert into configadvogados (Nome) values ('Rui'), ('Ana')",
                            "insert into departamentos (Nome) values ('Civil')", "insert into iva (Nome) values ('23')"})
      Executar(l, QString::fromUtf8(sql));
    const QString raiz = SistemaFicheiros::RaizDocumentos(central);
    Limpar(l, raiz);
    QDir(origem).removeRecursively();
    GerarOrigem(origem, clientes, bytes);
    QTemporaryDir pastaApp;
    def.WriteToINI(pastaApp.filePath(QStringLiteral("tabrivo.ini")));
    importar::Contagem contagem;
    // The file and byte totals are reported only as the size of the origin tree.
    importar::Contar(origem, true, contagem);
    out << "  built in " << t.elapsed() / 1000.0 << " s: " << contagem.ficheiros << " files, "
        << contagem.bytes / 1048576.0 << " MiB" << Qt::endl;

    // (a)
    double copiaA = 0;
    t.start();
    const double bdA = Antigo(l, origem, raiz, copiaA);
    // The total also includes the loop's own overhead between the timed steps.
    out << "(a) old algorithm: " << t.elapsed() / 1000.0 << " s in all; database " << bdA << " s, copies " << copiaA
        << " s" << Qt::endl;
    // Clears what (a) imported so that (b) starts from an empty installation.
    Limpar(l, raiz);

    const QStringList argumentos = {QStringLiteral("importar-pastas"), QStringLiteral("--origem"), origem,
                                    QStringLiteral("--responsavel"), QStringLiteral("Ana"),
                                    QStringLiteral("--departamento"), QStringLiteral("Civil"),
                                    QStringLiteral("--gestor"), QStringLiteral("Rui")};
    // (b) and (c) in turns (a few seconds of disk work are at the mercy of the machine's
    // load and of what the page cache holds): the medians, and the median of each turn's
    // ratio.
    const int vezes = Numero("TABRIVO_BENCH_VEZES", 3);
    std::vector<double> bs, cs, razoes;
    double bdB = 0;
    for (int k = 0; k < vezes; ++k) {
      // The database-only run (--sem-documentos) happens once, in the first turn, and its time
      // becomes bdB.
      if (k == 0) {
        // The copies of (a) waiting for the disk would slow the statements: none are left.
        QProcess::execute(QStringLiteral("sync"), {});
        t.start();
        Tabrivoctl(pastaApp.path(), argumentos + QStringList{QStringLiteral("--sem-documentos")});
        bdB = t.elapsed() / 1000.0;
        Limpar(l, raiz);
      }
      // Flushes the previous run's writes before each timed run, so that writes still pending are
      // not charged to the next run.
      QProcess::execute(QStringLiteral("sync"), {});
      t.start();
      Tabrivoctl(pastaApp.path(), argumentos);
      bs.push_back(t.elapsed() / 1000.0);
      Limpar(l, raiz);
      QProcess::execute(QStringLiteral("sync"), {});
      t.start();
      // raiz/copia does not exist yet, so cp creates it as a copy of the origin. Limpar removes it
      // afterwards.
      if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), origem, raiz + QStringLiteral("/copia")}) != 0)
        throw ErroTabrivo(QStringLiteral("cp -r failed"));
      cs.push_back(t.elapsed() / 1000.0);
      Limpar(l, raiz);
      // The median of per-turn ratios can differ from the ratio of medians. Turns (10,5), (12,8)
      // and (9,7) give ratios 2, 1.5 and 1.29, with median 1.5, while the medians 10 and 7 give
      // 1.43.
      razoes.push_back(bs.back() / cs.back());
      out << "  turn " << k + 1 << ": (b) " << bs.back() << " s, (c) " << cs.back() << " s" << Qt::endl;
    }
    auto mediana = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      // For an even count this takes the upper of the two middle values.
      return v[v.size() / 2];
    };
    const double b = mediana(bs), c = mediana(cs);
    out << "(b) tabrivoctl importar-pastas: " << b << " s in all (median of " << vezes
        << "); records and folders only (--sem-documentos) " << bdB << " s" << Qt::endl;
    out << "(c) cp -r: " << c << " s (median)" << Qt::endl;

    // Compares (a)'s statement time with the --sem-documentos run, which also creates the folders.
    // For example, 300 s / 20 s gives 15x.
    out << "database part (a)/(b): " << bdA / bdB << "x (goal >= 10)" << Qt::endl;
    out << "whole run (b)/(c): " << mediana(razoes) << "x (goal <= 1.5; median of the turns' ratios)" << Qt::endl;
    return 0;
  } catch (const ErroTabrivo& e) {
    out << "error: " << e.Descricao() << Qt::endl;
    return 1;
  }
}
