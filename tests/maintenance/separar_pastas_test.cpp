// Moving a client folder to another tree, on real folders: across file systems (the temporary
// folder in memory, when the machine has one), and every state a stopped move can leave.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "foundation/ErroTabrivo.h"
#include "maintenance/MoverPastaVerificada.h"
#include "numeracao_apoio.h"

namespace tabrivo::teste::separar {
namespace {

using namespace tabrivo::separar;
using numeracao::ArvorePastas;
using numeracao::EscreverFicheiro;

class SepararPastas : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(origem_.isValid());
    raiz = origem_.path() + "/pendentes";
    EscreverFicheiro(raiz + "/00001/GERAL/a.txt", "a");
    EscreverFicheiro(raiz + "/00001/00001.0001/b.pdf", QByteArray(3 << 20, 'b'));
    ASSERT_TRUE(QDir().mkpath(raiz + "/00001/vazia"));
    ASSERT_TRUE(QFile::link("GERAL/a.txt", raiz + "/00001/ligacao"));
    antes = ArvorePastas(raiz + "/00001");
  }

  // A destination tree on another file system when there is one.
  static std::unique_ptr<QTemporaryDir> OutroSistema() {
    struct stat a {}, b {};
    if (::stat("/dev/shm", &b) != 0 || ::stat(QDir::tempPath().toLocal8Bit().constData(), &a) != 0 || a.st_dev == b.st_dev)
      return nullptr;
    auto d = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tabrivo-separar-XXXXXX"));
    return d->isValid() ? std::move(d) : nullptr;
  }

  QTemporaryDir origem_;
  QString raiz;
  numeracao::Arvore antes;
};

TEST_F(SepararPastas, EntreSistemasDeFicheirosCopiaVerificaERetira) {
  auto outro = OutroSistema();
  if (!outro) GTEST_SKIP() << "no second file system";
  const QDateTime data = QFileInfo(raiz + "/00001/GERAL/a.txt").lastModified().addDays(-3);
  {
    QFile f(raiz + "/00001/GERAL/a.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(data, QFileDevice::FileModificationTime));
  }
  const QString destino = outro->path() + "/00001";
  EXPECT_EQ(MoverPastaVerificada(raiz + "/00001", destino), MovimentoPasta::Movida);
  EXPECT_EQ(ArvorePastas(destino), antes);
  EXPECT_TRUE(QFileInfo(destino + "/ligacao").isSymLink());
  EXPECT_EQ(QFileInfo(destino + "/GERAL/a.txt").lastModified(), data);
  EXPECT_FALSE(QFileInfo::exists(raiz + "/00001"));
  EXPECT_EQ(QDir(raiz).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
  EXPECT_EQ(QDir(outro->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"00001"});
}

TEST_F(SepararPastas, OQueUmaParagemDeixaTerminaIgual) {
  QTemporaryDir d;
  const QString destino = d.path() + "/00001";
  const QString origem = raiz + "/00001";
  // A half copy beside the destination is thrown away and made again.
  EscreverFicheiro(NomeCopiaParcial(destino) + "/GERAL/a.txt", "meia");
  CopiarVerificarRemover(origem, destino);
  EXPECT_EQ(ArvorePastas(destino), antes);
  EXPECT_FALSE(QFileInfo::exists(NomeCopiaParcial(destino)));
  EXPECT_FALSE(QFileInfo::exists(origem));

  // Stopped after the copy was in place: the origin beside an equal copy is removed.
  ASSERT_EQ(CorrerProcesso("cp", {"-a", destino, origem}).codigo, 0);
  EXPECT_EQ(MoverPastaVerificada(origem, destino), MovimentoPasta::JaMovida);
  EXPECT_FALSE(QFileInfo::exists(origem));
  EXPECT_FALSE(QFileInfo::exists(NomeOrigemPosta(origem)));

  // Stopped while removing the origin set aside.
  EscreverFicheiro(NomeOrigemPosta(origem) + "/GERAL/resto.txt", "r");
  EXPECT_EQ(MoverPastaVerificada(origem, destino), MovimentoPasta::JaMovida);
  EXPECT_FALSE(QFileInfo::exists(NomeOrigemPosta(origem)));
  EXPECT_EQ(ArvorePastas(destino), antes);

  // Nothing at either end.
  EXPECT_EQ(MoverPastaVerificada(raiz + "/00009", d.path() + "/00009"), MovimentoPasta::SemOrigem);
}

TEST_F(SepararPastas, DestinoDiferenteNuncaESobrescrito) {
  QTemporaryDir d;
  const QString destino = d.path() + "/00001";
  EscreverFicheiro(destino + "/GERAL/a.txt", "outro");
  EXPECT_THROW(MoverPastaVerificada(raiz + "/00001", destino), ErroTabrivo);
  EXPECT_EQ(ArvorePastas(raiz + "/00001"), antes);
  EXPECT_EQ(numeracao::LerConteudo(destino + "/GERAL/a.txt"), "outro");
  // An empty folder in the way is not replaced either.
  QDir(destino).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(destino));
  EXPECT_THROW(MoverPastaVerificada(raiz + "/00001", destino), ErroTabrivo);
  EXPECT_EQ(ArvorePastas(raiz + "/00001"), antes);
}

}  // namespace
}  // namespace tabrivo::teste::separar
