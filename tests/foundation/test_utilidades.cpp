// Command runner, temporary files, the logs and the file-system object.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/modExecutar.h"
#include "foundation/modGlobais.h"
#include "foundation/modTempFilename.h"

using namespace tabrivo;

namespace {

// Creates any missing parent folders first, so a test can write a deep path in one call; a failed
// ASSERT_TRUE only leaves this helper, and the calling test goes on without the file.
void Escrever(const QString& caminho, const QByteArray& dados) {
  QDir().mkpath(QFileInfo(caminho).absolutePath());
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(dados);
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty one compare
// alike.
QByteArray Ler(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Any right of the group or of others.
constexpr QFileDevice::Permissions kOutros =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;

// Points the application folder at a temporary folder for one test.
class PastaAplicacaoTemporaria : public ::testing::Test {
 protected:
  // Points the application folder at dir; the activity-log test checks that PastaAplicacao then
  // returns this path, cleaned.
  void SetUp() override { qputenv("TABRIVO_PASTA", dir.path().toUtf8()); }
  // Unset here so that a later test does not see a folder which dir deletes when the fixture is
  // destroyed.
  void TearDown() override { qunsetenv("TABRIVO_PASTA"); }
  QTemporaryDir dir;
};

}  // namespace

TEST(Executar, TimeLimitExitAndArguments) {
  QElapsedTimer t;
  t.start();
  // With a one-second limit the thirty-second sleep is cut short and the result is true; the
  // elapsed check shows the call does not wait for the program to finish.
  EXPECT_TRUE(ExecutarComando(QStringLiteral("sleep"), {QStringLiteral("30")}, 1));
  EXPECT_LT(t.elapsed(), 10000);
  // A limit of 0 lets sleep end on its own, which gives false.
  EXPECT_FALSE(ExecutarComando(QStringLiteral("sleep"), {QStringLiteral("1.2")}, 0));  // 0: no limit
  // false exits with a non-zero code, yet the result is still false: only the time limit makes it
  // true.
  EXPECT_FALSE(ExecutarComando(QStringLiteral("false")));                              // exit code not read

  // Blanks, quotes and shell characters reach the program as one argument.
  QTemporaryDir dir;
  // If a shell parsed this argument, its characters would split it or run touch x; the check below
  // shows that no file x appeared.
  const QString nome = dir.filePath(QStringLiteral("a b 'c' \"d\"; $(touch x) & e"));
  ExecutarEsperar(QStringLiteral("touch"), {nome});
  EXPECT_TRUE(ExisteFicheiro(nome));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x"))));
  // A program that cannot be started throws, both in the waiting form and in the limited form,
  // instead of returning a result.
  EXPECT_THROW(ExecutarEsperar(QStringLiteral("/nao/existe/programa")), ErroTabrivo);
  EXPECT_THROW(ExecutarComando(QStringLiteral("/nao/existe/programa")), ErroTabrivo);
}

TEST(Utilidades, PathsAndTexts) {
  const QString sep = QDir::separator();
  // An empty path gives the separator alone.
  EXPECT_EQ(ComBarraFinal(QString()), sep);
  EXPECT_EQ(ComBarraFinal(QStringLiteral("/tmp/a")), QStringLiteral("/tmp/a") + sep);
  EXPECT_EQ(ComBarraFinal(QStringLiteral("/tmp/a/")), QStringLiteral("/tmp/a/"));
  // A trailing backslash already counts as a final separator, so nothing is added.
  EXPECT_EQ(ComBarraFinal(QStringLiteral("c:\\x\\")), QStringLiteral("c:\\x\\"));
  EXPECT_EQ(CortarNulo(QStringLiteral("abc")), QStringLiteral("abc"));
  // Everything from the first NUL character on is dropped, so a leading NUL leaves an empty
  // string.
  EXPECT_EQ(CortarNulo(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")), QStringLiteral("ab"));
  EXPECT_EQ(CortarNulo(QChar(0) + QStringLiteral("cd")), QString());
  EXPECT_TRUE(PastaTemporaria().endsWith(sep));

  // Each call creates its file on disk, empty, so two calls in a row get different names.
  const QString t1 = NomeFicheiroTemporario(), t2 = NomeFicheiroTemporario();
  EXPECT_NE(t1, t2);
  EXPECT_TRUE(ExisteFicheiro(t1));
  EXPECT_TRUE(t1.endsWith(QStringLiteral(".tmp")));
  EXPECT_EQ(QFileInfo(t1).size(), 0);
  // The temporary file's folder exists, but ExisteFicheiro is true only for files, and an empty
  // path gives false too.
  EXPECT_FALSE(ExisteFicheiro(QFileInfo(t1).absolutePath()));  // a folder is not a file
  EXPECT_FALSE(ExisteFicheiro(QString()));
  // The files stay on disk unless they are removed here.
  QFile::remove(t1);
  QFile::remove(t2);
}

TEST_F(PastaAplicacaoTemporaria, ReadsWholeFilesAndWritesTheActivityLog) {
  // Mixed CRLF and LF endings, plus a non-ASCII letter written as UTF-8.
  Escrever(dir.filePath(QStringLiteral("tres.txt")), "um\r\ndois\nTrês\n");
  // LerFicheiro drops both kinds of line break and joins the lines, and it decodes UTF-8 so "Três"
  // survives; a missing file gives an empty string.
  EXPECT_EQ(LerFicheiro(dir.filePath(QStringLiteral("tres.txt"))), QStringLiteral("umdoisTrês"));
  EXPECT_EQ(LerFicheiro(dir.filePath(QStringLiteral("nao.txt"))), QString());

  EXPECT_EQ(PastaAplicacao(), QDir::cleanPath(dir.path()));
  EscreverLog(QStringLiteral("Processo movido: 0001.001"));
  EscreverLog(QStringLiteral("segunda"));
  // Read as Latin-1 for the match, since both entries are plain ASCII.
  const QString log = QString::fromLatin1(Ler(dir.filePath(QStringLiteral("tabrivo.log"))));
  // The activity log grants no read or write right to the group or to others.
  EXPECT_EQ(QFile::permissions(dir.filePath(QStringLiteral("tabrivo.log"))) & kOutros,
            QFileDevice::Permissions());
  // Each entry is a bracketed date and time (two, two and four digits, then hh:mm:ss) with the
  // text right after it and CRLF at the end; the second stamp is matched loosely.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d\\]"
                                                "Processo movido: 0001\\.001\r\n\\[[^]]+\\]segunda\r\n$"))
                  .match(log)
                  .hasMatch())
      << log.toStdString();
}

TEST_F(PastaAplicacaoTemporaria, RunLogLifecycle) {
  LogExecucao log;
  // Before Iniciar there is no file, so this text must not appear anywhere.
  log.Escrever(QStringLiteral("antes"));  // not started yet: dropped
  // A null log pointer is accepted and does nothing.
  EscreverLogExecucao(nullptr, QStringLiteral("sem registo"));  // an engine given none: dropped
  QStringList etiqueta;
  // The callback receives each text written through EscreverLogExecucao; the last check shows it
  // got exactly that one line.
  log.Iniciar(QStringLiteral("MUDANUMERACAO_"), [&](const QString& s) { etiqueta << s; });
  const QString caminho = log.Ficheiro();
  // The name is the prefix, fourteen digits of date and time, and .log, and the file lies in the
  // application folder.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("MUDANUMERACAO_\\d{14}\\.log$")).match(caminho).hasMatch());
  EXPECT_EQ(QFileInfo(caminho).absolutePath(), QDir::cleanPath(dir.path()));
  EscreverLogExecucao(&log, QStringLiteral("Cliente C2019001 -> 0001"));
  log.Terminar();
  // Terminar clears the path, and the "depois" text written after it is dropped.
  EXPECT_TRUE(log.Ficheiro().isEmpty());
  log.Escrever(QStringLiteral("depois"));
  // The file starts with its own full path as the first line, then holds one CRLF-ended line per
  // entry; neither "antes" nor "depois" is in it.
  EXPECT_EQ(Ler(caminho), (caminho + QStringLiteral("\r\nCliente C2019001 -> 0001\r\n")).toLatin1());
  EXPECT_EQ(etiqueta, QStringList{QStringLiteral("Cliente C2019001 -> 0001")});

  // Readable by its owner only.
  EXPECT_EQ(QFile::permissions(caminho) & kOutros, QFileDevice::Permissions());
}

// Runs started in the same second never share a file, whichever program holds the other:
// the names of this second and the next two are taken before the runs start.
TEST_F(PastaAplicacaoTemporaria, RunsOfTheSameSecondGetTheirOwnLog) {
  // One timestamp is taken before the loop, so the three names are for consecutive seconds even if
  // the clock ticks while they are built.
  const QDateTime agora = QDateTime::currentDateTime();
  QStringList ocupados;
  for (int s = 0; s < 3; ++s) {
    ocupados << dir.filePath(QStringLiteral("JUNCAO_") +
                             agora.addSecs(s).toString(QStringLiteral("yyyyMMddhhmmss")) +
                             QStringLiteral(".log"));
    // This content is checked again at the end, which shows that the files already there are never
    // written.
    Escrever(ocupados.last(), "de outra corrida\r\n");
  }
  QStringList caminhos;
  LogExecucao logs[2];
  int n = 0;
  for (const char* linha : {"primeira", "segunda"}) {
    // Both logs stay open until Terminar is called after the loop, so the second Iniciar runs
    // while the first log holds its file.
    LogExecucao& log = logs[n++];
    log.Iniciar(QStringLiteral("JUNCAO_"));
    caminhos << log.Ficheiro();
    log.Escrever(QString::fromLatin1(linha));
  }
  for (LogExecucao& log : logs) log.Terminar();
  ASSERT_NE(caminhos[0], caminhos[1]);
  // The plain name of the current second is taken, so the first log falls back to a name with the
  // _2 suffix.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("JUNCAO_\\d{14}_2\\.log$")).match(caminhos[0]).hasMatch())
      << caminhos[0].toStdString();
  for (const QString& c : ocupados) EXPECT_EQ(Ler(c), "de outra corrida\r\n");
  EXPECT_EQ(Ler(caminhos[0]), (caminhos[0] + QStringLiteral("\r\nprimeira\r\n")).toLatin1());
  EXPECT_EQ(Ler(caminhos[1]), (caminhos[1] + QStringLiteral("\r\nsegunda\r\n")).toLatin1());
  // Logs created under a fallback name also keep owner-only rights.
  for (const QString& c : caminhos) EXPECT_EQ(QFile::permissions(c) & kOutros, QFileDevice::Permissions());
}

TEST(SistemaFicheirosTeste, CodesAreSinglePathSegments) {
  // Rejected: empty, the two dot names, any text holding either kind of slash, a NUL, and a text
  // of blanks only.
  for (const QString& mau : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                             QStringLiteral("..\\x"), QStringLiteral("a") + QChar(0), QStringLiteral(" ")}) {
    EXPECT_THROW(SistemaFicheiros::VerificarSegmento(mau), ErroTabrivo) << mau.toStdString();
  }
  for (const QString& bom :
       {QStringLiteral("0001"), QStringLiteral("0001.001"), QStringLiteral("C2019/1").left(5),
        QStringLiteral("zC1"), QStringLiteral("O'Neil & Filhos")}) {
    EXPECT_NO_THROW(SistemaFicheiros::VerificarSegmento(bom)) << bom.toStdString();
  }
  // Juntar checks the segment before joining, so ".." throws, while a good segment is joined with
  // "/".
  EXPECT_THROW(SistemaFicheiros::Juntar(QStringLiteral("/srv"), QStringLiteral("..")), ErroTabrivo);
  EXPECT_EQ(SistemaFicheiros::Juntar(QStringLiteral("/srv"), QStringLiteral("0001")),
            QStringLiteral("/srv/0001"));
}

TEST(SistemaFicheirosTeste, FoldersMoveCopyDeleteAndTheRootIsFoundWithoutCase) {
  QTemporaryDir dir;
  SistemaFicheiros fs;
  const QString raiz = dir.filePath(QStringLiteral("Documentos/PENDENTES"));
  Escrever(raiz + QStringLiteral("/0001/0001.001/a.pdf"), "A");
  Escrever(raiz + QStringLiteral("/0002/GERAL/b.pdf"), "B");
  // The root is found from the base folder even though its two levels are named in other letter
  // cases, and a base written with backslashes gives the same forward-slash result.
  EXPECT_EQ(SistemaFicheiros::RaizDocumentos(dir.path()), raiz);
  EXPECT_EQ(
      SistemaFicheiros::RaizDocumentos(QString(dir.path()).replace(QLatin1Char('/'), QLatin1Char('\\'))),
      raiz);
  EXPECT_EQ(fs.ListarSubpastas(raiz), (QStringList{QStringLiteral("0001"), QStringLiteral("0002")}));

  // Onto itself: stays. Onto an existing folder: an error naming both paths.
  fs.MoverPasta(raiz + QStringLiteral("/0001"), raiz + QStringLiteral("/0001/"));
  EXPECT_TRUE(fs.ExisteFicheiro(raiz + QStringLiteral("/0001/0001.001/a.pdf")));
  try {
    fs.MoverPasta(raiz + QStringLiteral("/0001"), raiz + QStringLiteral("/0002"));
    // Reached only if the move onto the existing 0002 did not throw.
    FAIL();
  } catch (const ErroTabrivo& e) {
    EXPECT_TRUE(e.Descricao().contains(raiz + QStringLiteral("/0001")));
    EXPECT_TRUE(e.Descricao().contains(raiz + QStringLiteral("/0002")));
  }
  // The target's parent, 0003, does not exist yet, and the move creates it.
  fs.MoverPasta(raiz + QStringLiteral("/0001/0001.001"), raiz + QStringLiteral("/0003/0003.001"));
  EXPECT_EQ(Ler(raiz + QStringLiteral("/0003/0003.001/a.pdf")), QByteArray("A"));
  EXPECT_FALSE(fs.ExistePasta(raiz + QStringLiteral("/0001/0001.001")));

  // Copy overwrites files of the same name and keeps the others.
  Escrever(raiz + QStringLiteral("/0003/GERAL/b.pdf"), "velho");
  Escrever(raiz + QStringLiteral("/0003/GERAL/c.pdf"), "C");
  // Copying into an existing folder merges: files with the same name are replaced and the others
  // stay.
  fs.CopiarPasta(raiz + QStringLiteral("/0002/GERAL"), raiz + QStringLiteral("/0003/GERAL"));
  EXPECT_EQ(Ler(raiz + QStringLiteral("/0003/GERAL/b.pdf")), QByteArray("B"));
  EXPECT_EQ(Ler(raiz + QStringLiteral("/0003/GERAL/c.pdf")), QByteArray("C"));

  // Delete with force: read-only files too.
  QFile::setPermissions(raiz + QStringLiteral("/0003/GERAL/c.pdf"), QFileDevice::ReadOwner);
  // The read-only file would block a plain removal, but ApagarPasta removes it anyway.
  fs.ApagarPasta(raiz + QStringLiteral("/0003"));
  EXPECT_FALSE(fs.ExistePasta(raiz + QStringLiteral("/0003")));
  // Deleting a folder that is no longer there throws.
  EXPECT_THROW(fs.ApagarPasta(raiz + QStringLiteral("/0003")), ErroTabrivo);
}

// What the object remembers or keeps listed follows the changes it makes: a folder moved
// or deleted through it is not found there any more, nor what was below it; an entry added
// to a listed folder is.
TEST(SistemaFicheirosTeste, RememberedFoldersAndListingsFollowTheChanges) {
  QTemporaryDir dir;
  SistemaFicheiros fs;
  const QString c1 = dir.filePath(QStringLiteral("C1"));
  Escrever(c1 + QStringLiteral("/P1/a.pdf"), "A");
  // The folders were made with QDir and not through fs, yet they are reported, so the first look
  // goes to the disk.
  EXPECT_TRUE(fs.ExistePastaLembrada(c1));
  EXPECT_TRUE(fs.ExistePastaLembrada(c1 + QStringLiteral("/P1")));
  // The lookup ignores letter case and returns the path with the name as it is on disk.
  EXPECT_EQ(fs.Entrada(c1, QStringLiteral("p1")), c1 + QStringLiteral("/P1"));
  EXPECT_TRUE(fs.TalvezNaPasta(c1, QStringLiteral("P1")));
  EXPECT_FALSE(fs.TalvezNaPasta(c1, QStringLiteral("P2")));
  // A folder that was never listed gives true, because without a listing the entry cannot be ruled
  // out.
  EXPECT_TRUE(fs.TalvezNaPasta(dir.filePath(QStringLiteral("nunca-listada")), QStringLiteral("X")));

  // The new folder joins the parent's listing at once and is found here under another letter case.
  fs.CriarSubpasta(c1 + QStringLiteral("/P2"));
  EXPECT_TRUE(fs.TalvezNaPasta(c1, QStringLiteral("p2")));
  fs.CriarSubpasta(c1 + QStringLiteral("/P2"));  // there already: left as it is
  // Without its parent the subfolder is not made, and the next check shows no parent was created
  // either.
  EXPECT_THROW(fs.CriarSubpasta(dir.filePath(QStringLiteral("sem-pai/P3"))), ErroTabrivo);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("sem-pai"))));

  // After the move, the old path and everything below it are forgotten, and the new place is found
  // together with its contents.
  fs.MoverPasta(c1, dir.filePath(QStringLiteral("C9")));
  EXPECT_FALSE(fs.ExistePastaLembrada(c1));
  EXPECT_FALSE(fs.ExistePastaLembrada(c1 + QStringLiteral("/P1")));
  EXPECT_TRUE(fs.ExistePastaLembrada(dir.filePath(QStringLiteral("C9/P1"))));
  // Deleting also forgets the folder's children.
  fs.ApagarPasta(dir.filePath(QStringLiteral("C9")));
  EXPECT_FALSE(fs.ExistePastaLembrada(dir.filePath(QStringLiteral("C9/P1"))));
}
