// The test document tree built from the database: the engine, the window and tabrivoctl.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

#include <unistd.h>

#include "cli/InstalacaoTeste.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"
#include "maintenance/EstruturaTeste.h"
#include "maintenance/frmEstruturaTeste.h"
#include "pastas_apoio.h"
#include "support/InteracaoTeste.h"

namespace tabrivo::teste {
namespace {

class EstruturaTesteArvore : public PastasInstalacao {
 protected:
  void SetUp() override {
    PastasInstalacao::SetUp();
    // A fatal failure in the base setup leaves the connection or folder unusable, so no rows are
    // inserted.
    if (HasFatalFailure()) return;
    Cliente(QStringLiteral("0001"));
    Cliente(QStringLiteral("0002"));  // no process
    for (const char* p : {"0001.001", "0001.002", "0001.003"})
      Processo(QStringLiteral("0001"), QString::fromLatin1(p));
    Processo(QStringLiteral("0003"), QStringLiteral("0003.001"));  // its client is not in clientes
    destino = pasta->filePath(QStringLiteral("teste"));
    // The target must exist beforehand: TargetSpellings shows that a missing folder is rejected
    // with "Caminho inválido." rather than created.
    ASSERT_TRUE(QDir().mkpath(destino));
  }

  // Each call gets a fresh SistemaFicheiros but shares the fixture's interacao, so messages from
  // several runs pile up unless a test clears them.
  ResultadoEstruturaTeste Criar(const QString& alvo) {
    SistemaFicheiros fs;
    return CriarEstruturaTeste(ligacao, fs, interacao, alvo);
  }

  // The expected entries of one client: GERAL with its ten files when geral, and each
  // process folder with its ten files.
  static QStringList Esperado(const QString& cliente, bool geral, const QStringList& processos) {
    // Folders carry a trailing "/", as the tree listing they are compared with does.
    QStringList r{cliente + "/"};
    if (geral) {
      r << cliente + "/GERAL/";
      // For client "0002" this yields 0002/GERAL/0002_GERAL_1.txt through 0002_GERAL_10.txt.
      for (int i = 1; i <= 10; ++i) r << QStringLiteral("%1/GERAL/%1_GERAL_%2.txt").arg(cliente).arg(i);
    }
    for (const QString& p : processos) {
      r << cliente + "/" + p + "/";
      // For process 0001.002 under 0001 this yields 0001/0001.002/0001.002_1.txt through _10.txt.
      for (int i = 1; i <= 10; ++i) r << QStringLiteral("%1/%2/%2_%3.txt").arg(cliente, p).arg(i);
    }
    return r;
  }

  QString destino;
  InteracaoTeste interacao;
};

TEST_F(EstruturaTesteArvore, OneFolderPerClientWithGeralAndEachProcessWithTenFiles) {
  const ResultadoEstruturaTeste r = Criar(destino);
  ASSERT_TRUE(r.terminado);
  EXPECT_EQ(interacao.Textos(), QStringList({"Procedimento terminado"}));
  QStringList esperado = Esperado("0001", true, {"0001.001", "0001.002", "0001.003"}) +
                         Esperado("0002", true, {}) + Esperado("0003", true, {"0003.001"});
  // The list is built client by client, so it is sorted to match the sorted tree listing.
  esperado.sort();
  EXPECT_EQ(Arvore(destino), esperado);
  // 10 folders are 3 clients, 3 GERAL and 4 processes. 70 files are those 7 content folders times
  // ten.
  EXPECT_EQ(r.pastas, 10);
  EXPECT_EQ(r.ficheiros, 70);
  const QString ficheiro = destino + QStringLiteral("/0001/0001.002/0001.002_7.txt");
  // Each file holds its own full path followed by a newline.
  EXPECT_EQ(Ler(ficheiro), ficheiro.toUtf8() + "\n");
}

TEST_F(EstruturaTesteArvore, SecondRunCreatesOnlyNewFoldersAndRewritesOnlyProcessFiles) {
  ASSERT_TRUE(Criar(destino).terminado);
  const QString processo = destino + QStringLiteral("/0001/0001.001/0001.001_1.txt");
  const QString geral = destino + QStringLiteral("/0001/GERAL/0001_GERAL_1.txt");
  // One process file and one GERAL file are changed, and one GERAL file is removed, to show which
  // files a rerun rewrites.
  Ficheiro(destino, QStringLiteral("0001/0001.001/0001.001_1.txt"), "mudado");
  Ficheiro(destino, QStringLiteral("0001/GERAL/0001_GERAL_1.txt"), "mudado");
  ASSERT_TRUE(QFile::remove(destino + QStringLiteral("/0001/GERAL/0001_GERAL_2.txt")));
  Processo(QStringLiteral("0001"), QStringLiteral("0001.004"));
  Cliente(QStringLiteral("0004"));

  const ResultadoEstruturaTeste r = Criar(destino);
  ASSERT_TRUE(r.terminado);
  // Existing folders are not counted again; only 0001.004, 0004 and 0004/GERAL are new.
  EXPECT_EQ(r.pastas, 3);      // 0001.004, 0004 and its GERAL
  // 60 files are 5 processes times ten plus 0004's GERAL. The GERAL files of existing clients are
  // skipped, so the changed one stays "mudado" and the removed one stays missing.
  EXPECT_EQ(r.ficheiros, 60);  // four processes of 0001, one of 0003, GERAL of 0004
  EXPECT_EQ(Ler(processo), processo.toUtf8() + "\n");
  EXPECT_EQ(Ler(geral), "mudado");
  EXPECT_FALSE(QFileInfo::exists(destino + QStringLiteral("/0001/GERAL/0001_GERAL_2.txt")));
  EXPECT_TRUE(QFileInfo::exists(destino + QStringLiteral("/0004/GERAL/0004_GERAL_10.txt")));
}

TEST_F(EstruturaTesteArvore, TargetSpellings) {
  const struct {
    QString alvo;
    bool valido;
  } casos[] = {
      {destino, true},
      {destino + "/", true},
      {destino + "/inexistente", false},
      {QString(), false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.alvo.toStdString());
    // Messages are cleared so each case sees only the message of its own run.
    interacao.mensagens.clear();
    const ResultadoEstruturaTeste r = Criar(c.alvo);
    EXPECT_EQ(r.terminado, c.valido);
    EXPECT_EQ(interacao.Textos(), QStringList({c.valido ? QStringLiteral("Procedimento terminado")
                                                        : QStringLiteral("Caminho inválido.")}));
  }
  // A typed trailing separator names the same files, each holding its own path.
  const QString ficheiro = destino + QStringLiteral("/0002/GERAL/0002_GERAL_3.txt");
  EXPECT_EQ(Ler(ficheiro), ficheiro.toUtf8() + "\n");
  // The rejected nonexistent target is not created.
  EXPECT_FALSE(QFileInfo::exists(destino + QStringLiteral("/inexistente")));
}

TEST_F(EstruturaTesteArvore, ACodeThatIsNoFolderNameStopsTheRun) {
  // With destino being pasta/teste, the client code "../fora" would resolve to pasta/fora. The run
  // must throw before anything appears there.
  Processo(QStringLiteral("../fora"), QStringLiteral("0009.001"));
  SistemaFicheiros fs;
  EXPECT_THROW(CriarEstruturaTeste(ligacao, fs, interacao, destino), ErroTabrivo);
  EXPECT_FALSE(QFileInfo::exists(pasta->filePath(QStringLiteral("fora"))));
}

// A link below the chosen folder, where a folder or a file would be made, stops the run
// naming it; nothing is written outside the chosen folder. The chosen folder itself may
// be a link: the tree is where it leads.
TEST_F(EstruturaTesteArvore, NothingIsWrittenThroughALink) {
  // The link targets live in their own temporary folder, outside the installation, so any write
  // through a link shows up in its listing.
  QTemporaryDir fora;
  const QString alvo = fora.filePath(QStringLiteral("alvo.txt"));
  const struct {
    const char* onde;
    QStringList pastas;      // made beforehand under the chosen folder
    QString ligacao;         // the link, relative to the chosen folder
    QString destinoLigacao;  // what it points to
    bool fixa;               // a hard link instead
  } casos[] = {
      {"pasta do cliente", {}, "0001", fora.path(), false},
      {"pasta do processo", {"0001/GERAL"}, "0001/0001.002", fora.path(), false},
      {"ficheiro de um processo",
       {"0001/GERAL", "0001/0001.001"},
       "0001/0001.001/0001.001_3.txt",
       alvo,
       false},
      {"ficheiro que não existe",
       {"0001/GERAL", "0001/0001.001"},
       "0001/0001.001/0001.001_4.txt",
       fora.filePath(QStringLiteral("novo.txt")),
       false},
      {"ligação fixa", {"0001/GERAL", "0001/0001.001"}, "0001/0001.001/0001.001_5.txt", alvo, true},
  };
  // Each case gets its own root (caso0, caso1, …) so links left by earlier cases do not affect
  // later ones.
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.onde);
    // alvo.txt is reset to "original" every case, so a write through the link is caught below.
    Ficheiro(fora.path(), QStringLiteral("alvo.txt"), "original");
    const QString raizCaso = destino + QStringLiteral("/caso%1").arg(n++);
    for (const QString& p : c.pastas) ASSERT_TRUE(QDir().mkpath(raizCaso + "/" + p));
    const QString entrada = raizCaso + "/" + c.ligacao;
    // The link's parent is created; for the client-folder case that parent is the case root
    // itself.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(entrada).absolutePath()));
    // A hard link made with POSIX link() shares the target's inode and is not a symbolic link, yet
    // the run must still stop on it.
    if (c.fixa)
      ASSERT_EQ(
          ::link(QFile::encodeName(c.destinoLigacao).constData(), QFile::encodeName(entrada).constData()), 0);
    else
      ASSERT_TRUE(QFile::link(c.destinoLigacao, entrada));

    SistemaFicheiros fs;
    try {
      CriarEstruturaTeste(ligacao, fs, interacao, raizCaso);
      ADD_FAILURE() << "no error";
    } catch (const ErroTabrivo& e) {
      // The error must name the offending entry under the chosen folder, not its target.
      EXPECT_TRUE(e.Descricao().contains(entrada)) << e.Descricao().toStdString();
    }
    // The target folder holds only alvo.txt, so nothing was created through a linked folder or a
    // dangling link such as novo.txt.
    EXPECT_EQ(Arvore(fora.path()), QStringList({"alvo.txt"}));
    EXPECT_EQ(Ler(alvo), "original");
  }

  // The chosen folder as a link to a real folder.
  const QString ligada = pasta->filePath(QStringLiteral("ligada"));
  ASSERT_TRUE(QFile::link(fora.path(), ligada));
  ASSERT_TRUE(Criar(ligada).terminado);
  // The file contents use the path through the link as given (ligada/…), while the files
  // themselves land in fora.
  EXPECT_EQ(Ler(fora.filePath(QStringLiteral("0002/GERAL/0002_GERAL_1.txt"))),
            (ligada + QStringLiteral("/0002/GERAL/0002_GERAL_1.txt\n")).toUtf8());
}

template <class T>
T* Controlo(const QObject& janela, const char* nome) {
  // Looks up a child by object name. It throws instead of returning null, so a renamed control
  // fails the test with its name rather than crashing on a null dereference.
  T* c = janela.findChild<T*>(QString::fromLatin1(nome));
  if (!c) throw std::runtime_error(std::string("no control ") + nome);
  return c;
}

TEST_F(EstruturaTesteArvore, WindowBuildsTheTreeInTheTypedFolder) {
  // The window reports through the fixture's interacao, so its messages are read with Textos().
  frmEstruturaTeste janela(&interacao);
  EXPECT_EQ(janela.windowTitle(), "Cria estrutura de teste");
  EXPECT_EQ(Controlo<QLabel>(janela, "Label1")->text(),
            "Cria uma estrutura de pastas para efeito de testes, com base nos processos existentes");
  EXPECT_EQ(Controlo<QLabel>(janela, "Label2")->text(), "Directoria:");
  const std::pair<const char*, const char*> botoes[] = {
      {"Command3", "..."}, {"Command1", "Confirmar"}, {"Command2", "Sair"}};
  for (const auto& [nome, legenda] : botoes) EXPECT_EQ(Controlo<QPushButton>(janela, nome)->text(), legenda);

  janela.Init(definicoes);
  auto* caminho = Controlo<QLineEdit>(janela, "txtCaminho");
  caminho->setText(destino + QStringLiteral("/nao-existe"));
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command1"), Qt::LeftButton);
  // A missing folder yields only the invalid-path message and builds nothing.
  EXPECT_EQ(interacao.Textos(), QStringList({"Caminho inválido."}));

  caminho->setText(destino);
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command1"), Qt::LeftButton);
  // Messages accumulate across clicks, so the second click appends the completion message.
  EXPECT_EQ(interacao.Textos(), QStringList({"Caminho inválido.", "Procedimento terminado"}));
  EXPECT_TRUE(QFileInfo::exists(destino + QStringLiteral("/0001/0001.003/0001.003_10.txt")));

  // The window is shown first, so the invisible check after Sair proves the button hid it.
  janela.show();
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command2"), Qt::LeftButton);
  EXPECT_FALSE(janela.isVisible());
}

TEST_F(EstruturaTesteArvore, CommandLine) {
  InstalacaoTeste inst;
  inst.EscreverLigacao(definicoes);
  const ResultadoProcesso semPasta = inst.CorrerAdmin({QStringLiteral("estrutura-teste")});
  // Leaving out --pasta is a usage error, with exit code 2.
  EXPECT_EQ(semPasta.codigo, 2) << Relatorio(semPasta);

  const ResultadoProcesso r =
      inst.CorrerAdmin({QStringLiteral("estrutura-teste"), QStringLiteral("--pasta"), destino});
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  EXPECT_TRUE(r.erros.contains("Procedimento terminado")) << Relatorio(r);
  // Counts go to standard output and the completion message to the error stream. The 80 entries
  // are 10 folders plus 70 files.
  EXPECT_EQ(r.saida, "Pastas criadas: 10\nFicheiros escritos: 70\n") << Relatorio(r);
  EXPECT_EQ(Arvore(destino).size(), 80);
}

}  // namespace
}  // namespace tabrivo::teste
