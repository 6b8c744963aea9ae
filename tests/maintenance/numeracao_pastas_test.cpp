// Carrying document folders after a code change.
#include <QTemporaryDir>

#include "foundation/ErroTabrivo.h"
#include "maintenance/MudarPasta.h"
#include "numeracao_apoio.h"

namespace tabrivo::teste::numeracao {
namespace {

// Each test gets a fresh temporary directory holding three document roots: origem and destino as
// explicit source and destination, and omissao as the root passed as the installation default.
// TABRIVO_PASTA is pointed at the same directory, and the run-log lines are read back from there.
class PastasTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Saved before being overridden so TearDown can put it back. qgetenv gives a null QByteArray
    // when the variable is unset, and TearDown then unsets it rather than leaving it set to an
    // empty value.
    pastaAnterior_ = qgetenv("TABRIVO_PASTA");
    qputenv("TABRIVO_PASTA", dir.path().toUtf8());
    origem = dir.filePath(QStringLiteral("origem"));
    destino = dir.filePath(QStringLiteral("destino"));
    // Mirrors the central/documentos/pendentes layout under which the routines look for documents
    // when no root is given.
    omissao = dir.filePath(QStringLiteral("central/documentos/pendentes"));
    // All three roots exist before each test, so a failure to find a root can only come from a
    // path the test builds on purpose, as in RaizDeDestinoInexistenteRecusada.
    for (const QString& p : {origem, destino, omissao}) ASSERT_TRUE(QDir().mkpath(p));
  }
  void TearDown() override {
    // Closes any run log a test opened, including one left open when a failed assertion ended the
    // test early, so the next test starts without it.
    TerminarLogFicheiro();
    if (pastaAnterior_.isNull())
      qunsetenv("TABRIVO_PASTA");
    else
      qputenv("TABRIVO_PASTA", pastaAnterior_);
  }

  // A folder with one file whose content names it.
  static void Pasta(const QString& caminho, const QString& ficheiro = QStringLiteral("doc.txt")) {
    // The file's content is the folder's own path, so after a move or copy LerConteudo shows which
    // source folder a file came from. For example, destino/0099/doc.txt must hold the text of
    // origem/Z0043.
    EscreverFicheiro(caminho + QLatin1Char('/') + ficheiro, caminho.toUtf8());
  }
  // Drops the first logged line so comparisons cover only the lines the folder routines wrote.
  QStringList LogSemCabecalho() { return LinhasLogs(dir.path()).mid(1); }

  QTemporaryDir dir;
  QString origem, destino, omissao;
  SistemaFicheiros fs;

 private:
  // Null when the variable was unset before the test; TearDown uses this to choose between
  // unsetting and restoring.
  QByteArray pastaAnterior_;
};

// A leading lower-case "z" (a record in transit) is dropped from the old codes when the
// source is looked for; the new codes and an upper-case "Z" are kept.
TEST_F(PastasTeste, ZMinusculoRetiradoDosCodigosAntigos) {
  // Both Z0043 and 0043 exist, so a wrongly stripped upper-case Z would pick up 0043's folder;
  // 0043 must therefore never appear at the destination.
  Pasta(origem + QStringLiteral("/0042/2005.1"));
  Pasta(origem + QStringLiteral("/0042/GERAL"));
  Pasta(origem + QStringLiteral("/Z0043"));
  Pasta(origem + QStringLiteral("/0043"));

  QString o = origem;
  // The last-but-one flag is false here, which copies and leaves the source in place. The old
  // codes z2005.1 and z0042 lose their leading z, so the source is origem/0042/2005.1. The new
  // code z0001.001 keeps it, and the folder lands in destino/0042.
  MudarPastaProcesso(fs, QStringLiteral("z2005.1"), QStringLiteral("z0001.001"), QStringLiteral("z0042"),
                     QString(), o, destino, false, omissao);
  MudarPastaGeral(fs, QString(), QString(), QStringLiteral("z0042"), QString(), o, destino, false, omissao);
  // Because the process step only copied, origem/0042 still holds 2005.1, and this client copy
  // brings it along as 0042/2005.1.
  MudarPastaCliente(fs, QStringLiteral("z0042"), QStringLiteral("0042"), o, destino, false, omissao);
  MudarPastaCliente(fs, QStringLiteral("Z0043"), QStringLiteral("0099"), o, destino, false, omissao);

  const Arvore a = ArvorePastas(destino);
  EXPECT_TRUE(a.contains(QStringLiteral("0042/z0001.001/doc.txt")));  // the new code as given
  EXPECT_TRUE(a.contains(QStringLiteral("0042/GERAL/doc.txt")));
  EXPECT_TRUE(a.contains(QStringLiteral("0042/2005.1/doc.txt")));  // the client's copy
  EXPECT_EQ(LerConteudo(destino + QStringLiteral("/0099/doc.txt")),
            (origem + QStringLiteral("/Z0043")).toUtf8());
  EXPECT_FALSE(a.contains(QStringLiteral("0043")));
}

// An empty destination root is the installation's document root; an empty source root
// takes the destination root, and the caller sees it.
TEST_F(PastasTeste, RaizesPorOmissao) {
  Pasta(omissao + QStringLiteral("/C1/P1"));
  Pasta(destino + QStringLiteral("/C2/P2"));

  // o starts empty and is passed by reference. The routine fills it with the destination root it
  // used, here the default, because the destination argument is empty too.
  QString o;
  MudarPastaProcesso(fs, QStringLiteral("P1"), QStringLiteral("N1"), QStringLiteral("C1"), QString(), o,
                     QString(), true, omissao);
  EXPECT_EQ(o, omissao);
  EXPECT_TRUE(fs.ExistePasta(omissao + QStringLiteral("/C1/N1")));
  EXPECT_FALSE(fs.ExistePasta(omissao + QStringLiteral("/C1/P1")));

  o.clear();
  // An empty source root with an explicit destination takes that destination, so P2 is found under
  // destino/C2.
  MudarPastaProcesso(fs, QStringLiteral("P2"), QStringLiteral("N2"), QStringLiteral("C2"), QString(), o,
                     destino, true, omissao);
  EXPECT_EQ(o, destino);
  EXPECT_TRUE(fs.ExistePasta(destino + QStringLiteral("/C2/N2")));

  o.clear();
  // Moving C1 to 0001 carries the N1 folder made by the first call, showing that the moves chain.
  MudarPastaCliente(fs, QStringLiteral("C1"), QStringLiteral("0001"), o, QString(), true, omissao);
  EXPECT_EQ(o, omissao);
  EXPECT_TRUE(fs.ExistePasta(omissao + QStringLiteral("/0001/N1")));
}

// Copying a client merges into an existing destination folder. A file present on both sides
// (a.txt) takes the source's content, a file only at the destination (fica.txt) stays, and the
// source tree is untouched.
TEST_F(PastasTeste, CopiaJuntaAoDestinoESubstituiFicheirosIguais) {
  EscreverFicheiro(origem + QStringLiteral("/C1/a.txt"), "novo");
  EscreverFicheiro(origem + QStringLiteral("/C1/P1/b.txt"), "b");
  EscreverFicheiro(destino + QStringLiteral("/0001/a.txt"), "velho");
  EscreverFicheiro(destino + QStringLiteral("/0001/fica.txt"), "fica");
  const Arvore origemAntes = ArvorePastas(origem);

  QString o = origem;
  MudarPastaCliente(fs, QStringLiteral("C1"), QStringLiteral("0001"), o, destino, false, omissao);
  EXPECT_EQ(LerConteudo(destino + QStringLiteral("/0001/a.txt")), "novo");
  EXPECT_EQ(LerConteudo(destino + QStringLiteral("/0001/fica.txt")), "fica");
  EXPECT_EQ(LerConteudo(destino + QStringLiteral("/0001/P1/b.txt")), "b");
  EXPECT_EQ(ArvorePastas(origem), origemAntes);  // a copy leaves the source

  // Copying again (a run continued after a stop) gives the same tree.
  const Arvore destinoDepois = ArvorePastas(destino);
  // A second identical copy must leave the destination byte-for-byte the same, which is what lets
  // an interrupted run be continued.
  MudarPastaCliente(fs, QStringLiteral("C1"), QStringLiteral("0001"), o, destino, false, omissao);
  EXPECT_EQ(ArvorePastas(destino), destinoDepois);
}

// With the move flag set, an existing destination folder is an error. The error text must contain
// both the source and the destination path, and neither tree may change.
TEST_F(PastasTeste, MoverParaDestinoExistenteRecusadoComOsDoisCaminhos) {
  Pasta(origem + QStringLiteral("/C1/P1"));
  Pasta(origem + QStringLiteral("/C1/P2"));
  Pasta(destino + QStringLiteral("/0001"));
  const Arvore antesO = ArvorePastas(origem), antesD = ArvorePastas(destino);

  const struct {
    std::function<void(QString&)> mudar;
    QString d1, d2;
  } casos[] = {
      {[&](QString& o) {
         MudarPastaCliente(fs, QStringLiteral("C1"), QStringLiteral("0001"), o, destino, true, omissao);
       },
       origem + QStringLiteral("/C1"), destino + QStringLiteral("/0001")},
      {[&](QString& o) {
         // Both the source and destination roots are origem, so P1 would move onto its sibling P2.
         MudarPastaProcesso(fs, QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("C1"), QString(),
                            o, origem, true, omissao);
       },
       origem + QStringLiteral("/C1/P1"), origem + QStringLiteral("/C1/P2")},
  };
  for (const auto& c : casos) {
    // Each case starts from the same source root, because a call may overwrite o.
    QString o = origem;
    try {
      c.mudar(o);
      // Reached only when no ErroTabrivo was thrown, so a move that silently succeeds fails the
      // test here.
      ADD_FAILURE() << "moved onto " << c.d2.toStdString();
    } catch (const ErroTabrivo& e) {
      EXPECT_TRUE(e.Descricao().contains(c.d1)) << e.Descricao().toStdString();
      EXPECT_TRUE(e.Descricao().contains(c.d2)) << e.Descricao().toStdString();
    }
  }
  EXPECT_EQ(ArvorePastas(origem), antesO);
  EXPECT_EQ(ArvorePastas(destino), antesD);
}

// The renumbering moves GERAL from and to the same root, and a code may stay the same.
TEST_F(PastasTeste, MoverSobreSiProprioDeixaAPastaOndeEsta) {
  Pasta(omissao + QStringLiteral("/C1/GERAL"));
  Pasta(omissao + QStringLiteral("/C1/P1"));
  // The whole tree is compared, so any rename, duplicate or removal during these calls shows up,
  // not just a missing folder.
  const Arvore antes = ArvorePastas(omissao);
  QString o;
  MudarPastaGeral(fs, QString(), QString(), QStringLiteral("C1"), QStringLiteral("0001"), o, QString(), true,
                  omissao);
  o.clear();
  MudarPastaProcesso(fs, QStringLiteral("P1"), QStringLiteral("P1"), QStringLiteral("C1"), QString(), o,
                     QString(), true, omissao);
  o.clear();
  MudarPastaCliente(fs, QStringLiteral("C1"), QStringLiteral("C1"), o, QString(), true, omissao);
  EXPECT_EQ(ArvorePastas(omissao), antes);
}

// The document root and the client and process folders are found whatever their letter
// case; a missing source is skipped, but the client's destination folder is made first.
TEST_F(PastasTeste, MaiusculasDaRaizEDasPastas) {
  const QString central = dir.filePath(QStringLiteral("Central"));
  // The real folders use different letter case at each level from the default layout, and the
  // client and process folders are lower case while the calls pass upper-case codes.
  const QString raizReal = central + QStringLiteral("/DOCUMENTOS/Pendentes");
  Pasta(raizReal + QStringLiteral("/c2005.1/geral"));
  Pasta(raizReal + QStringLiteral("/c2005.1/ab.1"));
  const QString raizDocs = SistemaFicheiros::RaizDocumentos(central);
  EXPECT_EQ(raizDocs, raizReal);

  QString o;
  MudarPastaGeral(fs, QString(), QString(), QStringLiteral("C2005.1"), QString(), o, QString(), true,
                  raizDocs);
  o.clear();
  MudarPastaProcesso(fs, QStringLiteral("AB.1"), QStringLiteral("0001.001"), QStringLiteral("C2005.1"),
                     QString(), o, QString(), true, raizDocs);
  o.clear();
  // SemPasta has no folder, yet the expected tree holds an empty C2005.7: the client's destination
  // folder is made before the missing source is skipped.
  MudarPastaProcesso(fs, QStringLiteral("SemPasta"), QStringLiteral("0001.002"), QStringLiteral("C2005.7"),
                     QString(), o, QString(), true, raizDocs);
  o.clear();
  // A copy (false), so c2005.1 with its renamed 0001.001 and its original-case geral stays beside
  // the new 0001.
  MudarPastaCliente(fs, QStringLiteral("C2005.1"), QStringLiteral("0001"), o, QString(), false, raizDocs);
  o.clear();
  // C2005.9 has no folder and nothing named 0002 is expected, so a missing client source makes
  // nothing.
  MudarPastaCliente(fs, QStringLiteral("C2005.9"), QStringLiteral("0002"), o, QString(), false, raizDocs);

  EXPECT_EQ(
      ArvorePastas(raizReal),
      (Arvore{
          {QStringLiteral("0001"), QStringLiteral("<pasta>")},
          {QStringLiteral("0001/0001.001"), QStringLiteral("<pasta>")},
          {QStringLiteral("0001/0001.001/doc.txt"), HashFicheiro(raizReal + "/c2005.1/0001.001/doc.txt")},
          {QStringLiteral("0001/geral"), QStringLiteral("<pasta>")},
          {QStringLiteral("0001/geral/doc.txt"), HashFicheiro(raizReal + "/c2005.1/geral/doc.txt")},
          {QStringLiteral("C2005.7"), QStringLiteral("<pasta>")},
          {QStringLiteral("c2005.1"), QStringLiteral("<pasta>")},
          {QStringLiteral("c2005.1/0001.001"), QStringLiteral("<pasta>")},
          {QStringLiteral("c2005.1/0001.001/doc.txt"), HashFicheiro(raizReal + "/c2005.1/0001.001/doc.txt")},
          {QStringLiteral("c2005.1/geral"), QStringLiteral("<pasta>")},
          {QStringLiteral("c2005.1/geral/doc.txt"), HashFicheiro(raizReal + "/c2005.1/geral/doc.txt")}}));
}

// Every call writes its fixed line, but a d1/d2 line appears only when a folder was really moved
// or copied. P9 and C9 have no folders and leave just their fixed line. The GERAL move is logged
// with the "processo" label.
TEST_F(PastasTeste, LinhasDoRegistoDaExecucao) {
  Pasta(omissao + QStringLiteral("/C1/GERAL"));
  Pasta(omissao + QStringLiteral("/C1/P1"));
  IniciarLogFicheiro(QStringLiteral("MUDANUMERACAO_"));
  QString o = omissao;
  // o is omissao and the destination is destino, so GERAL goes from omissao/C1/GERAL to
  // destino/C1/GERAL.
  MudarPastaGeral(fs, QString(), QString(), QStringLiteral("C1"), QString(), o, destino, true, omissao);
  o.clear();
  MudarPastaProcesso(fs, QStringLiteral("P1"), QStringLiteral("N1"), QStringLiteral("C1"), QString(), o,
                     QString(), true, omissao);
  o.clear();
  MudarPastaProcesso(fs, QStringLiteral("P9"), QStringLiteral("N9"), QStringLiteral("C1"), QString(), o,
                     QString(), true, omissao);
  o.clear();
  MudarPastaCliente(fs, QStringLiteral("C1"), QStringLiteral("0001"), o, QString(), false, omissao);
  o.clear();
  MudarPastaCliente(fs, QStringLiteral("C9"), QStringLiteral("0009"), o, QString(), false, omissao);
  TerminarLogFicheiro();
  const QString p = QStringLiteral("Mudar pasta processo: d1:%1 d2:%2");
  EXPECT_EQ(LogSemCabecalho(),
            (QStringList{QStringLiteral("Mudar pasta Geral"),
                         p.arg(omissao + QStringLiteral("/C1/GERAL"), destino + QStringLiteral("/C1/GERAL")),
                         QStringLiteral("Mudar pasta processo: codprocesso1 ==> codprocesso2"),
                         p.arg(omissao + QStringLiteral("/C1/P1"), omissao + QStringLiteral("/C1/N1")),
                         QStringLiteral("Mudar pasta processo: codprocesso1 ==> codprocesso2"),
                         QStringLiteral("Mudar pasta cliente: codcliente1 ==> codcliente2"),
                         QStringLiteral("Mudar pasta cliente: d1:%1 d2:%2")
                             .arg(omissao + QStringLiteral("/C1"), omissao + QStringLiteral("/0001")),
                         QStringLiteral("Mudar pasta cliente: codcliente1 ==> codcliente2")}));
}

// A destination root that is not there (a mistyped central path, a share not mounted) is
// an error naming it, whatever the routine and however the root is given; nothing is
// made, moved or copied.
TEST_F(PastasTeste, RaizDeDestinoInexistenteRecusada) {
  Pasta(origem + QStringLiteral("/C1/GERAL"));
  Pasta(origem + QStringLiteral("/C1/P1"));
  // Neither this path nor the default root below is ever created. The first four cases pass the
  // wrong root explicitly; the last two pass an empty destination with a wrong default.
  const QString errada = dir.filePath(QStringLiteral("destino-errado/documentos/pendentes"));
  const QString semOmissao = dir.filePath(QStringLiteral("central-errada/documentos/pendentes"));
  // The snapshot covers the whole temporary directory, so even a parent folder made along the way
  // counts as a change.
  const Arvore antes = ArvorePastas(dir.path());

  const struct {
    const char* caso;
    QString raizEmFalta;
    std::function<void()> mudar;
  } casos[] = {
      {"Geral", errada,
       [&] {
         QString o = origem;
         MudarPastaGeral(fs, QString(), QString(), QStringLiteral("C1"), QString(), o, errada, true, omissao);
       }},
      {"Processo", errada,
       [&] {
         QString o = origem;
         MudarPastaProcesso(fs, QStringLiteral("P1"), QStringLiteral("N1"), QStringLiteral("C1"), QString(), o,
                            errada, false, omissao);
       }},
      {"Cliente movido", errada,
       [&] {
         QString o = origem;
         MudarPastaCliente(fs, QStringLiteral("C1"), QStringLiteral("0001"), o, errada, true, omissao);
       }},
      {"Cliente copiado", errada,
       [&] {
         QString o = origem;
         MudarPastaCliente(fs, QStringLiteral("C1"), QStringLiteral("0001"), o, errada, false, omissao);
       }},
      {"Geral na raiz por omissão", semOmissao,
       [&] {
         QString o;
         MudarPastaGeral(fs, QString(), QString(), QStringLiteral("C1"), QString(), o, QString(), true,
                         semOmissao);
       }},
      {"Processo na raiz por omissão", semOmissao,
       [&] {
         QString o;
         MudarPastaProcesso(fs, QStringLiteral("P1"), QStringLiteral("N1"), QStringLiteral("C1"), QString(), o,
                            QString(), true, semOmissao);
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    try {
      c.mudar();
      ADD_FAILURE() << "no error";
    } catch (const ErroTabrivo& e) {
      EXPECT_TRUE(e.Descricao().contains(c.raizEmFalta)) << e.Descricao().toStdString();
    }
    // Checked after every case, so the case that made or moved something is the one named by
    // SCOPED_TRACE.
    EXPECT_EQ(ArvorePastas(dir.path()), antes);
  }
}

// A code that is not one path segment is refused before anything is made or moved.
TEST_F(PastasTeste, CodigosQueNaoSaoSegmentoRecusados) {
  Pasta(omissao + QStringLiteral("/C1/P1"));
  const Arvore antes = ArvorePastas(dir.path());
  // Each bad value is tried as every code argument in turn: old and new process, process client,
  // GERAL client, and old and new client.
  for (const char* mau : {"../x", "..", "a/b", "a\\b", ""}) {
    const QString m = QString::fromUtf8(mau);
    SCOPED_TRACE(mau);
    QString o;
    EXPECT_THROW(MudarPastaProcesso(fs, QStringLiteral("P1"), m, QStringLiteral("C1"), QString(), o,
                                    QString(), true, omissao),
                 ErroTabrivo);
    EXPECT_THROW(MudarPastaProcesso(fs, m, QStringLiteral("N"), QStringLiteral("C1"), QString(), o, QString(),
                                    true, omissao),
                 ErroTabrivo);
    EXPECT_THROW(MudarPastaProcesso(fs, QStringLiteral("P1"), QStringLiteral("N"), m, QString(), o, QString(),
                                    true, omissao),
                 ErroTabrivo);
    EXPECT_THROW(MudarPastaGeral(fs, QString(), QString(), m, QString(), o, QString(), true, omissao),
                 ErroTabrivo);
    EXPECT_THROW(MudarPastaCliente(fs, m, QStringLiteral("N"), o, QString(), true, omissao), ErroTabrivo);
    EXPECT_THROW(MudarPastaCliente(fs, QStringLiteral("C1"), m, o, QString(), true, omissao), ErroTabrivo);
  }
  EXPECT_EQ(ArvorePastas(dir.path()), antes);
}

// ExisteDirectoria returns true for an existing file as well as a folder, false for an empty path,
// and false for paths ending in "." or "..", even though those would resolve to existing folders.
TEST_F(PastasTeste, ExisteDirectoria) {
  Pasta(origem + QStringLiteral("/C1"));
  const struct {
    QString caminho;
    bool existe;
  } casos[] = {
      {origem + QStringLiteral("/C1"), true},    {origem + QStringLiteral("/C1/doc.txt"), true},
      {origem + QStringLiteral("/C2"), false},   {QString(), false},
      {origem + QStringLiteral("/C1/."), false}, {origem + QStringLiteral("/C1/.."), false},
  };
  for (const auto& c : casos) EXPECT_EQ(ExisteDirectoria(c.caminho), c.existe) << c.caminho.toStdString();
}

}  // namespace
}  // namespace tabrivo::teste::numeracao
