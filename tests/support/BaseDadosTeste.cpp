/*
 * Gives each database test its own MariaDB database and temporary folder, and runs external
 * programs for tests. SetUp builds a unique database name, recreates that database through a
 * server-level connection, then opens `ligacao` on it and loads the schema fixture when
 * `ComEsquema()` allows. TearDown closes `ligacao` before dropping the database through a fresh
 * server connection. Server settings come from environment variables, each with a built-in
 * default.
 */
#include "support/BaseDadosTeste.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include "foundation/ErroTabrivo.h"

namespace tabrivo::teste {

namespace {

// Incremented for every SetUp, so fixtures in the same process never get the same database name.
QAtomicInteger<int> g_contador;

// An empty variable counts as unset and yields the default.
QString Variavel(const char* nome, const char* omissao) {
  const QString v = qEnvironmentVariable(nome);
  return v.isEmpty() ? QString::fromLatin1(omissao) : v;
}

}  // namespace

clsLigacaoBD DefinicoesServidor(const QString& basedados) {
  clsLigacaoBD d;
  d.setServidor(Variavel("TABRIVO_MARIADB_HOST", "127.0.0.1"));
  d.setPorta(Variavel("TABRIVO_MARIADB_PORT", "33306"));
  d.setUtilizador(Variavel("TABRIVO_MARIADB_USER", "tabrivo"));
  d.setPassword(Variavel("TABRIVO_MARIADB_PASSWORD", "malto1986"));
  d.setBasedados(basedados);
  return d;
}

QString PasswordRoot() { return Variavel("TABRIVO_MARIADB_ROOT_PASSWORD", "sandbox-root"); }

void ExecutarFicheiroSql(Ligacao& ligacao, const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) throw ErroTabrivo(QStringLiteral("Falta o ficheiro ") + caminho);
  const QString texto = QString::fromUtf8(f.readAll());
  // Statements split only where ";" ends a line, so a ";" inside a line stays in its statement.
  for (const QString& bloco : texto.split(QRegularExpression(QStringLiteral(";\\s*\\n")))) {
    QStringList linhas;
    for (const QString& l : bloco.split(QLatin1Char('\n')))
      if (!l.trimmed().startsWith(QLatin1String("--"))) linhas << l;
    const QString sql = linhas.join(QLatin1Char('\n')).trimmed();
    if (!sql.isEmpty()) Executar(ligacao, sql);
  }
}

void BaseDadosTeste::SetUp() {
  // Example: pid 4242, third fixture, test "Le Dados" gives "t_4242_3_Le_Dados"; the name is cut
  // to 20 characters before other characters become "_".
  basedados =
      QStringLiteral("t_%1_%2_%3")
          .arg(QCoreApplication::applicationPid())
          .arg(++g_contador)
          .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                   .left(20)
                   .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_")));
  pasta = std::make_unique<QTemporaryDir>();
  ASSERT_TRUE(pasta->isValid());
  try {
    {
      Ligacao servidor = AbrirLigacao(DefinicoesServidor());
      Executar(servidor, QStringLiteral("drop database if exists ") + CitarNome(basedados));
      Executar(servidor, QStringLiteral("create database ") + CitarNome(basedados) +
                             QStringLiteral(" character set utf8mb4 collate utf8mb4_general_ci"));
    }
    definicoes = DefinicoesServidor(basedados);
    definicoes.setCaminhoCentral(pasta->path());
    ligacao = AbrirLigacao(definicoes);
    if (ComEsquema()) ExecutarFicheiroSql(ligacao, QStringLiteral(TABRIVO_FIXTURES "/schema.sql"));
  } catch (const ErroTabrivo& e) {
    FAIL() << "test server not reachable (run through scripts/test): " << e.what();
  }
}

void BaseDadosTeste::TearDown() {
  ligacao.Fechar();
  // Without a name there is no database to drop.
  if (basedados.isEmpty()) return;
  try {
    Ligacao servidor = AbrirLigacao(DefinicoesServidor());
    Executar(servidor, QStringLiteral("drop database if exists ") + CitarNome(basedados));
  } catch (const ErroTabrivo&) {
  }
}

ResultadoProcesso CorrerProcesso(const QString& programa, const QStringList& argumentos,
                                 const QStringList& ambienteExtra, const QByteArray& entrada,
                                 int segundosLimite) {
  QProcess p;
  QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
  for (const QString& par : ambienteExtra) {
    // Splits at the first "=", so values may contain "="; entries with no name are ignored.
    const qsizetype igual = par.indexOf(QLatin1Char('='));
    if (igual > 0) amb.insert(par.left(igual), par.mid(igual + 1));
  }
  p.setProcessEnvironment(amb);
  p.start(programa, argumentos);
  ResultadoProcesso r;
  if (!p.waitForStarted()) {
    r.erros = p.errorString();
    return r;
  }
  if (!entrada.isEmpty()) p.write(entrada);
  // Closing input lets a program that reads standard input see its end.
  p.closeWriteChannel();
  // On timeout `codigo` stays -1 and any output is discarded.
  if (!p.waitForFinished(segundosLimite * 1000)) {
    p.kill();
    p.waitForFinished();
    r.erros = QStringLiteral("timed out");
    return r;
  }
  // A crash also reports -1.
  r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.saida = QString::fromUtf8(p.readAllStandardOutput());
  r.erros = QString::fromUtf8(p.readAllStandardError());
  return r;
}

}  // namespace tabrivo::teste
