// The folder import copies a client's files while its rows are written: a row refused
// while the copy is still going leaves nothing of that client, on disk or in the
// database, and the next run imports it whole.
#include "foundation/ErroTabrivo.h"
#include "importar_pastas_apoio.h"

namespace tabrivo::teste {
namespace {

class ImportarPastasParalelo : public ImportarPastasTeste {};

TEST_F(ImportarPastasParalelo, LinhaRecusadaDuranteACopiaNaoDeixaNadaDoCliente) {
  Ficheiro(origem, QStringLiteral("A/Curta/a.txt"), "a");
  // B has many files, so its copy is still going when its process rows are refused.
  for (int s = 0; s < 4; ++s)
    for (int f = 0; f < 150; ++f)
      Ficheiro(origem, QStringLiteral("B/Contraparte longa %1/f%2.txt").arg(s).arg(f), QByteArray(2048, 'b'));
  Executar(ligacao, QStringLiteral("alter table processos modify contraria varchar(7)"));
  try {
    Correr(Parametros());
    ADD_FAILURE() << "the refused row did not stop the run";
  } catch (const ErroTabrivo& e) {
    EXPECT_TRUE(e.Descricao().contains(QStringLiteral("(cliente 00002)"))) << e.Descricao().toStdString();
    EXPECT_FALSE(e.Descricao().contains(QStringLiteral("Não foi possível limpar"))) << e.Descricao().toStdString();
  }
  EXPECT_EQ(Clientes(), QStringList{"00001|A"});
  EXPECT_EQ(Arvore(raiz), (QStringList{"00001/", "00001/00001.001/", "00001/00001.001/a.txt", "00001/GERAL/"}));

  Executar(ligacao, QStringLiteral("alter table processos modify contraria varchar(255)"));
  const importar::ResultadoImportarProcessos r = Correr(Parametros());
  EXPECT_EQ(r.importados, 1);
  EXPECT_EQ(Clientes(), (QStringList{"00001|A", "00002|B"}));
  EXPECT_EQ(Arvore(raiz).filter(QRegularExpression(QStringLiteral("^00002/.*\\.txt$"))).size(), 600);
  EXPECT_FALSE(ExisteTabela(ligacao, importar::kTabelaTrabalho));
}

}  // namespace
}  // namespace tabrivo::teste
