// Folders of the document root that belong to no client: the engine, the window and
// tabrivoctl, against the test server and real folders.
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

#include "cli/InstalacaoTeste.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"
#include "maintenance/PastasSemCliente.h"
#include "maintenance/frmPastasSemCliente.h"
#include "pastas_apoio.h"
#include "support/InteracaoTeste.h"

namespace tabrivo::teste {
namespace {

// Keeps the engine's order, so one comparison checks both which folders were listed and their sort
// order.
QStringList Nomes(const std::vector<PastaSemCliente>& pastas) {
  QStringList r;
  for (const PastaSemCliente& p : pastas) r << p.nome;
  return r;
}

// Looks a control up by object name and throws when it is absent, so a renamed or missing control
// fails the test with its name instead of a null dereference.
template <class T>
T* Controlo(const QObject& janela, const char* nome) {
  T* c = janela.findChild<T*>(QString::fromLatin1(nome));
  if (!c) throw std::runtime_error(std::string("no control ") + nome);
  return c;
}

using PastasSemClienteMotor = PastasInstalacao;

// Clients 0001, ab'c and ABC9 own folders 0001, ab'c and abc9, so only the client-less first-level
// folders remain; solto.txt is skipped because it is a file.
TEST_F(PastasSemClienteMotor, ListsFirstLevelFoldersOfNoClientWithTheirSize) {
  for (const char* c : {"0001", "ab'c", "ABC9"}) Cliente(QString::fromLatin1(c));
  Ficheiro(raiz, QStringLiteral("0001/GERAL/g.txt"));
  Ficheiro(raiz, QStringLiteral("0001/0001.001/p.txt"));
  Ficheiro(raiz, QStringLiteral("0001/9999/orfa.txt"));  // nested: never looked at
  Ficheiro(raiz, QStringLiteral("ab'c/doc.txt"));        // a client whose code holds a quote
  Ficheiro(raiz, QStringLiteral("abc9/doc.txt"));        // the database compares without case
  Ficheiro(raiz, QStringLiteral("0002/a.txt"), "123");
  Ficheiro(raiz, QStringLiteral("0002/sub/b.txt"), "12345");
  Ficheiro(raiz, QStringLiteral("x'y/doc.txt"), "1");  // no client, and a quote in the name
  ASSERT_TRUE(QDir(raiz).mkdir(QStringLiteral("vazia")));
  Ficheiro(raiz, QStringLiteral("solto.txt"));  // a file, not a folder

  SistemaFicheiros fs;
  const std::vector<PastaSemCliente> pastas = ListarPastasSemCliente(ligacao, fs, raiz);
  // Expected sorted by name; vazia is listed even though it holds nothing.
  ASSERT_EQ(Nomes(pastas), QStringList({"0002", "vazia", "x'y"}));
  // Sizes are summed through subfolders: a.txt (3 bytes) plus sub/b.txt (5 bytes) gives 2 files
  // and 8 bytes.
  EXPECT_EQ(pastas[0].ficheiros, 2);
  EXPECT_EQ(pastas[0].tamanho, 8);
  EXPECT_EQ(pastas[1].ficheiros, 0);
  EXPECT_EQ(pastas[2].tamanho, 1);

  // A code containing a quote must still be found, and a code shaped to match every row if it were
  // pasted into the query text must be reported absent.
  EXPECT_TRUE(ExisteCliente(ligacao, QStringLiteral("ab'c")));
  EXPECT_FALSE(ExisteCliente(ligacao, QStringLiteral("x' or '1'='1")));

  // With the root itself gone, listing raises ErroTabrivo instead of returning an empty list.
  ASSERT_TRUE(QDir(raiz).removeRecursively());
  EXPECT_THROW(ListarPastasSemCliente(ligacao, fs, raiz), ErroTabrivo);
}

// Singular words are used for a count of one; 2+1 files and 1024+512 = 1536 bytes give 1536/1024 =
// "1,5 KB" with a decimal comma, and 5·1024³ bytes give "5,0 GB", so units step by 1024.
TEST_F(PastasSemClienteMotor, QuestionGivesFoldersFilesAndSize) {
  EXPECT_EQ(
      PerguntaApagar({{"a", 1, 15, {}}}),
      QStringLiteral("Vai apagar 1 pasta com todo o seu conteúdo (1 ficheiro, 15 bytes).\n\nConfirma?"));
  EXPECT_EQ(
      PerguntaApagar({{"a", 2, 1024, {}}, {"b", 1, 512, {}}}),
      QStringLiteral("Vai apagar 2 pastas com todo o seu conteúdo (3 ficheiros, 1,5 KB).\n\nConfirma?"));
  EXPECT_EQ(FormatarTamanho(5LL * 1024 * 1024 * 1024), "5,0 GB");
}

// Runs a program and tells whether it succeeded.
bool Correr(const QString& programa, const QStringList& argumentos) {
  // waitForFinished uses Qt's default timeout and returns false if the program never started, so a
  // missing chattr counts as failure rather than hanging.
  QProcess p;
  p.start(programa, argumentos);
  return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class PastasSemClienteApagar : public PastasInstalacao {
 protected:
  // The immutable flag is cleared before the base TearDown, which otherwise could not delete the
  // test tree.
  void TearDown() override {
    if (!imutavel_.isEmpty()) Correr(QStringLiteral("chattr"), {QStringLiteral("-i"), imutavel_});
    PastasInstalacao::TearDown();
  }

  // A folder whose content cannot be removed, even by root: its subfolder is immutable.
  bool TornarImutavel(const QString& pastaDentro) {
    // The path is recorded only on success, so TearDown runs chattr -i only for a folder that was
    // really made immutable.
    if (!Correr(QStringLiteral("chattr"), {QStringLiteral("+i"), pastaDentro})) return false;
    imutavel_ = pastaDentro;
    return true;
  }

  // Empty when no folder was made immutable.
  QString imutavel_;
};

TEST_F(PastasSemClienteApagar, AFolderThatCannotGoIsReportedAndTheOthersFollow) {
  for (const char* p : {"0002", "0003", "0004"}) Ficheiro(raiz, QString::fromLatin1(p) + "/sub/f.txt");
  // Outside the tree, reached from it only through links.
  QTemporaryDir fora;
  Ficheiro(fora.path(), QStringLiteral("precioso.txt"), "so leitura");
  Ficheiro(fora.path(), QStringLiteral("pasta/dentro.txt"));
  const QString precioso = fora.filePath(QStringLiteral("precioso.txt"));
  // The file outside the tree is made owner-read-only; it is checked at the end to show that
  // deletion through links altered neither its mode nor its content.
  ASSERT_TRUE(QFile::setPermissions(precioso, QFileDevice::ReadOwner));
  // This link sits inside the folder that cannot be removed, so the engine touches it while partly
  // emptying 0003.
  ASSERT_TRUE(QFile::link(precioso, raiz + QStringLiteral("/0003/sub/ligacao.txt")));
  if (!TornarImutavel(raiz + QStringLiteral("/0003/sub")))
    GTEST_SKIP() << "chattr +i is not available here: no folder can be made undeletable for root";
  // Links inside a folder that goes, and one at the root: the links go, what they point to stays.
  ASSERT_TRUE(QFile::link(fora.path(), raiz + QStringLiteral("/ligada")));
  // Links to an outside folder, to an outside file and to a missing target (dangling); each link
  // must go while its target stays.
  ASSERT_TRUE(QFile::link(fora.filePath(QStringLiteral("pasta")), raiz + QStringLiteral("/0002/pasta")));
  ASSERT_TRUE(QFile::link(precioso, raiz + QStringLiteral("/0002/sub/ficheiro")));
  ASSERT_TRUE(QFile::link(fora.filePath(QStringLiteral("nada")), raiz + QStringLiteral("/0004/quebrada")));

  InteracaoTeste interacao;
  SistemaFicheiros fs;
  const ResultadoApagarPastas r =
      ApagarPastas(ligacao, fs, interacao, raiz, {"0002", "0003", "ligada", "0004", "0005", "../fora"});
  // Both lists keep the order of the request.
  EXPECT_EQ(r.apagadas, QStringList({"0002", "ligada", "0004"}));
  EXPECT_EQ(r.falhadas, QStringList({"0003", "0005", "../fora"}));
  // One message per failure: 0003, 0005 and ../fora.
  ASSERT_EQ(interacao.mensagens.size(), 3) << interacao.Textos().join('\n').toStdString();
  EXPECT_TRUE(interacao.mensagens[0].texto.contains("0003"));
  EXPECT_TRUE(interacao.mensagens[1].texto.contains("0005"));
  EXPECT_EQ(Arvore(raiz).first(), "0003/");
  EXPECT_FALSE(QFileInfo::exists(raiz + QStringLiteral("/ligada")));
  // exists() follows the link and is false for a dangling one, so isSymLink() checks that the link
  // itself is gone.
  EXPECT_FALSE(QFileInfo(raiz + QStringLiteral("/ligada")).isSymLink());
  EXPECT_EQ(Arvore(fora.path()), QStringList({"pasta/", "pasta/dentro.txt", "precioso.txt"}));
  // Emptying the folder that could not go changed no mode through its link.
  const QFileDevice::Permissions doUtilizador =
      QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;  // what this user may do
  // The per-user flags Qt reports for the current user are masked off so only the owner flags are
  // compared.
  EXPECT_EQ(QFile::permissions(precioso) & ~doUtilizador, QFileDevice::ReadOwner);
  EXPECT_EQ(Ler(precioso), "so leitura");
}

class PastasSemClienteJanela : public PastasInstalacao {
 protected:
  // Only 0001 has a client, so 0002, 0003 and 0004 are listed, each holding one 4-byte file.
  void SetUp() override {
    PastasInstalacao::SetUp();
    // A fatal failure in the base setup leaves no database or tree to fill.
    if (HasFatalFailure()) return;
    Cliente(QStringLiteral("0001"));
    for (const char* p : {"0001", "0002", "0003", "0004"})
      Ficheiro(raiz, QString::fromLatin1(p) + "/a.txt", "1234");
  }

  static QStringList Seleccionadas(QListWidget* lista) {
    QStringList r;
    for (int i = 0; i < lista->count(); ++i)
      if (lista->item(i)->isSelected()) r << lista->item(i)->text();
    return r;
  }

  static void Clicar(const frmPastasSemCliente& janela, const char* botao) {
    QTest::mouseClick(Controlo<QPushButton>(janela, botao), Qt::LeftButton);
  }

  InteracaoTeste interacao;
};

TEST_F(PastasSemClienteJanela, ButtonsSelectDeselectAndInvert) {
  // The captions exist before Init, so they come from building the window, not from loading the
  // list.
  frmPastasSemCliente janela(&interacao);
  EXPECT_EQ(janela.windowTitle(), "Pastas sem Cliente");
  const std::pair<const char*, const char*> botoes[] = {{"Command2", "Processar"},
                                                        {"Command3", "Sel. Todos"},
                                                        {"Command4", "Remover Sel."},
                                                        {"Command5", "Inverter Sel."},
                                                        {"Command1", "Sair"}};
  for (const auto& [nome, legenda] : botoes) EXPECT_EQ(Controlo<QPushButton>(janela, nome)->text(), legenda);

  janela.Init(definicoes);
  auto* lista = Controlo<QListWidget>(janela, "List1");
  // After Init every listed folder starts selected.
  ASSERT_EQ(lista->count(), 3);
  EXPECT_EQ(Seleccionadas(lista), QStringList({"0002", "0003", "0004"}));
  Clicar(janela, "Command4");
  EXPECT_TRUE(Seleccionadas(lista).isEmpty());
  // Processar with nothing selected says so and asks nothing.
  Clicar(janela, "Command2");
  EXPECT_EQ(interacao.Textos(), QStringList({"Seleccione na lista as pastas a apagar."}));
  EXPECT_TRUE(interacao.perguntas.isEmpty());
  Clicar(janela, "Command3");
  EXPECT_EQ(Seleccionadas(lista), QStringList({"0002", "0003", "0004"}));
  // Item 1 is 0003; deselecting it and then inverting leaves only 0003 selected.
  lista->item(1)->setSelected(false);
  Clicar(janela, "Command5");
  EXPECT_EQ(Seleccionadas(lista), QStringList({"0003"}));

  janela.show();
  Clicar(janela, "Command1");
  // Sair hides the window.
  EXPECT_FALSE(janela.isVisible());
}

TEST_F(PastasSemClienteJanela, ConfirmsDeletesReportsAFolderGoneAndRefreshes) {
  frmPastasSemCliente janela(&interacao);
  janela.Init(definicoes);
  auto* lista = Controlo<QListWidget>(janela, "List1");
  lista->item(1)->setSelected(false);  // 0003 stays

  // Answering no asks once and deletes nothing: 4 folders plus 4 files still make 8 tree entries.
  interacao.respostas = {Resposta::Nao};
  Clicar(janela, "Command2");
  EXPECT_EQ(
      interacao.perguntas,
      QStringList({"Vai apagar 2 pastas com todo o seu conteúdo (2 ficheiros, 8 bytes).\n\nConfirma?"}));
  EXPECT_EQ(Arvore(raiz).size(), 8);

  // 0004 disappears after the listing, as if another program deleted it.
  ASSERT_TRUE(QDir(raiz + QStringLiteral("/0004")).removeRecursively());
  interacao.respostas = {Resposta::Sim};
  Clicar(janela, "Command2");
  // The vanished 0004 gives one message while 0002 is still deleted.
  ASSERT_EQ(interacao.mensagens.size(), 1);
  EXPECT_TRUE(interacao.mensagens[0].texto.contains("0004"));
  EXPECT_EQ(Arvore(raiz), QStringList({"0001/", "0001/a.txt", "0003/", "0003/a.txt"}));
  // After the refresh only 0003 is left, and it comes back selected although it was deselected
  // before.
  EXPECT_EQ(lista->count(), 1);
  EXPECT_EQ(Seleccionadas(lista), QStringList({"0003"}));
}

class PastasSemClienteCli : public PastasInstalacao {
 protected:
  void SetUp() override {
    PastasInstalacao::SetUp();
    if (HasFatalFailure()) return;
    Cliente(QStringLiteral("0001"));
    Ficheiro(raiz, QStringLiteral("0001/a.txt"));
    // 0002 holds a.txt (5 bytes) and b/c.txt (1 byte): 2 files, 6 bytes.
    Ficheiro(raiz, QStringLiteral("0002/a.txt"), "12345");
    Ficheiro(raiz, QStringLiteral("0002/b/c.txt"), "1");
    // Writes the connection settings that the spawned tabrivoctl reads.
    inst.EscreverLigacao(definicoes);
  }

  InstalacaoTeste inst;
};

TEST_F(PastasSemClienteCli, ListsWithoutDeletingAndDeletesOnlyWhenAskedAndConfirmed) {
  const QStringList antes = Arvore(raiz);
  const ResultadoProcesso lista = inst.CorrerAdmin({QStringLiteral("pastas-sem-cliente")});
  ASSERT_EQ(lista.codigo, 0) << Relatorio(lista);
  // Lines are tab-separated: "pasta", name, file count and byte count.
  EXPECT_EQ(lista.saida, "Pastas sem cliente: 1\npasta\t0002\t2\t6\nPastas a manter: 0\n")
      << Relatorio(lista);
  EXPECT_EQ(Arvore(raiz), antes);

  const ResultadoProcesso nao = inst.CorrerAdmin(
      {QStringLiteral("pastas-sem-cliente"), QStringLiteral("--apagar"), QStringLiteral("--nao")});
  // Refusing exits with code 1 after printing the question on the error stream, and leaves the
  // tree as it was.
  EXPECT_EQ(nao.codigo, 1) << Relatorio(nao);
  EXPECT_TRUE(nao.erros.contains("Vai apagar 1 pasta com todo o seu conteúdo (2 ficheiros, 6 bytes)."))
      << Relatorio(nao);
  EXPECT_EQ(Arvore(raiz), antes);

  const ResultadoProcesso sim = inst.CorrerAdmin(
      {QStringLiteral("pastas-sem-cliente"), QStringLiteral("--apagar"), QStringLiteral("--sim")});
  ASSERT_EQ(sim.codigo, 0) << Relatorio(sim);
  EXPECT_EQ(Arvore(raiz), QStringList({"0001/", "0001/a.txt"}));
}

}  // namespace
}  // namespace tabrivo::teste
